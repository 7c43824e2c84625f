#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "board/comment_form.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_fixture.h"

namespace nobaru::testing {
namespace {

constexpr std::size_t kTabeno = 4;
const std::string kThread = "http://board.test/kunedo/012345_12.html";
const std::string kThreadPage = "<html><p>投稿番号 1　名無し</p></html>";
const std::string kStartPage = "http://sites.test/home/index2.htm";

class Arrival : public FormMainTest {
 protected:
  void SetUp() override {
    std::ofstream(Folder() + "nobaru.ini", std::ios::binary) << Utf8ToCp932(
        "のばる太郎\r\npw\r\nme@mail.test\r\n\r\n2001/12/24\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n");
    form->Form_Load();
    Receive(kThread, kThreadPage);
  }

  // The main pane will have received `page` for `url`.
  void Receive(const std::string& url, const std::string& page) {
    WB1.received[url] = Utf8ToCp932(page);
  }
  // The main pane shows `url` with `title`, says so, and hands over what it received.
  void Arrive(const std::string& url, const std::string& title = "") {
    WB1.Navigate(url);
    WB1.title = title;
    form->WB1_NavigateComplete2(url);
    WB1.DeliverPageReads();
  }
  std::vector<std::string> Log(const std::string& room = "kunedo") {
    return ReadTextLines(Folder() + "log/" + room + ".log");
  }
  std::string Form() const { return Cp932ToUtf8(ReadFileBytes(Folder() + "comment.htm")); }
};

TEST_F(Arrival, AThreadPageShowsItsFiguresRecordsTheVisitAndGetsTheCommentForm) {
  textURL.text = "表示したいスレッドをクリックしてください。";
  Arrive(kThread, "春の話 - クネ熱");

  EXPECT_EQ(form->bbs_number, "012345");
  EXPECT_EQ(textMSGNo.text, "012345");
  EXPECT_EQ(txtAllComment.text, "12");
  EXPECT_EQ(txtLastCommentNo.text, "0");
  const auto log = Log();
  ASSERT_EQ(log.size(), 100u);
  EXPECT_EQ(log[0], "012345,12");
  EXPECT_EQ(log[1], "100000,0");
  EXPECT_TRUE(fetch.requests.empty()) << "the form comes from the bytes the pane received";
  EXPECT_EQ(Form(), board::CommentFormPage({"http://board.test/", "kunedo", "012345", "のばる太郎",
                                            "pw", "me@mail.test", ""}) +
                        "\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((Folder() + "comment.htm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(WB2.LocationURL(), Folder() + "comment.htm");
  EXPECT_EQ(textURL.text, "春の話 - クネ熱");

  // Later, with more comments: how far it was read before, and the new count kept.
  Receive("http://board.test/kunedo/012345_15.html", kThreadPage);
  Arrive("http://board.test/kunedo/012345_15.html", "春の話 - クネ熱");
  EXPECT_EQ(txtAllComment.text, "15");
  EXPECT_EQ(txtLastCommentNo.text, "12");
  EXPECT_EQ(Log()[0], "012345,15");
  EXPECT_EQ(Log()[1], "100000,0");
}

// One comment's own page, the thread by its number alone, a part of it: none of them is a
// count of the thread, so what was read stays as it was, in the log, beside it and in the
// boxes, which show the full count past 99.
TEST_F(Arrival, APageThatIsNotTheWholeThreadKeepsThePlaceRead) {
  // How far the thread store says the thread was read.
  const auto counts = [&] {
    const auto record = form->Threads()->Find(board::ThreadKey{"kunedo", "012345"});
    return std::vector<std::string>{"kunedo,012345," +
                                    (record ? std::to_string(record->read_count) : "none")};
  };
  const std::string room = "http://board.test/kunedo/";
  for (const std::string whole : {"012345_12.html", "012345_125.html"}) {
    const std::string read = whole.substr(7, whole.find('.') - 7);
    Arrive(room + whole);
    const std::string logged = Log()[0];
    for (const std::string part : {"012345_slink_000007.html", "012345.html",
                                   "012345_5.html?st=5"}) {
      Arrive(room + part);
      EXPECT_EQ(Log()[0], logged) << part;
      EXPECT_EQ(Log()[1], "100000,0") << part;
      EXPECT_EQ(counts(), std::vector<std::string>{"kunedo,012345," + read}) << part;
      EXPECT_EQ(txtLastCommentNo.text, read) << part;
      EXPECT_EQ(txtAllComment.text, read) << part;
      EXPECT_EQ(textMSGNo.text, "012345") << part;
    }
  }
  EXPECT_EQ(Log()[0], "012345,12");

  // The whole thread again: read up to 125 before, 130 now.
  Arrive(room + "012345_130.html");
  EXPECT_EQ(txtLastCommentNo.text, "125");
  EXPECT_EQ(txtAllComment.text, "130");
  EXPECT_EQ(Log()[0], "012345,13");
  EXPECT_EQ(counts(), std::vector<std::string>{"kunedo,012345,130"});

  // A thread never read before, first seen through one comment's page, is recorded as the
  // read log always recorded it.
  Arrive(room + "054321_slink_000003.html");
  EXPECT_EQ(Log()[1], "054321,0");
  EXPECT_EQ(txtLastCommentNo.text, "0");
}

TEST_F(Arrival, TheCurrentRoomsLogAndFormAreUsedWhateverTheAddressSays) {
  form->RoomButton_Click(kTabeno);
  Arrive(kThread);
  EXPECT_EQ(Log("tabeno")[0], "012345,12");
  EXPECT_FALSE(std::filesystem::exists(Folder() + "log/kunedo.log"));
  EXPECT_NE(Form().find(R"(NAME="room_name" VALUE="tabeno")"), std::string::npos);
  EXPECT_NE(Form().find(R"(VALUE="tabenoに発言する")"), std::string::npos);
}

TEST_F(Arrival, OffTheBoardBeforeAnyThreadTheSecondPaneShowsTheStartPage) {
  form->status = "list";
  Arrive("http://sites.test/help/index.htm", "ヘルプ");
  EXPECT_EQ(WB2.LocationURL(), kStartPage);
  EXPECT_EQ(WB2.stops, 1);
  EXPECT_EQ(form->status, "");
  EXPECT_TRUE(fetch.requests.empty());
  EXPECT_FALSE(std::filesystem::exists(Folder() + "log/kunedo.log"));
  EXPECT_EQ(textURL.text, "");

  // A board address with nothing after the room: no thread, nothing recorded, and the
  // start page again.
  Arrive("http://board.test/kunedo/");
  EXPECT_EQ(form->bbs_number, "");
  EXPECT_FALSE(std::filesystem::exists(Folder() + "log/kunedo.log"));
  EXPECT_EQ(WB2.LocationURL(), kStartPage);
  EXPECT_EQ(WB2.stops, 2);
}

// Pages of the board that are no thread: the top page, a room's page, a script's page.
TEST_F(Arrival, ABoardPageThatIsNoThreadRecordsNothingAndMakesNoForm) {
  Arrive(kThread);
  const auto log = Log();
  const std::string form_before = Form();
  for (const std::string page :
       {"http://board.test/", "http://board.test/kunedo/", "http://board.test/kunedo/index.html",
        "http://board.test/program/search_exec.php3?room=kunedo",
        "http://board.test/kunedo/01234_5.html", "http://board.test/kunedo/0123x5_5.html"}) {
    SCOPED_TRACE(page);
    fetch.pages[page] = "<html>投稿番号 1</html>";  // even a page that lists comments
    WB2.history.clear();
    WB2.index = -1;
    Arrive(page, "クネ熱");
    EXPECT_EQ(form->bbs_number, "012345");
    EXPECT_EQ(textMSGNo.text, " ");
    EXPECT_EQ(txtAllComment.text, " ");
    EXPECT_EQ(txtLastCommentNo.text, " ");
    EXPECT_EQ(Log(), log);
  }
  // The form, if any, stays the open thread's: never one for "http:/" or "index.".
  EXPECT_EQ(Form(), form_before);
}

TEST_F(Arrival, TheListDisplayKeepsItsPanesOnceAThreadWasSeen) {
  Arrive(kThread);
  const auto wb2 = WB2.history;
  form->status = "list";
  textURL.text = "表示したいスレッドをクリックしてください。";
  fetch.requests.clear();
  Arrive(Folder() + "wb1.htm", "wb1.htm");
  EXPECT_EQ(form->status, "");
  EXPECT_EQ(WB2.history, wb2);
  EXPECT_EQ(textURL.text, "表示したいスレッドをクリックしてください。");
  EXPECT_TRUE(fetch.requests.empty());
  EXPECT_EQ(textMSGNo.text, "012345");
}

TEST_F(Arrival, AReportForAPageThePaneHasSinceLeftIsNotHandled) {
  Arrive(kThread);
  chkSaikin.value = 0;
  fetch.pages["http://board.test/kunedo/"] = "<html>リマ熱</html>";
  form->cmdList_Click();
  fetch.requests.clear();
  // The waiting page finished while the list was fetched; its report comes after the list.
  form->WB1_NavigateComplete2("http://sites.test/home/wait_kune.htm");
  EXPECT_EQ(form->status, "list");
  EXPECT_EQ(textURL.text, "ターゲット修正") << "the list is not on screen yet";
  WB1.Navigate("file://" + Folder() + "wb1.htm");  // as the pane names the file it shows
  form->WB1_NavigateComplete2("file://" + Folder() + "wb1.htm");
  EXPECT_EQ(WB1.DeliverPageReads(), 0);
  EXPECT_EQ(form->status, "");
  EXPECT_EQ(WB2.LocationURL(), "http://sites.test/home/wb2_default.htm");
  EXPECT_EQ(textURL.text, "表示したいスレッドをクリックしてください。");
  EXPECT_TRUE(fetch.requests.empty());
}

TEST_F(Arrival, TheFormFollowsTheMarkerOfWhicheverPageArrives) {
  Arrive(kThread);
  // A board page without the marker: no form, the second pane stays.
  Receive("http://board.test/kunedo/index.html", "<html>一覧</html>");
  std::filesystem::remove(Folder() + "comment.htm");
  const auto wb2 = WB2.history;
  Arrive("http://board.test/kunedo/index.html", "クネ熱");
  EXPECT_EQ(form->bbs_number, "012345");
  EXPECT_EQ(WB2.history, wb2);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "comment.htm"));
  EXPECT_EQ(textURL.text, "クネ熱");

