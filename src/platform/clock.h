#pragma once

#include "core/date_time.h"

namespace nobaru::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() const = 0;
};

// The machine's local time.
class SystemClock : public Clock {
 public:
  DateTime Now() const override { return LocalNow(); }
};

}  // namespace nobaru::platform
