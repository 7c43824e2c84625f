#pragma once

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

// "H:mm", for telling the user when something happened today.
std::string HourMinuteText(const DateTime& dt);

// The current local date and time of this machine.
DateTime LocalNow();

}  // namespace nobaru
