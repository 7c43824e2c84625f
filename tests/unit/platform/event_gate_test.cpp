/*
 * EventGate runs one posted handler at a time: a Post made while no handler is running runs at
 * once, and one made while a handler runs, even while it waits on a fetch, is queued and run after
 * it in arrival order. A Lifeline ties the events it posts to its own life, so an event whose
 * Lifeline has gone before its turn is dropped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "doubles/fakes.h"
#include "platform/event_gate.h"

namespace nobaru::platform {
namespace {

// Events that arrive while a handler waits on a fetch run after it, in arrival order.
TEST(EventGate, EventsDuringAWaitRunAfterTheHandlerInOrder) {
  EventGate gate;
  fakes::Fetch fetch;
  std::vector<std::string> log;
  // The fake runs this hook inside OpenURL and then fails, so the two posts land while the outer
  // handler is still running.
  fetch.during_wait = [&] {
    gate.Post([&] { log.push_back("tick"); });
    gate.Post([&] { log.push_back("click"); });
    log.push_back("waiting");
  };
  gate.Post([&] {
    log.push_back("list starts");
    try {
      fetch.OpenURL("http://board.test/");
    } catch (const Failure&) {
      log.push_back("fetch failed");
    }
    log.push_back("list ends");
  });
  // The whole log is already filled when Post returns, because the gate was idle and drained the
  // queue there.
  EXPECT_EQ(log, (std::vector<std::string>{"list starts", "waiting", "fetch failed", "list ends",
                                           "tick", "click"}));
  EXPECT_FALSE(gate.Busy());
}

// A Failure escaping a handler must not stop the events queued behind it, or ones posted
// afterwards.
TEST(EventGate, AHandlerThatThrowsDoesNotStallTheQueue) {
  EventGate gate;
  std::vector<int> ran;
  gate.Post([&] {
    gate.Post([&] { ran.push_back(2); });
    throw Failure("escaped");
  });
  gate.Post([&] { ran.push_back(3); });
  EXPECT_EQ(ran, (std::vector<int>{2, 3}));
}

// An event queued behind a waiting handler must not reach an owner that went meanwhile.
TEST(EventGate, AnEventQueuedForAnOwnerThatWentDoesNotRun) {
  EventGate gate;
  std::vector<std::string> ran;
  auto owner = std::make_unique<Lifeline>();
  gate.Post([&] {
    owner->Post(gate, [&] { ran.push_back("gone owner's event"); });
    // The temporary Lifeline is gone at the end of this statement, long before its event's turn.
    Lifeline{}.Post(gate, [&] { ran.push_back("never"); });
    owner.reset();
    Lifeline living;
    living.Post(gate, [&] { ran.push_back("never either: it ends with this handler"); });
    ran.push_back("handler");
  });
  Lifeline kept;
  // Posted while the gate is idle, this runs at once.
  kept.Post(gate, [&] { ran.push_back("kept owner's event"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"handler", "kept owner's event"}));
}

}  // namespace
}  // namespace nobaru::platform
