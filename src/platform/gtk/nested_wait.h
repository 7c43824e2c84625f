#pragma once

#include <sigc++/signal.h>

#include <chrono>
#include <functional>
#include <vector>

typedef struct _GCancellable GCancellable;

namespace nobaru::platform::gtk {

// Waits for an asynchronous operation while the default main context keeps running:
// the window repaints and new events queue at the event gate. Finish() may be called
// from any callback that runs on the main context, also before Run().
class NestedWait {
 public:
  NestedWait() = default;
  NestedWait(const NestedWait&) = delete;
  NestedWait& operator=(const NestedWait&) = delete;

  // True when finished, false when the timeout passed first.
  bool Run(std::chrono::milliseconds timeout);
  void Finish();
  bool Finished() const { return finished_; }

 private:
  bool finished_ = false;
};

// Emits true when a first NestedWait begins (a handler waits on a fetch or the
// clipboard) and false when the last one has ended, so that a window can show it is busy.
sigc::signal<void(bool)>& WaitingChanged();

// Runs the default main context until `condition` holds or the timeout passes; returns
// whether it holds. For code (and tests) that wait on events rather than on one callback.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// The asynchronous operations under way that a Cancel() must be able to end. A wait can
// let another start (the stop command runs past the gate), so there may be several.
class PendingOperations {
 public:
  PendingOperations() = default;
  PendingOperations(const PendingOperations&) = delete;
  PendingOperations& operator=(const PendingOperations&) = delete;

  // A new cancellable, owned by the set until End().
  GCancellable* Begin();
  void End(GCancellable* cancellable);
  void CancelAll();

 private:
  std::vector<GCancellable*> active_;
};

}  // namespace nobaru::platform::gtk
