// What the client adds beyond the board's own pages, against nobaru-board: marks on the
// thread list in the main pane, and a desktop notice when the monitor lights a room.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "board/thread_list.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "core/version.h"
#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "notice_server.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "tests/support/board_process.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using nobaru::testing::BoardProcess;
using platform::gtk::WaitUntil;

constexpr std::size_t kPelo = 0, kTabeno = 4;

std::string MakeTempDir(const char* pattern) {
  gchar* dir = g_dir_make_tmp(pattern, nullptr);
  std::string path = dir ? std::string(dir) + "/" : "";
  g_free(dir);
  return path;
}

// The mark a link shows, as the page renders it: the text of its ::after box, quoted
// ("\"+1\""), or "none"; "missing" when no link starts with `href_prefix`.
std::string ShownMark(platform::gtk::WebKitPane& pane, const std::string& href_prefix) {
  return Evaluate(pane, "(() => { const a = document.querySelector('a[href^=\"" + href_prefix +
                            "\"]'); return a ? getComputedStyle(a, '::after').content : "
                            "'missing'; })()");
}

class ListMarks : public MainWindowFixture {
 protected:
  ListMarks() : MainWindowFixture("nobaru-marks-") {}

  std::string Count(const std::string& selector) {
    return Evaluate(view_->wb1(), "document.querySelectorAll('" + selector + "').length");
  }

  // Lists the current room's own page and waits for its marks.
  void List() {
    view_->chkSaikin().set_active(false);
    wb1_loads_.clear();
    Click("cmdList");
    ASSERT_TRUE(WaitUntil(
        [&] { return Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "wb1.htm")); }, kLoad));
    ASSERT_TRUE(WaitUntil([&] { return Count("a[data-nobaru-state]") != "0"; }, kLoad));
  }

  // What the list rule makes of the room's page as the board serves it now.
  std::string RewrittenRoomPage() {
    const std::string page =
        Cp932ToUtf8(board_->Send("GET", endpoints_.RoomUrl(RoomTable[kTabeno])));
    return Utf8ToCp932(board::RewriteThreadList(page, endpoints_.BoardBaseUrl),
                       Unmappable::NumericReference) +
           "\r\n";
  }
};

TEST_F(ListMarks, AThreadReadThenPostedInShowsPlusOneAndTheListFileStaysAsTheBoardMadeIt) {
  Click("cmdRoomTabeno");
  List();
  const std::string room = endpoints_.BoardBaseUrl + "tabeno/";
  EXPECT_EQ(Count("a[href^=\"" + room + "\"]"), Count("a[data-nobaru-mark=\"新\"]"))
      << "nothing read yet: every thread is new";
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"), RewrittenRoomPage());

  // Read the first thread, post in it through the board's form in the second pane.
  wb1_loads_.clear();
  wb2_loads_.clear();
  const std::string number =
      Evaluate(view_->wb1(), "(() => { const a = document.querySelector('a[href^=\"" + room +
                                 "0\"]'); a.click(); return a.getAttribute('href').substr(" +
                                 std::to_string(room.size()) + ", 6); })()");
  ASSERT_EQ(number.size(), 6u) << number;
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb2(), wb2_loads_, FileUri(dir_ + "comment.htm")); }, kLoad));
  EXPECT_EQ(view_->form().bbs_number, number);
  // The thread page gets no list marks.
  EXPECT_EQ(Count("[data-nobaru-state], #nobaru-unread-style"), "0");

  // Someone else posts in it (the reader's own posts bring the thread and its read log
  // up to date at once).
  board_->Send("POST", endpoints_.BoardBaseUrl + "program/comment.php3",
               "room_name=tabeno&num=" + number + "&name=other&msg=mark");

  List();
  EXPECT_EQ(ShownMark(view_->wb1(), room + number + "_"), "\"+1\"");
  EXPECT_EQ(Evaluate(view_->wb1(), "document.querySelector('a[href^=\"" + room + number +
                                       "_\"]').dataset.nobaruState"),
            "more");
  EXPECT_EQ(Count("a[data-nobaru-mark=\"新\"]"),
            std::to_string(std::stoi(Count("a[href^=\"" + room + "\"]")) - 1));
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"), RewrittenRoomPage());

  // Read again: nothing new, the link greys and shows no mark.
  wb1_loads_.clear();
  Evaluate(view_->wb1(),
           "document.querySelector('a[href^=\"" + room + number + "_\"]').click(); ''");
  ASSERT_TRUE(WaitUntil(
      [&] { return !wb1_loads_.empty() && wb1_loads_.back().rfind(room + number, 0) == 0; },
      kLoad));
  List();
  EXPECT_EQ(ShownMark(view_->wb1(), room + number + "_"), "none");
  EXPECT_EQ(Evaluate(view_->wb1(), "getComputedStyle(document.querySelector('a[href^=\"" + room +
                                       number + "_\"]')).color"),
            "rgb(140, 140, 140)");
}

