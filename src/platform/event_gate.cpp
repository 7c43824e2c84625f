/*
 * Runs handlers one at a time: the first Post drains the queue, and posts made meanwhile, even
 * from inside a handler, only append. Lifeline posts skip a handler whose owner has ended.
 */
#include "platform/event_gate.h"

#include <exception>
#include <iostream>

namespace nobaru::platform {

void EventGate::Post(std::function<void()> handler) {
  queue_.push_back(std::move(handler));
  if (running_) return;
  running_ = true;
  while (!queue_.empty()) {
    auto next = std::move(queue_.front());
    queue_.pop_front();
    try {
      next();
    } catch (const std::exception& e) {
      // A handler that escapes its own failure style must not stall the queue.
      std::cerr << "nobaru: unhandled error in an event handler: " << e.what() << '\n';
    }
  }
  running_ = false;
}

void Lifeline::Post(EventGate& gate, std::function<void()> handler) const {
  gate.Post([alive = std::weak_ptr<bool>(alive_), handler = std::move(handler)] {
    // Skipped both when the Lifeline is destroyed and when End was called while it still lives.
    if (auto still = alive.lock(); still && *still) handler();
  });
}

EventGate& ProgramGate() {
  static EventGate gate;
  return gate;
}

}  // namespace nobaru::platform
