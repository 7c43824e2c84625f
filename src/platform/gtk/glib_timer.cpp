/*
 * Drives a Timer from a GLib timeout. Each expiry posts at most one tick to the EventGate, tagged
 * with the current generation. Any SetEnabled change bumps the generation, so a tick still waiting
 * from an earlier schedule is dropped when it runs.
 */
#include "platform/gtk/glib_timer.h"

#include <glibmm/main.h>

namespace nobaru::platform::gtk {

GlibTimer::GlibTimer(EventGate& gate, int interval_ms, std::function<void()> tick)
    : gate_(gate), interval_ms_(interval_ms < 1 ? 1 : interval_ms), tick_(std::move(tick)) {}

GlibTimer::~GlibTimer() {
  lifeline_.End();
  source_.disconnect();
}

void GlibTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Turns a tick already posted into a no-op.
  ++generation_;
  tick_queued_ = false;
  source_.disconnect();
  if (enabled_)
    source_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &GlibTimer::OnExpiry),
                                             static_cast<unsigned>(interval_ms_));
}

void GlibTimer::SetInterval(int interval_ms) {
  interval_ms_ = interval_ms < 1 ? 1 : interval_ms;
  if (!enabled_) return;
  SetEnabled(false);
  SetEnabled(true);
}

bool GlibTimer::OnExpiry() {
  // The timeout keeps running; the expiry is only dropped.
  if (tick_queued_) return true;
  tick_queued_ = true;
  lifeline_.Post(gate_, [this, generation = generation_] {
    // Switched off (or off and on again) while the tick waited: it no longer happens.
    if (generation != generation_) return;
    tick_queued_ = false;
    if (tick_) tick_();
  });
  return true;
}

}  // namespace nobaru::platform::gtk