  // A page off the board with the marker: the form of the last thread seen.
  Arrive(kThread);
  const auto log = Log();
  Receive("http://sites.test/show/", "投稿番号");
  Arrive("http://sites.test/show/", "default.htm");
  EXPECT_NE(Form().find(R"(NAME="num" VALUE="012345")"), std::string::npos);
  EXPECT_EQ(WB2.LocationURL(), Folder() + "comment.htm");
  EXPECT_EQ(Log(), log);
  EXPECT_EQ(textURL.text, "");
}

// WebKit often has no title yet when the load ends: the pane then names the page by its
// file name, and the real title comes a moment later.
TEST_F(Arrival, TheStatusLineFollowsATitleThatComesAfterTheLoad) {
  const auto retitle = [&](const std::string& title) {
    WB1.title = title;
    form->WB1_TitleChange();
  };
  Arrive(kThread, "012345_12.html");
  EXPECT_EQ(textURL.text, "012345_12.html");
  retitle("春の話 - クネ熱");
  EXPECT_EQ(textURL.text, "春の話 - クネ熱");
  retitle("春の話 (3)");
  EXPECT_EQ(textURL.text, "春の話 (3)");

  // What went wrong stays in front of the title.
  WB1.unreadable.insert(kThread);
  Arrive(kThread, "012345_12.html");
  retitle("春の話");
  EXPECT_EQ(textURL.text,
            "ページの内容を読めず、投稿番号を確かめないままコメント欄を作りました　春の話");

  // Something else said on the line keeps it.
  textURL.SetText("更新告知：pelo熱の新着を確かめられませんでした");
  retitle("春の話 (4)");
  EXPECT_EQ(textURL.text, "更新告知：pelo熱の新着を確かめられませんでした");

  // Another page in the pane, not reported yet: its title is not this line's.
  WB1.unreadable.clear();
  Arrive(kThread, "012345_12.html");
  WB1.Navigate("http://sites.test/help/index.htm");
  retitle("使い方");
  EXPECT_EQ(textURL.text, "012345_12.html");

  // The list display keeps the list command's text.
  form->status = "list";
  Arrive(kThread, "012345_12.html");
  textURL.SetText("表示したいスレッドをクリックしてください。");
  retitle("春の話");
  EXPECT_EQ(textURL.text, "表示したいスレッドをクリックしてください。");
}

// Bytes the pane cannot hand over count as holding the marker; only a failed read is said
// (the pane's own error page already says why the page failed).
TEST_F(Arrival, APageWhoseBytesCannotBeHadStillGetsTheForm) {
  struct Case {
    const char* what;
    bool unreadable;
    const char* status;
  } cases[] = {
      {"the pane shows its error page", false, "春の話"},
      {"WebKit cannot read them", true,
       "ページの内容を読めず、投稿番号を確かめないままコメント欄を作りました　春の話"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Folder() + "comment.htm");
    WB1.received.clear();
    WB1.unreadable.clear();
    if (c.unreadable) WB1.unreadable.insert(kThread);
    WB2.Navigate("http://sites.test/home/index2.htm");
    Arrive(kThread, "春の話");
    EXPECT_EQ(WB2.LocationURL(), Folder() + "comment.htm");
    EXPECT_NE(Form().find("012345"), std::string::npos);
    EXPECT_EQ(textURL.text, c.status);
    EXPECT_TRUE(fetch.requests.empty());
  }
}

// The bytes come after the handler, through the gate: by then the user may have moved on.
TEST_F(Arrival, TheFormIsMadeOnlyForThePageStillInView) {
  const std::string other = "http://board.test/kunedo/023456_3.html";
  Receive(other, kThreadPage);
  const auto arrive_held = [&](const std::string& url) {
    WB1.Navigate(url);
    form->WB1_NavigateComplete2(url);
  };

  // A newer page arrived before the first one's bytes: one form, the newer thread's.
  const std::size_t wb2_before = WB2.history.size();
  arrive_held(kThread);
  arrive_held(other);
  EXPECT_EQ(WB1.DeliverPageReads(), 2);
  EXPECT_EQ(WB2.history.size(), wb2_before + 1);
  EXPECT_EQ(WB2.LocationURL(), Folder() + "comment.htm");
  EXPECT_NE(Form().find(R"(NAME="num" VALUE="023456")"), std::string::npos);

  // The pane went on to another page (the list's waiting page) before the bytes came:
  // no form, and the list's second pane stays.
  arrive_held(kThread);
  chkSaikin.value = 0;
  fetch.pages["http://board.test/kunedo/"] = "<html>リマ熱</html>";
  form->cmdList_Click();
  WB1.DeliverPageReads();
  EXPECT_EQ(WB2.LocationURL(), "http://sites.test/home/wb2_default.htm");
  EXPECT_NE(Form().find(R"(NAME="num" VALUE="023456")"), std::string::npos);
  form->WB1_NavigateComplete2(WB1.LocationURL());  // the list

  // The room changed in between: the form is the one of the room the page arrived in.
  WB1.Navigate(kThread);
  form->WB1_NavigateComplete2(kThread);
  form->RoomButton_Click(kTabeno);
  WB1.DeliverPageReads();
  EXPECT_NE(Form().find(R"(NAME="room_name" VALUE="kunedo")"), std::string::npos);
  EXPECT_NE(Form().find(R"(NAME="num" VALUE="012345")"), std::string::npos);
}

TEST_F(Arrival, ALocalPageIsNotFetchedAndNoFailureIsSaid) {
  Arrive(kThread, "春の話");
  fetch.requests.clear();
  // Back to the list from the thread: the list is a local file, not the board's.
  Arrive(Folder() + "wb1.htm", "wb1.htm");
  EXPECT_TRUE(fetch.requests.empty());
  EXPECT_EQ(textURL.text, "");
  EXPECT_EQ(WB2.LocationURL(), Folder() + "comment.htm");
}

TEST_F(Arrival, FilesThatCannotBeWrittenKeepTheFiguresAndAreReported) {
  // The read log cannot be written: the figures still show, the user is told.
  std::filesystem::remove_all(Folder() + "log");
  Arrive(kThread, "春の話");
  EXPECT_EQ(txtAllComment.text, "12");
  EXPECT_EQ(txtLastCommentNo.text, "0");
  EXPECT_EQ(textURL.text, "既読記録を保存できませんでした　春の話");

  // The comment form cannot be replaced: the pane opens the path all the same.
  std::filesystem::create_directories(Folder() + "log");
  std::filesystem::remove(Folder() + "comment.htm");
  std::filesystem::create_directory(Folder() + "comment.htm");
  Arrive(kThread, "春の話");
  EXPECT_EQ(WB2.LocationURL(), Folder() + "comment.htm");
  EXPECT_EQ(textURL.text, "コメント欄を保存できませんでした（下の欄は前回のままです）　春の話");
}

TEST_F(Arrival, ALogThatCannotBeReadIsLeftAloneAndNoOldFigureShows) {
  const struct {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"the log is a folder",
       [&] { std::filesystem::create_directory(Folder() + "log/kunedo.log"); }},
      {"no current room", [&] { form->para0 = ""; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    txtLastCommentNo.text = "7";  // an earlier thread's
    c.arrange();
    Arrive(kThread);
    EXPECT_EQ(txtLastCommentNo.text, " ");
    EXPECT_EQ(txtAllComment.text, "12");
    EXPECT_EQ(textURL.text, "既読記録を読めませんでした");
    EXPECT_EQ(WB2.LocationURL(), Folder() + "comment.htm") << "the next steps still run";
  }
  EXPECT_TRUE(std::filesystem::is_directory(Folder() + "log/kunedo.log"));
}

TEST_F(Arrival, ANewThreadFormBlanksTheFiguresThenRecordsNewSl) {
  Arrive(kThread);
  form->RoomButton_Click(kTabeno);
  form->cmdPost_Click();
  EXPECT_EQ(WB1.LocationURL(), "http://board.test/program/new_sl.php3?room_name=tabeno");
  EXPECT_EQ(WB2.LocationURL(), kStartPage);
  EXPECT_EQ(txtAllComment.text, "　");
  EXPECT_EQ(txtLastCommentNo.text, "　");
  EXPECT_EQ(textMSGNo.text, "012345");
  EXPECT_EQ(form->bbs_number, "012345");

  Receive(WB1.LocationURL(), "<form>新規スレッド</form>");
  form->WB1_NavigateComplete2(WB1.LocationURL());
  WB1.DeliverPageReads();
  EXPECT_EQ(textMSGNo.text, "new_sl");
  EXPECT_EQ(txtAllComment.text, "0");
  EXPECT_EQ(txtLastCommentNo.text, "0");
  EXPECT_EQ(Log("tabeno")[0], "new_sl,0");
  EXPECT_EQ(WB2.LocationURL(), kStartPage) << "no marker, no form";
}

TEST_F(Arrival, ANewThreadRightAfterStartUpIsForKunedoAndAFailedNavigationIsNoStop) {
  WB1.fail_navigate = true;
  form->cmdPost_Click();
  EXPECT_EQ(WB2.LocationURL(), kStartPage);
  EXPECT_EQ(txtAllComment.text, "　");
  WB1.fail_navigate = false;
  form->cmdPost_Click();
  EXPECT_EQ(WB1.LocationURL(), "http://board.test/program/new_sl.php3?room_name=kunedo");
}

// The list in the main pane gets its marks from the current room's read log each time it
// is shown; the list file stays as written and other pages get none.
TEST_F(Arrival, TheListIsMarkedFromTheReadLogEachTimeItIsShown) {
  const std::string list_file = Folder() + "wb1.htm";
  WriteTextLines(list_file, {"<html><a href=\"http://board.test/kunedo/012345_12.html\">春</a>"
                             "<a href=\"http://board.test/kunedo/023456_3.html\">夏</a>"
                             "<a href=\"http://board.test/pelo/034567_1.html\">秋</a>"});
  const std::string list_bytes = ReadFileBytes(list_file);
  const std::string list = "file://" + list_file;
  const auto marked = [&] { return WB1.CallsOf("List.MarkLinks"); };
  const auto marks = [&] { return marked().empty() ? "" : marked().back().argument; };

  Arrive(list);
  ASSERT_EQ(marked().size(), 1u);
  EXPECT_EQ(marked()[0].page, list);
  EXPECT_EQ(marks(), R"({"marks":[["http://board.test/kunedo/012345_12.html","新","new"],)"
                     R"(["http://board.test/kunedo/023456_3.html","新","new"]]})");

  Arrive(kThread);  // records 012345 with 12 comments
  EXPECT_EQ(marked().size(), 1u) << "a thread page is never marked";
  WriteTextLines(Folder() + "log/kunedo.log", [&] {
    auto lines = Log();
    lines[1] = "023456,1";
    return lines;
  }());
  Arrive(list);
  EXPECT_EQ(marks(), R"({"marks":[["http://board.test/kunedo/012345_12.html","","seen"],)"
                     R"(["http://board.test/kunedo/023456_3.html","+2","more"]]})");
  EXPECT_EQ(ReadFileBytes(list_file), list_bytes);

  // A thread read to 125 comments: the log keeps "12", the thread store the full count, and
  // 20 comments more are "+20", not a thread the list cannot tell about.
  Arrive("http://board.test/kunedo/045678_125.html");
  WriteTextLines(list_file, {"<html><a href=\"http://board.test/kunedo/045678_145.html\">冬</a>"
                             "<a href=\"http://board.test/kunedo/045678_125.html\">冬</a>"});
  Arrive(list);
  EXPECT_EQ(marks(), R"({"marks":[["http://board.test/kunedo/045678_145.html","+20","more"],)"
                     R"(["http://board.test/kunedo/045678_125.html","","seen"]]})");

  // A log that cannot be read: the list shows unmarked, and the user is told why.
  std::filesystem::remove(Folder() + "log/kunedo.log");
  std::filesystem::create_directory(Folder() + "log/kunedo.log");
  Arrive(list);
  EXPECT_EQ(marked().size(), 3u);
  EXPECT_EQ(textURL.text, "既読記録を読めず、新着の印を付けられませんでした");
}

}  // namespace
}  // namespace nobaru::testing
