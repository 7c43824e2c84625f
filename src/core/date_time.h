#pragma once

#include <ctime>
#include <string>

namespace nobaru {

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const DateTime&) const = default;
};

// "yyyy/mm/dd H:mm:ss"; the date alone when the time is exactly midnight.
std::string DateTimeText(const DateTime& dt);

// Always the full "yyyy/mm/dd H:mm:ss", also at midnight: the clock's text for queries.
std::string ClockText(const DateTime& dt);

// The calendar date `days` days before dt's date, at midnight: the time of day is dropped.
DateTime DateDaysBefore(const DateTime& dt, int days);

// "H:mm", for telling the user when something happened today.
std::string HourMinuteText(const DateTime& dt);

// Whether a typed last-access text has the shape the board's search understands:
// yyyy/mm/dd, optionally followed by a time H:mm or H:mm:ss. Only a hint for the user:
// the request is built from whatever was typed.
bool LooksLikeDateText(const std::string& text);

// The current local date and time of this machine.
DateTime LocalNow();

// The local date and time of a moment; the one place that asks the system's time zone.
DateTime LocalDateTime(std::time_t t);

// The moment of a local date and time; out-of-range fields carry over (day 0 is the last
// day of the month before), and a time that a clock change skips or repeats is resolved
// by the system.
std::time_t LocalMoment(const DateTime& dt);

}  // namespace nobaru
