// SoupHttpFetch and the event gate against the local board.
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "platform/gtk/soup_http_fetch.h"
#include "tests/support/board_process.h"

namespace nobaru::platform::gtk {
namespace {

using namespace std::chrono_literals;
using nobaru::testing::BoardProcess;
using nobaru::testing::ClosedLoopbackPort;

// One board process serves the whole suite. Each test starts and ends with status ok, so a test
// that leaves the board hanging or failing does not carry over into the next.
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

  // Why OpenURL failed; nullopt when it returned.
  static std::optional<FetchTrouble> TroubleOf(SoupHttpFetch& fetch, const std::string& url) {
    try {
      fetch.OpenURL(url);
      return std::nullopt;
    } catch (const FetchFailure& e) {
      return e.trouble;
    }
  }

  // Shared by every test of the suite and of BackgroundFetchTest, which derives from it.
  static std::unique_ptr<BoardProcess> board_;
};

std::unique_ptr<BoardProcess> FetchTest::board_;

// A server on a loopback port that answers each request with `size` bytes of "a" and no
// Content-Length, the end of the page being the end of the connection.
class StreamingServer {
 public:
  // Binds to port 0 on loopback and reads the chosen port back with getsockname. Each entry of
  // sizes answers one connection, in order. The thread ends after the last entry or when accept
  // fails.
  explicit StreamingServer(std::vector<std::size_t> sizes) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no loopback port to serve on");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, sizes = std::move(sizes)] {
      for (std::size_t size : sizes) {
        // accept fails once the destructor shuts the listener down, ending the thread even if
        // fewer requests came than sizes.
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        std::string request;
        char buffer[4096];
        // Reads only up to the end of the headers; any request body is ignored.
        while (request.find("\r\n\r\n") == std::string::npos) {
          const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
          if (n <= 0) break;
          request.append(buffer, static_cast<std::size_t>(n));
        }
        // No Content-Length, so the client can only learn the page's length by counting bytes
        // until the connection closes.
        std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
        answer.append(size, 'a');
        // The client may hang up early: that ends this answer, not the server.
        for (std::size_t sent = 0; sent < answer.size();) {
          // MSG_NOSIGNAL keeps a client hang-up from raising SIGPIPE in the test process.
          const ssize_t n =
              send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<std::size_t>(n);
        }
        close(connection);
      }
    });
  }
  // shutdown wakes an accept still blocked in the thread, so join returns even when not every size
  // was asked for.
  ~StreamingServer() {
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  // Any path gets an answer; the server never looks at it.
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big.htm"; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(FetchTest, DecodesAShiftJisRoomPage) {
  SoupHttpFetch fetch;
  const std::string page = fetch.OpenURL(board_->BoardUrl() + "pelo/");
  EXPECT_NE(page.find("今日の天気と服装の相談"), std::string::npos) << page.substr(0, 400);
  // No byte sequence of the page failed to decode.
  EXPECT_EQ(page.find("\xEF\xBF\xBD"), std::string::npos) << "a replacement character";
}

TEST_F(FetchTest, FailsOnAnErrorStatusAndOnARefusedConnection) {
  SoupHttpFetch fetch;
  board_->Control("/control/status?code=500");
  // The failure text carries the status code.
  EXPECT_NE(FailureOf(fetch, board_->BoardUrl() + "pelo/").find("500"), std::string::npos);
  try {
    fetch.OpenURL(board_->BoardUrl() + "pelo/");
    ADD_FAILURE() << "a 500 passed";
  } catch (const FetchFailure& e) {
    EXPECT_EQ(e.trouble, FetchTrouble::HttpStatus);
    EXPECT_EQ(e.status, 500u);
  }
  board_->Control("/control/status?code=ok");
  EXPECT_EQ(FailureOf(fetch, board_->BoardUrl() + "pelo/"), "");

  // A refused connection is NoAnswer; an address that does not parse is Other.
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/";
  EXPECT_EQ(TroubleOf(fetch, closed), FetchTrouble::NoAnswer);
  EXPECT_EQ(TroubleOf(fetch, "not an address"), FetchTrouble::Other);
}

