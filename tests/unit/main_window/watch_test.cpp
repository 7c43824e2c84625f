// Watched threads in the window, the lamps kept over a restart, and the reader's own
// posts that are no news; on in-memory controls, a fake board and a real store.
#include <filesystem>

#include "core/text_file.h"
#include "main_window/form_main_fixture.h"
#include "main_window/watch_list.h"
#include "reader/json.h"
#include "reader/page_protocol.h"

namespace nobaru::testing {
namespace {

constexpr std::size_t kPelo = 0;
const std::string kThread = "http://board.test/pelo/012345_5.html";
const board::ThreadKey kKey{"pelo", "012345"};

// The exact address the lamps' update cycle asks for pelo; fetch.pages is keyed on the whole
// string, so any other parameter leaves the request unanswered.
std::string PeloToday() {
  return "http://board.test/program/search_exec.php3?room_name=pelo&room_name_pelo=ON&all_text=&"
         "kwd=&method=AND&days=3&date2=1&by=2002&bm=01&bd=11&ay=2002&am=01&ad=11";
}

// Each match is followed by the same link to 012345_9.html, so between calls only the match texts
// differ, and those carry the "●[012345-N]" numbers the tests vary.
std::string SearchPage(const std::vector<std::string>& matches) {
  std::string page = "<div class=\"list\">";
  for (const std::string& m : matches)
    page += "<p>" + m + " <a href=\"../pelo/012345_9.html\" target=\"_blank\">天気</a></p>";
  return page + "</div>";
}

// The form is loaded before each test, with a real thread store under the fixture's folder and a
// fake board answering only the pages put in fetch.pages.
class Watch : public FormMainTest {
 protected:
  void SetUp() override { form->Form_Load(); }
  // Records a failure when the form has no store; the test expecting no store reads Threads()
  // directly instead.
  store::ThreadStore& Store() {
    EXPECT_NE(form->Threads(), nullptr);
    return *form->Threads();
  }
  // The title is set before the navigate-complete event so the form takes it from the pane, as the
  // watch message in the first test shows.
  void Arrive(const std::string& url, const std::string& title = "天気の話 - pelo熱") {
    WB1.Navigate(url);
    WB1.title = title;
    form->WB1_NavigateComplete2(url);
  }
  // Setting update_counter to 0 makes the next update tick pelo's search, and the single
  // FinishBackground gives its one answer.
  void ExaminePelo(const std::vector<std::string>& matches) {
    fetch.pages[PeloToday()] = SearchPage(matches);
    form->update_counter = 0;
    form->timUpdate_Timer();
    fetch.FinishBackground();
  }
  // One tick of the checks, every answer given.
  void WatchTick() {
    // Answers are given until none is pending, so a request made from an earlier answer (a thread
    // page asked after its room's list) is answered in the same tick.
    form->timWatch_Timer();
    while (fetch.FinishBackground()) {
    }
  }
};

// A list page has no thread number, so the watch command refuses it and the store stays empty; on
// a thread page the command toggles, and the caption follows the store.
TEST_F(Watch, CtrlDOnAThreadAddsItAndTheSignSaysSoUntilItIsTakenOff) {
  Arrive("http://board.test/program/new_sl.php3?room_name=pelo");
  form->cmdWatch_Click();
  EXPECT_EQ(textURL.text, "スレッドを開いてからお気に入りに追加してください");
  EXPECT_TRUE(Store().Watched().empty());

  Arrive(kThread);
  EXPECT_EQ(cmdWatch.caption, "☆ お気に入りに追加");
  form->cmdWatch_Click();
  EXPECT_EQ(cmdWatch.caption, "★ お気に入り（外す）");
  EXPECT_EQ(textURL.text, "お気に入りに追加しました：天気の話 - pelo熱");
  ASSERT_EQ(Store().Watched().size(), 1u);
  EXPECT_EQ(Store().Watched()[0].key, kKey);
  EXPECT_GT(watched_changes, 0);

  // Another page: no sign; the thread again: the sign.
  Arrive("http://board.test/pelo/");
  EXPECT_EQ(cmdWatch.caption, "☆ お気に入りに追加");
  Arrive(kThread);
  EXPECT_EQ(cmdWatch.caption, "★ お気に入り（外す）");
  form->cmdWatch_Click();
  EXPECT_TRUE(Store().Watched().empty());
  EXPECT_EQ(cmdWatch.caption, "☆ お気に入りに追加");
}

TEST_F(Watch, ALinkOfTheListIsWatchedWithTheCountItShowsAndCheckedSoon) {
  form->WatchLink("http://board.test/kunedo/012010_7.html", true);
  const auto record = Store().Find(board::ThreadKey{"kunedo", "012010"});
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->watched);
  EXPECT_EQ(record->board_count, 7);
  // The count comes from the link's "_7" suffix; with no read recorded, all 7 comments count as
  // new.
  EXPECT_EQ(record->NewCount(), 7) << "never read: all of it is new";
  // A room address names no thread, so nothing is watched and the status line says where it can be
  // done.
  form->WatchLink("http://board.test/kunedo/", true);
  EXPECT_EQ(textURL.text, "スレッドのページでお気に入りに追加できます");

