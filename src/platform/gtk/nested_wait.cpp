#include "platform/gtk/nested_wait.h"

#include <glib.h>

namespace nobaru::platform::gtk {

bool NestedWait::Run(std::chrono::milliseconds timeout) {
  return WaitUntil([this] { return finished_; }, timeout);
}

void NestedWait::Finish() {
  finished_ = true;
  g_main_context_wakeup(nullptr);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  if (condition()) return true;
  bool timed_out = false;
  const auto ms = timeout.count() < 0 ? 0 : static_cast<guint>(timeout.count());
  guint timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out, nullptr);
  // Iterating by hand rather than running a GMainLoop lets waits nest freely: each
  // level only looks at its own condition.
  bool holds = false;
  while (!(holds = condition()) && !timed_out) g_main_context_iteration(nullptr, TRUE);
  if (!timed_out) g_source_remove(timer);
  return holds;
}

}  // namespace nobaru::platform::gtk
