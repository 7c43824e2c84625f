#include "platform/gtk/nested_wait.h"

#include <glib.h>

namespace nobaru::platform::gtk {

bool NestedWait::Run(std::chrono::milliseconds timeout) {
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
  // level only looks at its own flags.
  while (!finished_ && !timed_out) g_main_context_iteration(nullptr, TRUE);
  if (!timed_out) g_source_remove(timer);
  return finished_;
}

void NestedWait::Finish() {
  finished_ = true;
  g_main_context_wakeup(nullptr);
}

}  // namespace nobaru::platform::gtk
