// Reading a thread in the real main window against nobaru-board: the thread figures,
// the read log, the pre-filled comment form in the second pane, a post through it, and
// the board's new-thread form.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/comment_form.h"
#include "client_process.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"

// From gdk/x11/gdkx.h, whose Xlib macros break the test headers.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

class ThreadReading : public MainWindowFixture {
 protected:
  ThreadReading() : MainWindowFixture("nobaru-thread-") {}

  void BeforeWindow() override {
    std::ofstream(dir_ + "nobaru.ini", std::ios::binary) << Utf8ToCp932(
        "のばる太郎\r\nkey\"1\r\ntaro@mail.test\r\n\r\n2001/12/24\r\n"
        "1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n");
  }

  // Lists the current room's own page and opens its first thread; the thread's address.
  // `seen_before`: the pane may have it from WebKit's own cache, unasked.
  std::string OpenFirstThread(bool seen_before = false) {
    view_->chkSaikin().set_active(false);
    wb1_loads_.clear();
    Click("cmdList");
    EXPECT_TRUE(WaitUntil(
        [&] { return Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "wb1.htm")); }, kLoad));
    const std::string room = endpoints_.BoardBaseUrl + view_->form().para0 + "/";
    wb1_loads_.clear();
    wb2_loads_.clear();
    const std::size_t logged = board_->Requests().size();
    const std::string clicked =
        Evaluate(view_->wb1(), "document.querySelector('a[href^=\"" + room + "0\"]').click(); ''");
    EXPECT_EQ(clicked, "") << ReadFileBytes(dir_ + "wb1.htm");
    EXPECT_TRUE(WaitUntil(
        [&] { return !wb1_loads_.empty() && wb1_loads_.back().rfind(room, 0) == 0; }, kLoad));
    // The comment form follows from the page the pane received: the board serves it once.
    EXPECT_TRUE(WaitUntil(
        [&] { return Shown(view_->wb2(), wb2_loads_, FileUri(dir_ + "comment.htm")); }, kLoad))
        << Text("textURL");
    if (wb1_loads_.empty()) return "";
    const std::string thread = wb1_loads_.back();
    if (seen_before)
      EXPECT_LE(Served(thread, logged), 1) << board_->Requests();
    else
      EXPECT_EQ(Served(thread, logged), 1) << board_->Requests();
    return thread;
  }

  // How often the board was asked for the page at `url` after the first `logged`
  // characters of its request log.
  int Served(const std::string& url, std::size_t logged) const {
    const std::string line = "GET /" + url.substr(endpoints_.BoardBaseUrl.size());
    std::istringstream requests(board_->Requests().substr(logged));
    int count = 0;
    for (std::string l; std::getline(requests, l);) count += l == line;
    return count;
  }

  int CommentPosts() const {
    int count = 0;
    const std::string requests = board_->Requests();
    for (std::size_t p = 0;
         (p = requests.find("POST /program/comment.php3", p)) != std::string::npos; ++p)
      ++count;
    return count;
  }
};

