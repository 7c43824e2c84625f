#pragma once

#include <chrono>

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

}  // namespace nobaru::platform::gtk