// Counted as the bytes arrive, whatever the headers say: a page of exactly the limit
// passes, one byte more fails, and the fetch after it works.
TEST_F(FetchTest, APageStopsAtTheSizeLimit) {
  // Three connections, taken in order by the three fetches below.
  StreamingServer server({kFetchSizeLimit, kFetchSizeLimit + 1, 10});
  SoupHttpFetch fetch;
  EXPECT_EQ(fetch.OpenURL(server.Url()).size(), kFetchSizeLimit);
  // One byte over the limit fails even without a Content-Length, so the count is made while
  // reading.
  EXPECT_EQ(TroubleOf(fetch, server.Url()), FetchTrouble::TooLarge);
  // A fresh fetch after the aborted one still works.
  EXPECT_EQ(fetch.OpenURL(server.Url()), std::string(10, 'a'));
}

// Before any answer ("hang") and halfway through the page ("stall").
TEST_F(FetchTest, AHangingServerFailsAtTheDeadlineWhileTheLoopRuns) {
  // "hang" holds the request before any answer and "stall" after part of the page. Both must end
  // at the deadline.
  for (const std::string hold : {"hang", "stall"}) {
    board_->Control("/control/status?code=" + hold);
    SoupHttpFetch fetch;
    // A 1.5 s deadline with a 100 ms ticker gives about 15 ticks. At least 5 shows the main loop
    // kept turning during the wait.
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
    EXPECT_NE(failure.find("deadline"), std::string::npos) << hold << ": " << failure;
    // A second fetch on the same object also ends at its deadline and reports the TimedOut kind.
    EXPECT_EQ(TroubleOf(fetch, board_->BoardUrl() + "oruki/"), FetchTrouble::TimedOut) << hold;
    EXPECT_GE(ticks, 5) << hold << ": the main loop stood still while the fetch waited";
  }
}

TEST_F(FetchTest, CancelEndsAWaitingFetchAtOnce) {
  board_->Control("/control/status?code=hang");
  SoupHttpFetch fetch;  // the full 20 s deadline: only the cancel can end it early
  // Fires from the loop the fetch runs while waiting, 200 ms in; returning false runs it once.
  auto canceller = Glib::signal_timeout().connect(
      [&] {
        fetch.Cancel();
        return false;
      },
      200);
  EXPECT_EQ(TroubleOf(fetch, board_->BoardUrl() + "pelo/"), FetchTrouble::Cancelled);
  fetch.Cancel();  // harmless with nothing under way
  board_->Control("/control/status?code=ok");
  EXPECT_EQ(FailureOf(fetch, board_->BoardUrl() + "pelo/"), "") << "a later fetch still works";
}

// The fetch runs inside a handler, so the gate is busy. The two timers post events during the
// fetch, which wait and run only after the handler ends, in the order posted.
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
  // Once the handler and the events that waited have run, the gate is idle with nothing queued.
  EXPECT_FALSE(gate.Busy());
  EXPECT_EQ(gate.Pending(), 0u);
}

// Background fetches: the answer comes later, as an event of its own at the gate.
class BackgroundFetchTest : public FetchTest {
 protected:
  // arrived tells the test the callback has run; result holds a copy of what it got.
  struct Answer {
    bool arrived = false;
    FetchResult result;
  };
  // Captures answer by reference, so the Answer must outlive any callback that may still come.
  static std::function<void(const FetchResult&)> Into(Answer& answer) {
    return [&answer](const FetchResult& result) {
      answer.arrived = true;
      answer.result = result;
    };
  }
};

