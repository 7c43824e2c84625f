#include "platform/gtk/nested_wait.h"

#include <gio/gio.h>

#include <algorithm>

namespace nobaru::platform::gtk {

namespace {

// Waits nest (the stop command runs past the gate); only the outermost one is told.
int waits_running = 0;

struct WaitingScope {
  WaitingScope() {
    if (waits_running++ == 0) WaitingChanged().emit(true);
  }
  ~WaitingScope() {
    if (--waits_running == 0) WaitingChanged().emit(false);
  }
  WaitingScope(const WaitingScope&) = delete;
  WaitingScope& operator=(const WaitingScope&) = delete;
};

}  // namespace

sigc::signal<void(bool)>& WaitingChanged() {
  static sigc::signal<void(bool)> signal;
  return signal;
}

bool NestedWait::Run(std::chrono::milliseconds timeout) {
  if (finished_) return true;
  WaitingScope waiting;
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

GCancellable* PendingOperations::Begin() {
  GCancellable* cancellable = g_cancellable_new();
  active_.push_back(cancellable);
  return cancellable;
}

void PendingOperations::End(GCancellable* cancellable) {
  active_.erase(std::find(active_.begin(), active_.end(), cancellable));
  g_object_unref(cancellable);
}

void PendingOperations::CancelAll() {
  // Copy: cancelling runs callbacks that may end a wait and shrink the list.
  std::vector<GCancellable*> active;
  for (GCancellable* cancellable : active_) active.push_back(g_object_ref(cancellable));
  for (GCancellable* cancellable : active) {
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
  }
}

}  // namespace nobaru::platform::gtk