  // The room is asked at once, conditionally from then on, at most once a minute.
  fetch.pages["http://board.test/kunedo/"] =
      "<a href=\"../kunedo/012010_9.html\">川の話</a>";
  // The ETag is kept so that the room's next request carries it as a condition.
  fetch.etags["http://board.test/kunedo/"] = "\"v1\"";
  WatchTick();
  EXPECT_EQ(fetch.requests, std::vector<std::string>{"http://board.test/kunedo/"});
  EXPECT_EQ(Store().Find(board::ThreadKey{"kunedo", "012010"})->board_count, 9);
  EXPECT_EQ(Store().Find(board::ThreadKey{"kunedo", "012010"})->title, "川の話");
  // 30 s after the first request the room is not asked again; at 60 s it is, conditionally.
  steady_ms += 30000;
  WatchTick();
  EXPECT_EQ(fetch.requests.size(), 1u);
  steady_ms += 30000;
  WatchTick();
  ASSERT_EQ(fetch.requests.size(), 2u);
  EXPECT_EQ(fetch.conditions.back().etag, "\"v1\"");
}

// Read up to 5 with comment 3 the reader's own; the board now has 8, so news is 8 - 5 = "+3", and
// comments 6 (">>3") and 8 (">>2,3") are the 2 replies, the notice opening at 6.
TEST_F(Watch, ARepliesNoticeSaysHowManyAndOpensTheThreadAtTheFirst) {
  Arrive(kThread);
  form->cmdWatch_Click();
  Store().RecordRead(kKey, 5, "");
  Store().AddOwnComment(kKey, 3);
  fetch.pages["http://board.test/pelo/"] = "<a href=\"../pelo/012345_8.html\">天気の話</a>";
  std::string thread_page;
  const char* texts[] = {"", "", "私です", "", "", "&gt;&gt;3 はい", "関係なし", "&gt;&gt;2,3 ふたつ"};
  for (int n = 1; n <= 8; ++n)
    thread_page += "<p>投稿番号 " + std::to_string(n) + "</p><blockquote>" + texts[n - 1] +
                   "</blockquote>";
  fetch.pages["http://board.test/pelo/012345_8.html"] = thread_page;
  form->update_counter = 3;  // the lamps' next tick is an idle one: pelo's list is asked
  WatchTick();
  ASSERT_EQ(desktop_notice.threads.size(), 1u);
  EXPECT_EQ(desktop_notice.threads[0].first, "pelo/012345#6");
  EXPECT_EQ(desktop_notice.threads[0].second, "pelo: 『天気の話』に返信 2 件");
  const auto rows = main_window::WatchRows(Store().Watched());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].news, "+3");
  EXPECT_EQ(rows[0].replies, "返信 2");

  // Told once: the next check finds nothing new.
  steady_ms += 60000;
  WatchTick();
  EXPECT_EQ(desktop_notice.threads.size(), 1u);

  // Clicking the notice: the thread, with its whole count, opened at the reply.
  form->OpenWatched(kKey, 6);
  EXPECT_EQ(WB1.LocationURL(), "http://board.test/pelo/012345_8.html");
  form->WB1_NavigateComplete2(WB1.LocationURL());
  WB1.calls.clear();
  reader::protocol::ReaderComments comments;
  comments.url = "http://board.test/pelo/012345_8.html";
  comments.document = "d";
  comments.comments = {{5, "投稿番号 5", ""}, {6, "投稿番号 6", ">>3 はい"}};
  form->WB1_PageMessage(reader::protocol::Write(comments));
  const auto applies = WB1.CallsOf("Reader.Apply");
  ASSERT_FALSE(applies.empty());
  // The open position is read from the Apply call's JSON, under decisions.open.no.
  const reader::JsonValue args = reader::ParseJson(applies.back().argument).value_or(reader::JsonValue());
  const reader::JsonValue* open = args.Find("decisions") ? args.Find("decisions")->Find("open") : nullptr;
  ASSERT_NE(open, nullptr) << applies.back().argument;
  EXPECT_EQ(open->Find("no")->AsNumber(), 6) << applies.back().argument;
}