TEST_F(BackgroundFetchTest, TheAnswerWaitsForTheRunningHandler) {
  EventGate gate;
  // With a gate, the background answer is posted to it as an event of its own.
  SoupHttpFetch fetch(gate);
  Answer answer;
  std::vector<std::string> order;
  std::unique_ptr<BackgroundFetch> handle;
  gate.Post([&] {
    handle = fetch.OpenURLAsync(board_->BoardUrl() + "pelo/", [&](const FetchResult& result) {
      order.push_back("answer");
      Into(answer)(result);
    });
    order.push_back("started");
    // The answer arrives while this handler still waits on something else.
    WaitUntil([] { return false; }, 700ms);
    order.push_back("handler ends");
  });
  ASSERT_TRUE(WaitUntil([&] { return answer.arrived; }, 10s));
  EXPECT_EQ(order, (std::vector<std::string>{"started", "handler ends", "answer"}));
  ASSERT_TRUE(answer.result.ok) << answer.result.failure;
  EXPECT_NE(answer.result.body.find("今日の天気と服装の相談"), std::string::npos);
}

TEST_F(BackgroundFetchTest, AConditionalFetchGetsNotModifiedAsAnAnswerUntilThePageChanges) {
  SoupHttpFetch fetch;
  const std::string url = board_->BoardUrl() + "oruki/";
  Answer plain, same, changed;
  // Empty validators make a plain request that returns the whole page.
  auto a = fetch.OpenURLConditional(url, PageValidators{}, Into(plain));
  ASSERT_TRUE(WaitUntil([&] { return plain.arrived; }, 10s));
  ASSERT_TRUE(plain.result.ok) << plain.result.failure;
  EXPECT_FALSE(plain.result.not_modified);
  ASSERT_FALSE(plain.result.validators.etag.empty());
  EXPECT_FALSE(plain.result.validators.last_modified.empty());

  // Clears the board's log so the check below shows the not-modified answer came from the board,
  // not from anything local.
  board_->Control("/control/requests?clear=1");
  auto b = fetch.OpenURLConditional(url, plain.result.validators, Into(same));
  ASSERT_TRUE(WaitUntil([&] { return same.arrived; }, 10s));
  EXPECT_TRUE(same.result.ok) << same.result.failure;
  EXPECT_TRUE(same.result.not_modified);
  EXPECT_TRUE(same.result.body.empty());
  // A not-modified answer keeps the validators it was asked with.
  EXPECT_EQ(same.result.validators, plain.result.validators);
  EXPECT_NE(board_->Requests().find("GET /oruki/"), std::string::npos);

  // A post changes the page: the whole page comes, with new validators.
  const std::size_t link = plain.result.body.find("../oruki/");
  ASSERT_NE(link, std::string::npos);
  const std::string number = plain.result.body.substr(link + 9, 6);
  // Posting a comment to that thread changes the page, so the same validators now get the whole
  // page.
  board_->Send("POST", board_->BoardUrl() + "program/comment.php3",
               "room_name=oruki&num=" + number + "&name=a&msg=b");
  auto c = fetch.OpenURLConditional(url, plain.result.validators, Into(changed));
  ASSERT_TRUE(WaitUntil([&] { return changed.arrived; }, 10s));
  ASSERT_TRUE(changed.result.ok) << changed.result.failure;
  EXPECT_FALSE(changed.result.not_modified);
  EXPECT_NE(changed.result.body.find(number), std::string::npos);
  EXPECT_NE(changed.result.validators.etag, plain.result.validators.etag);
}

