/*
 * Formats, shifts and converts the program's DateTime values; only LocalDateTime and LocalMoment
 * touch the system time zone, the rest is plain calendar arithmetic.
 */
#include "core/date_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>

namespace nobaru {

std::string ClockText(const DateTime& dt) {
  char buf[64];
  // The hour is not zero-padded; the other fields are.
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour,
                dt.minute, dt.second);
  return buf;
}

std::string DateTimeText(const DateTime& dt) {
  // The first ten characters are the "yyyy/mm/dd" part for four-digit years.
  if (dt.hour == 0 && dt.minute == 0 && dt.second == 0) return ClockText(dt).substr(0, 10);
  return ClockText(dt);
}

DateTime DateDaysBefore(const DateTime& dt, int days) {
  using namespace std::chrono;
  // Going through sys_days lets the subtraction cross month and year ends; a negative `days` moves
  // forward.
  const year_month_day ymd{sys_days{year{dt.year} / month(static_cast<unsigned>(dt.month)) /
                                    day(static_cast<unsigned>(dt.day))} -
                           std::chrono::days{days}};
  // The fresh DateTime keeps its time fields at zero, so the result is midnight.
  DateTime date;
  date.year = static_cast<int>(ymd.year());
  date.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  date.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  return date;
}

std::string HourMinuteText(const DateTime& dt) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d", dt.hour, dt.minute);
  return buf;
}

DateTime LocalNow() { return LocalDateTime(std::time(nullptr)); }

DateTime LocalDateTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::time_t LocalMoment(const DateTime& dt) {
  std::tm tm{};
  tm.tm_year = dt.year - 1900;
  tm.tm_mon = dt.month - 1;
  tm.tm_mday = dt.day;
  tm.tm_hour = dt.hour;
  tm.tm_min = dt.minute;
  tm.tm_sec = dt.second;
  // -1 lets mktime decide whether daylight saving applies.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

bool LooksLikeDateText(const std::string& text) {
  // regex_match needs the whole text to fit, so trailing spaces fail.
  static const std::regex kShape(R"(\d{4}/\d{2}/\d{2}( \d{1,2}:\d{2}(:\d{2})?)?)");
  return std::regex_match(text, kShape);
}

}  // namespace nobaru