// The list rewrite makes live markup of what the board sent inert (its "<small>" and
// "target=" pieces go wherever they stand): the list shows with the page's own scripts off,
// its bytes as the rewrite made them, and its marks all the same.
TEST_F(ListMarks, ScriptsTheRewriteMadeInTheListNeverRun) {
  const std::string markup =
      "<li><scr<small>ipt>document.body.dataset.ran = 'script';</script></li>"
      "<li><a href=\"../\" target=\"_blank\" onmouseover=\"document.body.dataset.ran = "
      "'hover'\" id=\"hover\">top</a> <a id=\"jump\" href=\"javascript:document.body.dataset."
      "ran = 'link'; void 0\">link</a></li>";
  gchar* escaped = g_uri_escape_string(markup.c_str(), nullptr, FALSE);
  board_->Control(std::string("/control/list-extra?html=") + escaped);
  g_free(escaped);
  Click("cmdRoomTabeno");
  List();
  const std::string list = ReadFileBytes(dir_ + "wb1.htm");
  EXPECT_EQ(list, RewrittenRoomPage());
  EXPECT_NE(list.find("<script>document.body.dataset.ran = 'script';</script>"), std::string::npos);
  EXPECT_NE(list.find("<a href=\"" + endpoints_.BoardBaseUrl + "\"  onmouseover="),
            std::string::npos);

  Evaluate(view_->wb1(),
           "document.getElementById('hover').dispatchEvent(new MouseEvent('mouseover', "
           "{bubbles: true})); document.getElementById('jump').click(); ''");
  WaitUntil([] { return false; }, 500ms);
  EXPECT_EQ(Evaluate(view_->wb1(), "String(document.body.dataset.ran)"), "undefined");
  EXPECT_EQ(view_->wb1().LocationURL(), FileUri(dir_ + "wb1.htm"));
  EXPECT_NE(Count("a[data-nobaru-mark=\"新\"]"), "0");

  // The board's own page as it came keeps its scripts (its "onmouseover" is live there);
  // 戻る brings the list back as inert as before.
  const auto hover = [&] {
    return Evaluate(view_->wb1(),
                    "document.getElementById('hover').dispatchEvent(new MouseEvent('mouseover', "
                    "{bubbles: true})); String(document.body.dataset.ran)");
  };
  const std::string room = endpoints_.RoomUrl(RoomTable[kTabeno]);
  wb1_loads_.clear();
  view_->wb1().Navigate(room);
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, room); }, kLoad));
  EXPECT_EQ(hover(), "hover");
  Click("commandBack");
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "wb1.htm")); }, kLoad));
  EXPECT_EQ(hover(), "undefined");
}

// A comment's own page says nothing of how far the thread was read: after reading a thread
// to its end and opening "この発言へのリンク", the list shows nothing new in it and the read
// log keeps its line.
TEST_F(ListMarks, OneCommentsOwnPageKeepsThePlaceTheThreadWasReadTo) {
  List();
  const std::string room = endpoints_.BoardBaseUrl + view_->form().para0 + "/";
  wb1_loads_.clear();
  wb2_loads_.clear();
  const std::string thread =
      Evaluate(view_->wb1(), "(() => { const a = document.querySelector('a[href^=\"" + room +
                                 "0\"]'); a.click(); return a.href; })()");
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, thread); }, kLoad)) << thread;
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb2(), wb2_loads_, FileUri(dir_ + "comment.htm")); }, kLoad));
  const std::string file = thread.substr(room.size());  // "NNNNNN_C.html"
  const std::string number = file.substr(0, 6), count = file.substr(7, file.find('.') - 7);
  const std::string log = dir_ + "log/" + view_->form().para0 + ".log";
  ASSERT_EQ(ReadTextLines(log)[0], number + "," + count);

  wb1_loads_.clear();
  const std::string link = Evaluate(
      view_->wb1(),
      "(() => { const a = [...document.querySelectorAll('a')].filter("
      "l => l.textContent === 'この発言へのリンク').pop(); a.click(); return a.href; })()");
  ASSERT_NE(link.find("_slink_"), std::string::npos) << link;
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, link); }, kLoad)) << link;
  EXPECT_EQ(ReadTextLines(log)[0], number + "," + count);
  EXPECT_EQ(Text("textMSGNo"), number);
  EXPECT_EQ(Text("txtLastCommentNo"), count);
  EXPECT_EQ(Text("txtAllComment"), count);

  List();
  EXPECT_EQ(ShownMark(view_->wb1(), room + number + "_"), "none");
  EXPECT_EQ(Evaluate(view_->wb1(), "document.querySelector('a[href^=\"" + room + number +
                                       "_\"]').dataset.nobaruState"),
            "seen");
  EXPECT_EQ(ReadTextLines(log)[0], number + "," + count);
}