TEST_F(BackgroundFetchTest, FailuresArriveAsAnswersToo) {
  SoupHttpFetch fetch;
  fetch.SetDeadline(1000ms);
  Answer bad_address, error_status, hanging;
  auto a = fetch.OpenURLAsync("not an address", Into(bad_address));
  // The callback never runs before OpenURLAsync has returned, even for an address that fails at
  // once.
  EXPECT_FALSE(bad_address.arrived) << "never while the caller still runs";
  ASSERT_TRUE(WaitUntil([&] { return bad_address.arrived; }, 5s));
  EXPECT_FALSE(bad_address.result.ok);

  board_->Control("/control/status?code=500");
  auto b = fetch.OpenURLAsync(board_->BoardUrl() + "pelo/", Into(error_status));
  ASSERT_TRUE(WaitUntil([&] { return error_status.arrived; }, 10s));
  EXPECT_FALSE(error_status.result.ok);
  EXPECT_NE(error_status.result.failure.find("500"), std::string::npos);
  EXPECT_EQ(error_status.result.trouble, FetchTrouble::HttpStatus);
  EXPECT_EQ(error_status.result.status, 500u);

  board_->Control("/control/status?code=hang");
  auto c = fetch.OpenURLAsync(board_->BoardUrl() + "pelo/", Into(hanging));
  ASSERT_TRUE(WaitUntil([&] { return hanging.arrived; }, 10s));
  EXPECT_FALSE(hanging.result.ok);
  EXPECT_NE(hanging.result.failure.find("deadline"), std::string::npos) << hanging.result.failure;
  EXPECT_EQ(hanging.result.trouble, FetchTrouble::TimedOut);

  board_->Control("/control/status?code=ok");
  // A 1000-byte limit is smaller than a room page, so the body is cut off with TooLarge.
  fetch.SetSizeLimit(1000);  // a room page is larger
  Answer too_large;
  auto d = fetch.OpenURLAsync(board_->BoardUrl() + "pelo/", Into(too_large));
  ASSERT_TRUE(WaitUntil([&] { return too_large.arrived; }, 10s));
  EXPECT_FALSE(too_large.result.ok);
  EXPECT_EQ(too_large.result.trouble, FetchTrouble::TooLarge) << too_large.result.failure;
}

TEST_F(BackgroundFetchTest, ACancelledFetchNeverAnswersAndStopLeavesBackgroundFetchesAlone) {
  board_->Control("/control/status?code=hang");
  SoupHttpFetch fetch;
  Answer dropped, closed1, closed2, kept;
  // All three are held by the board.
  auto dropped_handle = fetch.OpenURLAsync(board_->BoardUrl() + "pelo/", Into(dropped));
  auto closed_handle1 = fetch.OpenURLAsync(board_->BoardUrl() + "oruki/", Into(closed1));
  auto closed_handle2 = fetch.OpenURLAsync(board_->BoardUrl() + "rimaso/", Into(closed2));
  // Gives the requests time to reach the board.
  WaitUntil([] { return false; }, 200ms);
  // Dropping the handle ends that fetch without an answer.
  dropped_handle.reset();
  fetch.CancelBackground();  // as closing does

  board_->Control("/control/requests?clear=1");
  auto kept_handle = fetch.OpenURLAsync(board_->BoardUrl() + "kunedo/", Into(kept));
  // Held by the board before anything else happens to it.
  for (int i = 0; i < 100 && board_->Requests().find("GET /kunedo/") == std::string::npos; ++i)
    WaitUntil([] { return false; }, 100ms);
  // Cancel only ends a fetch waited on by a handler; the background fetch goes on.
  fetch.Cancel();  // 読込中止 is for the handler's own wait
  // Going back to ok makes the board release the request it held, with a 503.
  board_->Control("/control/status?code=ok");
  ASSERT_TRUE(WaitUntil([&] { return kept.arrived; }, 10s));
  // The board answers what it held with 503: an answer, not a cancellation.
  EXPECT_NE(kept.result.failure.find("503"), std::string::npos) << kept.result.failure;
  // Leaves time for any late answer from the ended fetches to show up.
  WaitUntil([] { return false; }, 300ms);
  EXPECT_FALSE(dropped.arrived);
  EXPECT_FALSE(closed1.arrived);
  EXPECT_FALSE(closed2.arrived);
}

TEST_F(BackgroundFetchTest, DestroyingTheFetchWithAnAnswerOutIsSafe) {
  board_->Control("/control/status?code=hang");
  Answer answer;
  std::unique_ptr<BackgroundFetch> handle;
  {
    SoupHttpFetch fetch;
    // The handle outlives the SoupHttpFetch that made it.
    handle = fetch.OpenURLAsync(board_->BoardUrl() + "pelo/", Into(answer));
  }
  board_->Control("/control/status?code=ok");
  // The board now releases the held request while the fetch no longer exists.
  WaitUntil([] { return false; }, 500ms);
  handle.reset();
  // No answer comes once the fetch that started it is gone.
  EXPECT_FALSE(answer.arrived);
}

}  // namespace
}  // namespace nobaru::platform::gtk
