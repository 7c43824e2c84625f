// The thread open in view, asked again at the board's pace: conditional requests, the
// pace growing and stopping, pauses, a hidden window, failures said once.
#include <gtest/gtest.h>

#include "doubles/fakes.h"
#include "monitor/poller.h"

namespace nobaru::monitor {
namespace {

constexpr const char* kUrl = "http://board.test/pelo/012345_3.html";
const board::ThreadKey kKey{"pelo", "012345"};

std::string ThreadPage(int comments) {
  std::string page = "<html><body>";
  for (int n = 1; n <= comments; ++n)
    page += "<dt>投稿番号 " + std::to_string(n) + "　名無し　2026/12/14</dt><dd>その" +
            std::to_string(n) + "</dd>";
  return page + "</body></html>";
}

TEST(LiveIntervalMs, FastWhileCommentsComeThenSlowerThenNone) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 10000},          {60000, 10000},         {kLiveBusyMs, 10000},
      {7 * 60000 + 30000, 35000},  // halfway from busy to slow
      {kLiveSlowFromMs, 60000},    {20 * 60000, 60000}, {kLiveStopMs - 1, 60000},
      {kLiveStopMs, 0},            {3 * 3600000, 0},
  };
  for (const auto& [quiet, wait] : cases) EXPECT_EQ(LiveIntervalMs(quiet), wait) << quiet;
}

class Live : public ::testing::Test {
 protected:
  Live() {
    PollerReports reports;
    reports.live_grew = [this](const board::ThreadKey& key, const std::string& body, int count) {
      EXPECT_EQ(key, kKey);
      grown.push_back(count);
      bodies.push_back(body);
    };
    reports.live_checked = [this](const board::ThreadKey&) { ++checks; };
    reports.say = [this](const std::string& text) { said.push_back(text); };
    poller = std::make_unique<Poller>(fetch, "http://board.test/", reports);
    fetch.etags[kUrl] = "\"v3\"";
    fetch.pages[kUrl] = ThreadPage(3);
  }
  // A tick at `ms`, every answer given.
  void Tick(std::int64_t ms) {
    poller->LiveTick(ms);
    while (fetch.FinishBackground()) {
    }
  }
  void Post(int comments) {
    fetch.pages[kUrl] = ThreadPage(comments);
    fetch.etags[kUrl] = "\"v" + std::to_string(comments) + "\"";
  }

  fakes::Fetch fetch;
  std::unique_ptr<Poller> poller;
  std::vector<int> grown;
  std::vector<std::string> bodies, said;
  int checks = 0;
};

TEST_F(Live, AGrownThreadIsToldOnceAndAnUnchangedOneAnswers304) {
  poller->LiveOpen(kKey, kUrl, 3, 0, 0);
  Tick(9000);
  EXPECT_TRUE(fetch.requests.empty());
  Tick(10000);  // the page in view is the board's answer: asked with its validators next
  ASSERT_EQ(fetch.requests.size(), 1u);
  EXPECT_TRUE(grown.empty());
  Tick(20000);
  ASSERT_EQ(fetch.conditions.size(), 2u);
  EXPECT_EQ(fetch.conditions[1].etag, "\"v3\"");  // 304: nothing to tell
  EXPECT_TRUE(grown.empty());

  Post(5);
  Tick(30000);
  EXPECT_EQ(grown, std::vector<int>{5});
  EXPECT_EQ(bodies.back(), ThreadPage(5));
  Tick(40000);
  EXPECT_EQ(grown, std::vector<int>{5});  // the same page again is no news
  EXPECT_EQ(checks, 4);
  EXPECT_TRUE(said.empty());
}

TEST_F(Live, AQuietThreadIsAskedLessOftenAndThenNotAtAll) {
  poller->LiveOpen(kKey, kUrl, 3, 0, 0);
  std::vector<std::int64_t> asked;
  for (std::int64_t ms = 0; ms <= 40 * 60000; ms += 1000) {
    const std::size_t before = fetch.requests.size();
    Tick(ms);
    if (fetch.requests.size() > before) asked.push_back(ms);
  }
  ASSERT_GE(asked.size(), 2u);
  for (std::size_t i = 1; i < asked.size(); ++i) {
    EXPECT_GE(asked[i] - asked[i - 1], kLiveFastMs);
    EXPECT_LE(asked[i] - asked[i - 1], kLiveSlowMs);
  }
  EXPECT_LT(asked.back(), kLiveStopMs + kLiveSlowMs);
  EXPECT_EQ(poller->LiveThread(), std::nullopt);
  // Within the first minutes every ten seconds; in the last quarter of an hour once a minute.
  EXPECT_EQ(asked[1] - asked[0], kLiveFastMs);
  EXPECT_EQ(asked.back() - asked[asked.size() - 2], kLiveSlowMs);

  // A thread known to have been quiet for an hour is not asked at all.
  fetch.requests.clear();
  poller->LiveOpen(board::ThreadKey{"pelo", "000001"}, "http://board.test/pelo/000001_9.html", 9,
                   100 * 60000, 40 * 60000);
  Tick(101 * 60000);
  EXPECT_TRUE(fetch.requests.empty());
}

TEST_F(Live, PausedHiddenClosedOrStillWaitingAsksNothing) {
  poller->LiveOpen(kKey, kUrl, 3, 0, 0);
  poller->SetLivePaused(kKey, true);
  Tick(10000);
  poller->SetLiveShown(false);
  poller->SetLivePaused(kKey, false);
  Tick(20000);
  EXPECT_TRUE(fetch.requests.empty());
  EXPECT_FALSE(poller->LivePaused(kKey));

  poller->SetLiveShown(true);
  poller->LiveTick(30000);
  poller->LiveTick(45000);  // the first answer is still out: not asked twice
  EXPECT_EQ(fetch.requests.size(), 1u);
  Post(4);
  poller->LiveClose();  // navigated away: the answer is dropped
  while (fetch.FinishBackground()) {
  }
  EXPECT_TRUE(grown.empty());
  Tick(90000);
  EXPECT_EQ(fetch.requests.size(), 1u);

  // Paused is kept per thread: coming back to it does not resume it.
  poller->SetLivePaused(kKey, true);
  poller->LiveOpen(kKey, kUrl, 4, 100000, 100000);
  Tick(200000);
  EXPECT_EQ(fetch.requests.size(), 1u);
}

TEST_F(Live, AFailureIsSaidOnceAndItsEndToo) {
  poller->LiveOpen(kKey, kUrl, 3, 0, 0);
  fetch.pages.erase(kUrl);
  Tick(10000);
  Tick(20000);  // waits a minute after a failure
  EXPECT_EQ(fetch.requests.size(), 1u);
  Tick(70000);
  EXPECT_EQ(fetch.requests.size(), 2u);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("スレッドの自動更新"), std::string::npos);
  Post(6);
  Tick(130000);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(grown, std::vector<int>{6});
}

}  // namespace
}  // namespace nobaru::monitor
