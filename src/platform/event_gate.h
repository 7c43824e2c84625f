#pragma once

#include <deque>
#include <functional>
#include <memory>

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

// Held by an object whose events go through the gate: a handler posted through it runs
// only if the object still lives when its turn comes (a nested wait may outlast it).
class Lifeline {
 public:
  Lifeline() = default;
  Lifeline(const Lifeline&) = delete;
  Lifeline& operator=(const Lifeline&) = delete;
  ~Lifeline() { End(); }

  void End() { *alive_ = false; }
  void Post(EventGate& gate, std::function<void()> handler) const;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The gate every window's events pass through.
EventGate& ProgramGate();

}  // namespace nobaru::platform
