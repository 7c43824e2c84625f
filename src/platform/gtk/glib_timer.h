#pragma once

#include <sigc++/connection.h>

#include <functional>
#include <memory>

#include "platform/controls.h"
#include "platform/event_gate.h"

namespace nobaru::platform::gtk {

// A Timer on the GLib main loop. Like a window-system timer, a late tick is not
// doubled up: while one waits at the gate, further expiries are dropped.
class GlibTimer : public Timer {
 public:
  GlibTimer(EventGate& gate, int interval_ms, std::function<void()> tick);
  ~GlibTimer() override;
  GlibTimer(const GlibTimer&) = delete;
  GlibTimer& operator=(const GlibTimer&) = delete;

  bool Enabled() const override { return enabled_; }
  // Enabling a disabled timer starts a full interval from now; enabling a running one
  // leaves its schedule alone.
  void SetEnabled(bool enabled) override;
  int Interval() const override { return interval_ms_; }
  // A running timer starts a full new interval from now.
  void SetInterval(int interval_ms);

 private:
  bool OnExpiry();

  EventGate& gate_;
  int interval_ms_;
  std::function<void()> tick_;
  bool enabled_ = false;
  bool tick_queued_ = false;
  unsigned generation_ = 0;
  sigc::connection source_;
  platform::Lifeline lifeline_;
};

}  // namespace nobaru::platform::gtk
