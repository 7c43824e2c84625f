#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/date_time.h"

namespace nobaru {
namespace {

TEST(DateTime, DaysBeforeCrossesMonthsYearsAndLeapDays) {
  struct Case {
    DateTime from;
    int days;
    DateTime expected;
  };
  const Case cases[] = {
      {{2002, 1, 11, 9, 5, 7}, 7, {2002, 1, 4, 0, 0, 0}},      // the time of day is dropped
      {{2002, 1, 3, 23, 59, 59}, 7, {2001, 12, 27, 0, 0, 0}},  // into the year before
      {{2024, 3, 5, 0, 0, 0}, 7, {2024, 2, 27, 0, 0, 0}},
      {{2024, 3, 6, 12, 0, 0}, 7, {2024, 2, 28, 0, 0, 0}},
      {{2024, 3, 7, 12, 0, 0}, 7, {2024, 2, 29, 0, 0, 0}},  // leap year
      {{2023, 3, 7, 12, 0, 0}, 7, {2023, 2, 28, 0, 0, 0}},  // common year
      {{2100, 3, 7, 12, 0, 0}, 7, {2100, 2, 28, 0, 0, 0}},  // century, not leap
      {{2002, 1, 11, 9, 5, 7}, 0, {2002, 1, 11, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DateDaysBefore(c.from, c.days), c.expected) << ClockText(c.from) << " - " << c.days;
}

TEST(DateTime, MidnightIsWrittenAsTheDateAlone) {
  EXPECT_EQ(DateTimeText({2001, 12, 27, 0, 0, 0}), "2001/12/27");
  EXPECT_EQ(DateTimeText({2001, 12, 27, 0, 0, 1}), "2001/12/27 0:00:01");
}

// Sets TZ for one test and puts the old value back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(DateTime, LocalTimeFollowsTheZoneBothWays) {
  const ZoneGuard zone("JST-9");  // a fixed offset needs no zone database
  EXPECT_EQ(LocalDateTime(0), (DateTime{1970, 1, 1, 9, 0, 0}));
  EXPECT_EQ(LocalDateTime(951782400), (DateTime{2000, 2, 29, 9, 0, 0}));  // leap day
  EXPECT_EQ(LocalMoment({1970, 1, 1, 9, 0, 0}), 0);
  EXPECT_EQ(LocalMoment({2000, 3, 0, 9, 0, 0}), 951782400) << "day 0 carries to the month before";
  const std::time_t now = std::time(nullptr);
  EXPECT_EQ(LocalMoment(LocalDateTime(now)), now);
}

}  // namespace
}  // namespace nobaru
