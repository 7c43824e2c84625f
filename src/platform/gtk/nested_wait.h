#pragma once

#include <chrono>
#include <functional>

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

// Runs the default main context until `condition` holds or the timeout passes; returns
// whether it holds. For code (and tests) that wait on events rather than on one callback.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace nobaru::platform::gtk
