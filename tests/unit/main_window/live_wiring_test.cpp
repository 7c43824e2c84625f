// The thread in view kept live, on in-memory panes and a fake board: when it is asked
// again, what joins the page, the switch, and what counts as read.
#include <fstream>

#include "board/thread_key.h"
#include "core/text_file.h"
#include "main_window/form_main_fixture.h"
#include "main_window/form_main_reader.h"
#include "reader/json.h"
#include "reader/page_protocol.h"
#include "store/thread_store.h"

namespace nobaru::testing {
namespace {

namespace protocol = reader::protocol;

const std::string kThread = "http://board.test/kunedo/012345_30.html";

std::string BoardPage(int n) {
  std::string page = "<html><body>";
  for (int i = 1; i <= n; ++i)
    page += "<p>投稿番号 " + std::to_string(i) + "　名無し<br>本文 " + std::to_string(i) + "</p>\n";
  return page + "</body></html>";
}

class LiveThread : public FormMainTest {
 protected:
  void SetUp() override {
    form->Form_Load();
    fetch.pages[kThread] = BoardPage(30);
    fetch.etags[kThread] = "\"30\"";
    WB1.Navigate(kThread);
    WB1.title = "春の話";
    form->WB1_NavigateComplete2(kThread);
    form->WB1_PageMessage(Page(1, 30, false));
    WB1.calls.clear();
  }

  // Comments from..to as the reader's script hands them over: the page's own, or those of
  // a newer copy it staged.
  static std::string Page(int from, int to, bool staged) {
    protocol::ReaderComments m;
    m.url = kThread;
    m.document = "d1";
    m.navigation = "navigate";
    m.staged = staged;
    for (int i = from; i <= to; ++i)
      m.comments.push_back({i, "投稿番号 " + std::to_string(i) + "　名無し", i == 31 ? ">>5" : "本文"});
    return protocol::Write(m);
  }

