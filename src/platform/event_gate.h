#pragma once

#include <deque>
#include <functional>

namespace nobaru::platform {

// One handler at a time, program-wide. An event that arrives while a handler runs,
// or waits on a fetch in a nested loop, is queued and handled after it, in order.
class EventGate {
 public:
  void Post(std::function<void()> handler);
  bool Busy() const { return running_; }
  std::size_t Pending() const { return queue_.size(); }

 private:
  bool running_ = false;
  std::deque<std::function<void()>> queue_;
};

// The gate every window's events pass through.
EventGate& ProgramGate();

}  // namespace nobaru::platform
