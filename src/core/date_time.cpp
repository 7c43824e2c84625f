#include "core/date_time.h"

#include <regex>

#include <cstdio>
#include <ctime>

namespace nobaru {

std::string ClockText(const DateTime& dt) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour,
                dt.minute, dt.second);
  return buf;
}

std::string DateTimeText(const DateTime& dt) {
  if (dt.hour == 0 && dt.minute == 0 && dt.second == 0) return ClockText(dt).substr(0, 10);
  return ClockText(dt);
}

std::string HourMinuteText(const DateTime& dt) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d", dt.hour, dt.minute);
  return buf;
}

DateTime LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool LooksLikeDateText(const std::string& text) {
  static const std::regex kShape(R"(\d{4}/\d{2}/\d{2}( \d{1,2}:\d{2}(:\d{2})?)?)");
  return std::regex_match(text, kShape);
}

}  // namespace nobaru