  // Time passes by `ms` and the window's tick runs.
  void Tick(std::int64_t ms) {
    steady_ms += ms;
    form->timLive_Timer();
  }
  std::size_t Asked() const {
    return static_cast<std::size_t>(std::count(fetch.requests.begin(), fetch.requests.end(), kThread));
  }
  // The board grows to `n` comments and answers the check that is out.
  void BoardAnswers(int n) {
    fetch.pages[kThread] = BoardPage(n);
    fetch.etags[kThread] = "\"" + std::to_string(n) + "\"";
    ASSERT_TRUE(fetch.FinishBackground());
  }
  reader::JsonValue LastApply() {
    const auto applies = WB1.CallsOf("Reader.Apply");
    EXPECT_FALSE(applies.empty());
    return applies.empty() ? reader::JsonValue()
                           : reader::ParseJson(applies.back().argument).value_or(reader::JsonValue());
  }
  std::string LogLine() {
    return ReadTextLines(Folder() + "log/kunedo.log").at(0);
  }
};

// Asked again at the thread's pace, conditionally; only what is new joins the page, once,
// after the page's last comment, with the line where the new part begins, and the boxes
// follow the new count.
TEST_F(LiveThread, WhatTheBoardAddsJoinsThePageOnceAndTheCountsFollow) {
  EXPECT_TRUE(cmdLive.on);
  Tick(5000);
  EXPECT_EQ(Asked(), 0u) << "not due yet";
  Tick(5000);
  ASSERT_EQ(Asked(), 1u);
  BoardAnswers(32);
  const auto stages = WB1.CallsOf("Reader.Stage");
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_NE(stages[0].argument.find("本文 32"), std::string::npos);
  form->WB1_PageMessage(Page(30, 32, true));
  const reader::JsonValue apply = LastApply();
  const reader::JsonValue& d = *apply.Find("decisions");
  ASSERT_EQ(d.Find("added")->AsArray().size(), 2u);
  EXPECT_EQ(d.Find("added")->AsArray()[0].Find("after")->AsNumber(), 30);
  EXPECT_EQ(d.Find("newsLine")->AsNumber(), 31);
  EXPECT_EQ(d.Find("replies")->Find("5")->Find("count")->AsNumber(), 1);
  EXPECT_FALSE(apply.Find("jump")->AsBool()) << "the reader's place stays";
  EXPECT_EQ(txtAllComment.text, "32");
  EXPECT_EQ(textURL.text.rfind("新着 2 件", 0), 0u) << textURL.text;
  EXPECT_NE(cmdLive.tooltip.find("最後に確かめたのは"), std::string::npos);

  // The same page again (the board says 304): nothing is staged. Then one more comment:
  // the status line's count is replaced, not added to.
  Tick(10000);
  ASSERT_EQ(Asked(), 2u);
  EXPECT_EQ(fetch.conditions.back().etag, "\"32\"");
  ASSERT_TRUE(fetch.FinishBackground());
  EXPECT_EQ(WB1.CallsOf("Reader.Stage").size(), 1u);
  Tick(10000);
  BoardAnswers(33);
  form->WB1_PageMessage(Page(30, 33, true));
  EXPECT_EQ(LastApply().Find("decisions")->Find("added")->AsArray().size(), 1u);
  EXPECT_EQ(txtAllComment.text, "33");
  EXPECT_EQ(textURL.text.rfind("新着 3 件　", 0), 0u) << textURL.text;
  EXPECT_EQ(textURL.text.find("新着", 1), std::string::npos) << textURL.text;
  EXPECT_EQ(form->ReaderModel()->Count(), 33u);
}

// New comments count as read only once the page has shown them: the read log and the store
// then say so, as an arrival at the thread's address with that count would.
TEST_F(LiveThread, NewCommentsCountAsReadOnceSeen) {
  Tick(10000);
  BoardAnswers(32);
  form->WB1_PageMessage(Page(30, 32, true));
  const auto key = *board::ThreadKey::Make("kunedo", "012345");
  EXPECT_EQ(LogLine(), "012345,30") << "arrived is not seen";
  EXPECT_EQ(form->Threads()->Find(key)->read_count, 30);

  protocol::ReaderSeen seen{kThread, "d1", 31};
  form->WB1_PageMessage(protocol::Write(seen));
  EXPECT_EQ(LogLine(), "012345,31");
  EXPECT_EQ(form->Threads()->Find(key)->read_count, 31);
  // Another document's word, an earlier number, or a number past the last change nothing more.
  seen.document = "old";
  seen.no = 32;
  form->WB1_PageMessage(protocol::Write(seen));
  EXPECT_EQ(LogLine(), "012345,31");
  seen = {kThread, "d1", 99};
  form->WB1_PageMessage(protocol::Write(seen));
  EXPECT_EQ(LogLine(), "012345,32");
  EXPECT_EQ(form->Threads()->Find(key)->read_count, 32);
}

// The switch pauses the thread (and starts it again, asking at once); a hidden window asks
// nothing; a failure is said once; another page ends it.
TEST_F(LiveThread, TheSwitchAHiddenWindowAFailureAndAnotherPage) {
  form->cmdLive_Click();
  EXPECT_FALSE(cmdLive.on);
  EXPECT_NE(cmdLive.tooltip.find("止めています"), std::string::npos);
  Tick(60000);
  EXPECT_EQ(Asked(), 0u);
  form->cmdLive_Click();
  EXPECT_TRUE(cmdLive.on);
  EXPECT_EQ(Asked(), 1u) << "resumed: asked at once";
  ASSERT_TRUE(fetch.FinishBackground());

  window_shown = false;
  Tick(60000);
  EXPECT_EQ(Asked(), 1u);
  window_shown = true;

  fetch.pages.erase(kThread);
  Tick(10000);
  ASSERT_EQ(Asked(), 2u);
  ASSERT_TRUE(fetch.FinishBackground());
  EXPECT_NE(textURL.text.find("スレッドの自動更新：ボードから読めませんでした"), std::string::npos);
  EXPECT_TRUE(WB1.CallsOf("Reader.Stage").empty());

  const std::string list = "file://" + Folder() + "wb1.htm";
  WB1.Navigate(list);
  form->WB1_NavigateComplete2(list);
  EXPECT_FALSE(cmdLive.on);
  EXPECT_NE(cmdLive.tooltip.find("スレッドを開くと"), std::string::npos);
  Tick(120000);
  EXPECT_EQ(Asked(), 2u);
  form->cmdLive_Click();
  EXPECT_EQ(textURL.text, "自動更新はスレッドを開いているときに使えます");
}

// A page that is not the whole thread (one comment's page) is not kept live; a thread quiet
// for half an hour is no longer asked and the switch says so.
TEST_F(LiveThread, OnlyTheWholeThreadIsKeptLiveAndAQuietOneStops) {
  const std::string one = "http://board.test/kunedo/012345_slink_000005.html";
  WB1.Navigate(one);
  form->WB1_NavigateComplete2(one);
  Tick(60000);
  EXPECT_TRUE(fetch.requests.empty() || fetch.requests.back() != one);
  EXPECT_FALSE(cmdLive.on);

  WB1.Navigate(kThread);
  form->WB1_NavigateComplete2(kThread);
  for (int minute = 0; minute < 40; ++minute) {
    Tick(60000);
    if (fetch.PendingBackground() > 0) fetch.FinishBackground();
  }
  const std::size_t asked = Asked();
  Tick(60000);
  EXPECT_EQ(Asked(), asked);
  EXPECT_FALSE(cmdLive.on);
  EXPECT_NE(cmdLive.tooltip.find("自動更新を止めました"), std::string::npos);
}

TEST(LiveStatus, TheNewCountBeforeTheLineIsReplaced) {
  const struct {
    const char* line;
    const char* rest;
  } cases[] = {
      {"新着 3 件　春の話", "春の話"},
      {"新着 12 件", ""},
      {"新着 件　春の話", "新着 件　春の話"},
      {"春の話　新着 3 件", "春の話　新着 3 件"},
      {"新着 3 件目　x", "新着 3 件目　x"},
  };
  for (const auto& c : cases) EXPECT_EQ(main_window::WithoutNewsCount(c.line), c.rest) << c.line;
}

}  // namespace
}  // namespace nobaru::testing