TEST_F(ThreadReading, ReadAThreadPostThroughTheFormAndComeBackLater) {
  Click("cmdRoomTabeno");
  const std::string address = OpenFirstThread();
  ASSERT_FALSE(address.empty());
  // ".../tabeno/NNNNNN_C.html"
  const std::string file = address.substr(address.rfind('/') + 1);
  const std::string number = file.substr(0, 6);
  const std::string count = file.substr(7, file.find('.') - 7);
  EXPECT_EQ(view_->form().bbs_number, number);
  EXPECT_EQ(Text("textMSGNo"), number);
  EXPECT_EQ(Text("txtAllComment"), count);
  EXPECT_EQ(Text("txtLastCommentNo"), "0");
  // WebKit may tell the title only after the load has finished; the name is then the
  // address's last segment, as the pane promises.
  EXPECT_TRUE(Text("textURL") == view_->wb1().LocationName() || Text("textURL") == file)
      << Text("textURL");

  std::string log = number + "," + count + "\r\n";
  for (int i = 1; i < 100; ++i) log += "100000,0\r\n";
  EXPECT_EQ(ReadFileBytes(dir_ + "log/tabeno.log"), log);

  const std::string form = ReadFileBytes(dir_ + "comment.htm");
  EXPECT_EQ(form,
            Utf8ToCp932(board::CommentFormPage({endpoints_.BoardBaseUrl, "tabeno", number,
                                                "のばる太郎", "key\"1", "taro@mail.test", ""})) +
                "\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir_ + "comment.htm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The form in the second pane, filled in as typed in the settings.
  auto& wb2 = view_->wb2();
  EXPECT_EQ(Evaluate(wb2, "document.querySelector('input[name=name]').value"), "のばる太郎");
  EXPECT_EQ(Evaluate(wb2, "document.querySelector('input[name=passwd]').value"), "key\"1");
  EXPECT_EQ(Evaluate(wb2, "document.querySelector('input[name=mail]').value"), "taro@mail.test");
  EXPECT_EQ(Evaluate(wb2, "document.querySelector('input[name=num]').value"), number);
  EXPECT_EQ(Evaluate(wb2, "document.querySelector('input[type=submit]').value"),
            "tabenoに発言する");

  // Type a message and post it: the board's answer shows in the second pane.
  board_->Control("/control/requests?clear=1");
  wb2_loads_.clear();
  Evaluate(wb2,
           "document.querySelector('textarea[name=msg]').value = 'のばるから書き込みます';"
           "document.querySelector('input[type=submit]').click(); ''");
  ASSERT_TRUE(WaitUntil(
      [&] {
        return !wb2_loads_.empty() &&
               wb2_loads_.back() == endpoints_.BoardBaseUrl + "program/comment.php3";
      },
      kLoad))
      << board_->Requests();
  EXPECT_EQ(CommentPosts(), 1);
  // The board took it: the thread comes again with the post in its count, and the read
  // log follows; the lower pane gets a fresh form.
  const std::string new_count = std::to_string(std::stoi(count) + 1);
  const std::string after = endpoints_.BoardBaseUrl + "tabeno/" + number + "_" + new_count + ".html";
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, after); }, kLoad));
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb2(), wb2_loads_, FileUri(dir_ + "comment.htm")); }, kLoad));
  EXPECT_EQ(Text("txtAllComment"), new_count);
  EXPECT_EQ(Text("txtLastCommentNo"), count);
  EXPECT_EQ(ReadTextLines(dir_ + "log/tabeno.log")[0], number + "," + new_count);
  EXPECT_TRUE(WaitUntil([&] { return Text("textURL").find("書き込みました") != std::string::npos; },
                        kLoad))
      << Text("textURL");

  // Coming back to the thread later: how far it was read, and the post is in it.
  const std::string again = OpenFirstThread();
  EXPECT_EQ(again, after);
  EXPECT_EQ(Text("txtAllComment"), new_count);
  EXPECT_EQ(Text("txtLastCommentNo"), new_count);
  EXPECT_EQ(ReadTextLines(dir_ + "log/tabeno.log")[0], number + "," + new_count);
  const std::string page = Evaluate(view_->wb1(), "document.body.innerText");
  EXPECT_NE(page.find("のばる太郎"), std::string::npos);
  EXPECT_NE(page.find("のばるから書き込みます"), std::string::npos);
  EXPECT_EQ(CommentPosts(), 1);
}

TEST_F(ThreadReading, ListingAgainKeepsTheListsPanesAndRefreshNeverPostsTwice) {
  const std::string thread = OpenFirstThread();
  // Post, then refresh both panes: the answer to the post is not sent again.
  board_->Control("/control/requests?clear=1");
  wb2_loads_.clear();
  Evaluate(view_->wb2(),
           "document.querySelector('textarea[name=msg]').value = '一度だけ';"
           "document.querySelector('input[type=submit]').click(); ''");
  ASSERT_TRUE(WaitUntil([&] { return !wb2_loads_.empty(); }, kLoad));
  wb1_loads_.clear();
  wb2_loads_.clear();
  Click("commandUpdate");
  ASSERT_TRUE(WaitUntil([&] { return !wb1_loads_.empty() && !wb2_loads_.empty(); }, kLoad));
  EXPECT_EQ(CommentPosts(), 1) << board_->Requests();
  // The board took the post: the thread comes again with one comment more.
  const std::size_t cut = thread.rfind('_') + 1;
  const std::string after = thread.substr(0, cut) +
                            std::to_string(std::stoi(thread.substr(cut)) + 1) + ".html";
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, after); }, kLoad));
  EXPECT_EQ(CommentPosts(), 1) << board_->Requests();

  // A list after a thread, from a slow board: the waiting page has arrived by the time the
  // list is shown, and still the list's second pane and status text stay. The board
  // answers the request it held with 503.
  const std::string status_before_list =
      "掲示板がエラー 503 を返しました（前回のリストを表示しています）";
  board_->Control("/control/status?code=hang");
  wb1_loads_.clear();
  wb2_loads_.clear();
  // A click runs its handler at once and the list then waits inside it, so the click and
  // the board's release are made from the loop.
  const std::string wait_page = endpoints_.HomeSiteBaseUrl + "wait_kune.htm";
  bool released = false;
  auto watcher = Glib::signal_timeout().connect(
      [&] {
        auto* web = WEBKIT_WEB_VIEW(view_->wb1().Widget().gobj());
        if (!platform::ProgramGate().Busy() || view_->wb1().LocationURL() != wait_page ||
            webkit_web_view_is_loading(web))
          return true;
        board_->Control("/control/status?code=ok");  // the held request fails now
        released = true;
        return false;
      },
      100);
  Glib::signal_idle().connect_once([&] { Click("cmdList"); });
  ASSERT_TRUE(WaitUntil(
      [&] { return released && Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "wb1.htm")); },
      2 * kLoad));
  watcher.disconnect();
  WaitUntil([] { return false; }, 1s);  // time for any stray report to be handled
  EXPECT_EQ(view_->form().status, "");
  EXPECT_EQ(view_->wb2().LocationURL(), endpoints_.HomeSiteBaseUrl + "wb2_default.htm");
  EXPECT_EQ(Text("textURL"), status_before_list);
}