TEST(DesktopNotice, ALitRoomIsNoticedWhileTheWindowIsAwayAndTheClickMakesItCurrent) {
  NoticeServer server;
  ASSERT_EQ(server.Problem(), "");
  BoardProcess board;
  const std::string dir = MakeTempDir("nobaru-notice-XXXXXX");
  // pelo was examined in an earlier run, before the board's latest posts.
  std::filesystem::create_directories(dir + "log");
  WriteTextLines(dir + "log/update.log", {"●[000000-0]", "", "", "", "", "", "", ""});
  {
    app::Application program(BoardEndpoints(board), main_window::FolderChoice{dir, "", "", ""});
    program.Start();
    ASSERT_NE(program.MainWindow(), nullptr);
    main_window::FormMainView& main = *program.MainWindow();
    ASSERT_TRUE(WaitUntil([&] { return !platform::ProgramGate().Busy(); }, 10s));
    EXPECT_EQ(main.form().para0, "kunedo");

    // The user is elsewhere: the window is away. The first tick (pelo) sees a change and
    // lights the lamp.
    main.hide();
    main.SetTimerIntervalsForTest(300);
    ASSERT_TRUE(WaitUntil([&] { return !server.notices.empty(); }, kLoad));
    main.timUpdate().SetEnabled(false);
    WaitUntil([] { return false; }, 1s);  // a second notice for pelo would have come by now
    EXPECT_EQ(main.IndicatorShape(kPelo).FillColor(), IndicatorOn);
    EXPECT_GE(main.desktop_notice().Sent(), 1);
    // A tick for the next room may have been under way: its notice is its own.
    ASSERT_GE(server.notices.size(), 1u);
    const NoticeServer::Notice notice = server.notices.front();
    int for_pelo = 0;
    for (const auto& n : server.notices) for_pelo += n.summary.rfind("pelo", 0) == 0 ? 1 : 0;
    EXPECT_EQ(for_pelo, 1);
    EXPECT_EQ(notice.summary, "pelo熱に新しい書き込みがあります");
    EXPECT_EQ(notice.desktop_entry.rfind(kAppId, 0), 0u) << notice.desktop_entry;
    EXPECT_EQ(notice.actions, (std::vector<std::string>{"default", ""}));

    // The click brings the window back with pelo current, as pelo's button would, and
    // shows pelo's list, as リスト would: the help stays no longer.
    board.Control("/control/requests?clear=1");
    server.ClickDefault(notice.id);
    ASSERT_TRUE(
        WaitUntil([&] { return main.get_visible() && main.form().para0 == "pelo"; }, kLoad));
    EXPECT_EQ(main.IndicatorShape(kPelo).FillColor(), IndicatorOff);
    const std::string list = FileUri(dir + "wb1.htm");
    EXPECT_TRUE(WaitUntil(
        [&] {
          return main.wb1().LocationURL() == list && !main.wb1().IsLoading() &&
                 !platform::ProgramGate().Busy();
        },
        kLoad))
        << main.wb1().LocationURL();
    EXPECT_NE(board.Requests().find("room_name=pelo"), std::string::npos) << board.Requests();

    program.CloseAll();
    EXPECT_TRUE(WaitUntil([&] { return program.Windows().empty(); }, kLoad));
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace nobaru::e2e
