/*
 * With tracing on, starts a 5 ms GLib timeout once. Its callback reports each gap between ticks to
 * the trace, so a stall in the main loop shows as a long gap.
 */
#include "platform/gtk/loop_watch.h"

#include <glib.h>

#include <string>

#include "core/trace.h"

namespace nobaru::platform::gtk {

namespace {

constexpr guint kTickMs = 5;
gint64 last_tick_us = 0;

gboolean Tick(gpointer) {
  const gint64 now = trace::NowUs();
  trace::NoteGap(now - last_tick_us);
  last_tick_us = now;
  return G_SOURCE_CONTINUE;
}

}  // namespace

void StartTraceLoopWatch() {
  if (!trace::On() || last_tick_us != 0) return;
  trace::Mark("start", std::to_string(g_get_real_time()));
  last_tick_us = trace::NowUs();
  g_timeout_add(kTickMs, &Tick, nullptr);
}

}  // namespace nobaru::platform::gtk