TEST_F(ThreadReading, NewThreadOpensTheBoardsFormForTheCurrentRoom) {
  board_->Control("/control/requests?clear=1");
  wb1_loads_.clear();
  Click("cmdPost");
  EXPECT_EQ(Text("txtAllComment"), "　");
  EXPECT_EQ(Text("txtLastCommentNo"), "　");
  const std::string url = endpoints_.BoardBaseUrl + "program/new_sl.php3?room_name=kunedo";
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, url); }, kLoad));
  EXPECT_NE(board_->Requests().find("GET /program/new_sl.php3?room_name=kunedo"),
            std::string::npos);
  EXPECT_NE(Evaluate(view_->wb1(), "document.body.innerText").find("新しいスレッドを作る"),
            std::string::npos);
  EXPECT_EQ(Text("textMSGNo"), "new_sl");
  EXPECT_EQ(Text("txtAllComment"), "0");
  EXPECT_EQ(Text("txtLastCommentNo"), "0");
  EXPECT_EQ(ReadTextLines(dir_ + "log/kunedo.log")[0], "new_sl,0");
  // The form has no "投稿番号": the second pane keeps the home site's start page.
  EXPECT_TRUE(WaitUntil(
      [&] { return view_->wb2().LocationURL() == endpoints_.HomeSiteBaseUrl + "index2.htm"; },
      kLoad));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "comment.htm"));
}

// A post that fails keeps what was typed: the form shown again by 戻る, by opening the
// thread again or after a restart holds it, until a post of it is accepted.
TEST_F(ThreadReading, WhatWasTypedSurvivesAFailedPostUntilAPostOfItIsAccepted) {
  const std::string address = OpenFirstThread();
  ASSERT_FALSE(address.empty());
  const std::string number = address.substr(address.rfind('/') + 1, 6);
  const std::string draft = dir_ + "draft/kunedo_" + number + ".txt";
  const std::string text = "板が止まっても\n消えない文";
  const std::string comment_form = FileUri(dir_ + "comment.htm");
  auto box = [&] {
    return Evaluate(view_->wb2(), "document.querySelector('textarea[name=msg]').value");
  };

  board_->Control("/control/status?code=500");
  board_->Control("/control/requests?clear=1");
  wb2_loads_.clear();
  Evaluate(view_->wb2(),
           "const b = document.querySelector('textarea[name=msg]');"
           "b.value = '板が止まっても\\n消えない文'; b.dispatchEvent(new Event('input'));"
           "document.querySelector('input[type=submit]').click(); ''");
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Text("textURL") ==
               "投稿できませんでした。書いたコメントは残してあります（コメント欄を開き直すと戻ります）";
      },
      kLoad))
      << Text("textURL");
  EXPECT_EQ(ReadFileBytes(draft), text);
  struct stat st {};
  ASSERT_EQ(::stat(draft.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  board_->Control("/control/status?code=ok");

  // 戻る: the form is back, and so is the text.
  Click("commandBack");
  ASSERT_TRUE(WaitUntil([&] { return view_->wb2().LocationURL() == comment_form; }, kLoad));
  EXPECT_TRUE(WaitUntil([&] { return box() == text; }, kLoad)) << box();

  // A restart, and the thread opened again: still there, and nothing was posted by it.
  OpenWindow();  // closed and opened again on the same folder, as after a restart
  OpenFirstThread(/*seen_before=*/true);
  EXPECT_TRUE(WaitUntil([&] { return box() == text; }, kLoad)) << box();
  EXPECT_EQ(CommentPosts(), 1) << board_->Requests();

  // The board is back: the post arrives once, and the draft is gone.
  wb2_loads_.clear();
  Evaluate(view_->wb2(), "document.querySelector('input[type=submit]').click(); ''");
  ASSERT_TRUE(WaitUntil([&] { return Text("textURL") == "コメントを送りました"; }, kLoad))
      << Text("textURL");
  EXPECT_EQ(CommentPosts(), 2);
  EXPECT_FALSE(std::filesystem::exists(draft));
  EXPECT_NE(Evaluate(view_->wb2(), "document.body.innerText").find("件目のコメントとして書き込みました"),
            std::string::npos);
  const std::string again = OpenFirstThread();
  EXPECT_EQ(box(), "");
  EXPECT_NE(Evaluate(view_->wb1(), "document.body.innerText").find("消えない文"), std::string::npos);
}

// The post button with nothing in the box (or blanks alone): nothing goes to the board, the
// form stays, and the status line says why.
TEST_F(ThreadReading, AnEmptyCommentIsNotSent) {
  ASSERT_FALSE(OpenFirstThread().empty());
  board_->Control("/control/requests?clear=1");
  for (const std::string blank : {"", "  \\n\u3000\\t"}) {
    SCOPED_TRACE(blank);
    view_->entry("textURL").set_text("");
    wb2_loads_.clear();
    Evaluate(view_->wb2(), "document.querySelector('textarea[name=msg]').value = '" + blank +
                               "'; document.querySelector('input[type=submit]').click(); ''");
    EXPECT_TRUE(WaitUntil(
        [&] { return Text("textURL") == "コメント欄が空のため、送信しませんでした"; }, kLoad))
        << Text("textURL");
    WaitUntil([] { return false; }, 500ms);  // a load it started would be on its way by now
    EXPECT_TRUE(wb2_loads_.empty());
    EXPECT_FALSE(webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view_->wb2().Widget().gobj())));
    EXPECT_EQ(view_->wb2().LocationURL(), FileUri(dir_ + "comment.htm"));
  }
  EXPECT_EQ(CommentPosts(), 0) << board_->Requests();
}

