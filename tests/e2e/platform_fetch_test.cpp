// SoupHttpFetch and the event gate against the local board.
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/failure.h"
#include "platform/event_gate.h"
#include "platform/gtk/soup_http_fetch.h"
#include "tests/support/board_process.h"

namespace nobaru::platform::gtk {
namespace {

using namespace std::chrono_literals;
using nobaru::testing::BoardProcess;
using nobaru::testing::ClosedLoopbackPort;

class FetchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { board_ = std::make_unique<BoardProcess>(); }
  static void TearDownTestSuite() { board_.reset(); }
  void SetUp() override { board_->Control("/control/status?code=ok"); }
  void TearDown() override { board_->Control("/control/status?code=ok"); }

  // What OpenURL threw, or "" when it returned.
  static std::string FailureOf(SoupHttpFetch& fetch, const std::string& url) {
    try {
      fetch.OpenURL(url);
      return "";
    } catch (const Failure& e) {
      return e.what();
    }
  }

  static std::unique_ptr<BoardProcess> board_;
};

std::unique_ptr<BoardProcess> FetchTest::board_;

TEST_F(FetchTest, DecodesAShiftJisRoomPage) {
  SoupHttpFetch fetch;
  const std::string page = fetch.OpenURL(board_->BoardUrl() + "pelo/");
  EXPECT_NE(page.find("今日の天気と服装の相談"), std::string::npos) << page.substr(0, 400);
  EXPECT_EQ(page.find("\xEF\xBF\xBD"), std::string::npos) << "a replacement character";
}

TEST_F(FetchTest, FailsOnAnErrorStatusAndOnARefusedConnection) {
  SoupHttpFetch fetch;
  board_->Control("/control/status?code=500");
  EXPECT_NE(FailureOf(fetch, board_->BoardUrl() + "pelo/").find("500"), std::string::npos);
  board_->Control("/control/status?code=ok");
  EXPECT_EQ(FailureOf(fetch, board_->BoardUrl() + "pelo/"), "");

  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/";
  EXPECT_NE(FailureOf(fetch, closed), "");
  EXPECT_NE(FailureOf(fetch, "not an address"), "");
}

TEST_F(FetchTest, AHangingServerFailsAtTheDeadlineWhileTheLoopRuns) {
  board_->Control("/control/status?code=hang");
  SoupHttpFetch fetch;
  fetch.SetDeadline(1500ms);
  int ticks = 0;
  auto ticker = Glib::signal_timeout().connect(
      [&] {
        ++ticks;
        return true;
      },
      100);
  const std::string failure = FailureOf(fetch, board_->BoardUrl() + "pelo/");
  ticker.disconnect();
  EXPECT_NE(failure.find("deadline"), std::string::npos) << failure;
  EXPECT_GE(ticks, 5) << "the main loop stood still while the fetch waited";
}

TEST_F(FetchTest, CancelEndsAWaitingFetchAtOnce) {
  board_->Control("/control/status?code=hang");
  SoupHttpFetch fetch;  // the full 20 s deadline: only the cancel can end it early
  auto canceller = Glib::signal_timeout().connect(
      [&] {
        fetch.Cancel();
        return false;
      },
      200);
  const std::string failure = FailureOf(fetch, board_->BoardUrl() + "pelo/");
  EXPECT_NE(failure.find("cancelled"), std::string::npos) << failure;
  fetch.Cancel();  // harmless with nothing under way
  board_->Control("/control/status?code=ok");
  EXPECT_EQ(FailureOf(fetch, board_->BoardUrl() + "pelo/"), "") << "a later fetch still works";
}

TEST_F(FetchTest, EventsArrivingDuringAFetchRunAfterTheHandlerInOrder) {
  board_->Control("/control/status?code=hang");
  EventGate gate;
  SoupHttpFetch fetch;
  fetch.SetDeadline(1000ms);
  std::vector<std::string> order;
  Glib::signal_timeout().connect_once([&] { gate.Post([&] { order.push_back("first"); }); }, 100);
  Glib::signal_timeout().connect_once([&] { gate.Post([&] { order.push_back("second"); }); }, 200);
  gate.Post([&] {
    order.push_back("handler starts");
    const std::string failure = FailureOf(fetch, board_->BoardUrl() + "pelo/");
    order.push_back(failure.empty() ? "fetch returned" : "fetch failed");
  });
  EXPECT_EQ(order, (std::vector<std::string>{"handler starts", "fetch failed", "first", "second"}));
  EXPECT_FALSE(gate.Busy());
  EXPECT_EQ(gate.Pending(), 0u);
}

}  // namespace
}  // namespace nobaru::platform::gtk