TEST_F(Watch, ARoomWhoseLampSearchComesNextIsNotAskedForItsListAsWell) {
  form->WatchLink("http://board.test/pelo/012345_7.html", true);
  fetch.pages["http://board.test/pelo/"] = "<a href=\"../pelo/012345_8.html\">天気の話</a>";
  form->update_counter = 0;  // pelo's search is the lamps' next request
  WatchTick();
  EXPECT_TRUE(fetch.requests.empty()) << fetch.requests[0];

  // The search asks the room; its answer's counts stand for the list for a minute.
  ExaminePelo({"●[012345-9]"});
  // The search's answer sets the count to 9 and stands for the room's list for a minute.
  EXPECT_EQ(Store().Find(kKey)->board_count, 9);
  fetch.requests.clear();
  // At 45 s the list is not asked; at 60 s in all it is.
  steady_ms += 45000;
  WatchTick();
  EXPECT_TRUE(fetch.requests.empty()) << fetch.requests[0];
  steady_ms += 15000;
  WatchTick();
  EXPECT_EQ(fetch.requests, std::vector<std::string>{"http://board.test/pelo/"});

  // With the lamps' cycle stopped no search stands for the list: the room is asked.
  timUpdate.SetEnabled(false);
  form->update_counter = 0;
  fetch.requests.clear();
  steady_ms += 60000;
  WatchTick();
  EXPECT_EQ(fetch.requests, std::vector<std::string>{"http://board.test/pelo/"});
}

// With nothing watched the command only says so in the status line.
TEST_F(Watch, NextUnreadOpensTheThreadThatGrewLast) {
  form->NextUnread_Click();
  EXPECT_EQ(textURL.text, "お気に入りのスレッドに未読はありません");
  const board::ThreadKey older{"oruki", "012100"}, newer{"rimaso", "012200"}, read{"pelo", "012300"};
  for (const auto& key : {older, newer, read}) {
    Store().SetWatched(key, true, "t");
    Store().RecordRead(key, 2, "");
  }
  // Older grows to 4 at time 100, newer to 3 at time 200; the third stays at its read count 2, so
  // it has no news and sorts last.
  Store().RecordCounts({{older, 4, ""}}, 100);
  Store().RecordCounts({{newer, 3, ""}}, 200);
  form->NextUnread_Click();
  EXPECT_EQ(WB1.LocationURL(), "http://board.test/rimaso/012200_3.html");
  const auto rows = main_window::WatchRows(Store().Watched());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].key, newer);
  EXPECT_EQ(rows[1].key, older);
  EXPECT_EQ(rows[2].key, read);
  EXPECT_EQ(rows[2].news, "");
}

// The first search sets the baseline at 7; 8 is the reader's own, so the lamp stays off until 9,
// from someone else, arrives.
TEST_F(Watch, APostOfTheReadersOwnLightsNothingAndSomeoneElsesDoes) {
  ExaminePelo({"●[012345-7] a"});
  Store().AddOwnComment(kKey, 8);
  ExaminePelo({"●[012345-8] mine", "●[012345-7] a"});
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOff) << "only one's own comment";
  ExaminePelo({"●[012345-9] theirs", "●[012345-8] mine", "●[012345-7] a"});
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOn);
}

// Each restart unloads the form, clears every lamp and builds a new form on the same folder, so a
// lit lamp after it can only come from what the form kept.
TEST_F(Watch, ALitLampIsLitAgainAfterARestartUntilTheRoomIsVisited) {
  ExaminePelo({"●[012345-7] a"});
  ExaminePelo({"●[012345-8] b"});
  ASSERT_EQ(indicators[kPelo].fill, IndicatorOn);
  const auto restart = [&] {
    form->Form_Unload();
    form.reset();
    for (auto& i : indicators) i.fill = IndicatorOff;
    form = std::make_unique<main_window::FormMain>(
        Controls(), Services(), endpoints_, main_window::FolderChoice{Folder(), "", "", ""});
    form->Form_Load();
  };
  restart();
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOn);
  EXPECT_EQ(indicators[1].fill, IndicatorOff);
  // Visiting the room clears the lamp, and that too is kept over the restart.
  form->RoomButton_Click(kPelo);
  restart();
  EXPECT_EQ(indicators[kPelo].fill, IndicatorOff);
}

// The store's file and its -wal and -shm files are removed and a directory takes the store's name,
// so the store cannot be opened.
TEST_F(Watch, AStoreThatCannotBeUsedIsSaidAndTheRestGoesOn) {
  form.reset();
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(Folder() + "nobaru.db" + end);
  std::filesystem::create_directory(Folder() + "nobaru.db");
  form = std::make_unique<main_window::FormMain>(
      Controls(), Services(), endpoints_, main_window::FolderChoice{Folder(), "", "", ""});
  form->Form_Load();
  EXPECT_NE(textURL.text.find("スレッドの記録 nobaru.db を開けませんでした"), std::string::npos)
      << textURL.text;
  EXPECT_EQ(form->Threads(), nullptr);
  Arrive(kThread);
  form->cmdWatch_Click();
  EXPECT_EQ(textURL.text, "スレッドの記録が使えないため、お気に入りは変えられません");
  // The read log does not depend on the store, so the thread's last comment number is still set.
  EXPECT_EQ(txtLastCommentNo.text, "0") << "the read log works as before";
}

}  // namespace
}  // namespace nobaru::testing