// Typed, and the program ended at once (before the form's watcher sends the text after a
// pause in typing): the text is kept all the same, and back with the thread's form.
TEST_F(ThreadReading, WhatWasTypedIsKeptWhenTheProgramEndsAtOnce) {
  const std::vector<std::string> env = Environment({});
  ASSERT_EQ(RunToEnd({"xdotool", "version"}, env).ExitCode(), 0) << "xdotool is needed";
  const std::string address = OpenFirstThread();
  ASSERT_FALSE(address.empty());
  const std::string number = address.substr(address.rfind('/') + 1, 6);
  auto box = [&] {
    return Evaluate(view_->wb2(), "document.querySelector('textarea[name=msg]').value");
  };

  view_->wb2().Widget().grab_focus();
  Evaluate(view_->wb2(), "document.querySelector('textarea[name=msg]').focus(); ''");
  const std::string xid =
      std::to_string(gdk_x11_surface_get_xid(view_->get_surface()->gobj()));
  ASSERT_EQ(RunToEnd({"xdotool", "windowfocus", "--sync", xid}, env).ExitCode(), 0);
  // Typed as a reader types, and Ctrl+Q right after the last key.
  ASSERT_EQ(RunToEnd({"xdotool", "key", "--delay", "5", "k", "e", "p", "t", "space", "a", "t",
                      "space", "o", "n", "c", "e", "ctrl+q"},
                     env)
                .ExitCode(),
            0);
  ASSERT_TRUE(WaitUntil([&] { return !view_->is_visible(); }, kLoad));
  EXPECT_EQ(ReadFileBytes(dir_ + "draft/kunedo_" + number + ".txt"), "kept at once");

  OpenWindow();  // as the next start does
  EXPECT_EQ(OpenFirstThread(), address);
  EXPECT_TRUE(WaitUntil([&] { return box() == "kept at once"; }, kLoad)) << box();
}

// A board that does not answer: a click on a thread shows that it is loading, 読込中止 says
// it stopped, and the window never looks idle while it waits.
TEST_F(ThreadReading, AWaitForTheBoardShowsAndAStopSaysSo) {
  view_->chkSaikin().set_active(false);
  wb1_loads_.clear();
  Click("cmdList");
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "wb1.htm")); }, kLoad));
  board_->Control("/control/status?code=hang");
  const std::string room = endpoints_.BoardBaseUrl + view_->form().para0 + "/";
  Evaluate(view_->wb1(), "document.querySelector('a[href^=\"" + room + "0\"]').click(); ''");
  ASSERT_TRUE(WaitUntil([&] { return Text("textURL").starts_with("読み込み中です… " + room); },
                        kLoad))
      << Text("textURL");
  Click("commandStop");
  EXPECT_TRUE(WaitUntil([&] { return Text("textURL") == "読み込みを中止しました"; }, kLoad))
      << Text("textURL");
}

}  // namespace
}  // namespace nobaru::e2e
