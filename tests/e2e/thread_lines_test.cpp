// The list since the last access, which the board answers with a line per comment, shown
// one line per thread over the list file; the switch shows the board's own lines again.
#include <gtest/gtest.h>

#include <string>

#include "board/thread_list.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window_fixture.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

class ThreadLines : public MainWindowFixture {
 protected:
  ThreadLines() : MainWindowFixture("nobaru-lines-") {}

  std::string Js(const std::string& script) { return Evaluate(view_->wb1(), script); }

  // Lists the current room since the last access and waits for the lines (or, with the
  // board's own lines chosen, for the switch).
  void List() {
    view_->chkSaikin().set_active(true);
    wb1_loads_.clear();
    Click("cmdList");
    ASSERT_TRUE(WaitUntil(
        [&] { return Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "wb1.htm")); }, kLoad));
    ASSERT_TRUE(WaitUntil([&] { return Js("!!document.getElementById('nobaru-view-switch')") ==
                                       "true"; },
                          kLoad));
  }
  void Post(const std::string& thread, const std::string& text) {
    board_->Send("POST", endpoints_.BoardBaseUrl + "program/comment.php3",
                 "room_name=tabeno&num=" + thread + "&name=other&msg=" + text);
  }
};

TEST_F(ThreadLines, TheAnswerSinceTheLastAccessShowsOneLinePerThreadAndTheSwitchTheBoardsLines) {
  Click("cmdRoomTabeno");
  // Two threads get new comments, one of them three.
  const std::string room = endpoints_.BoardBaseUrl + "tabeno/";
  const std::string page = Cp932ToUtf8(board_->Send("GET", room));
  const auto thread_at = [&](std::size_t from) {
    const std::size_t at = page.find("tabeno/", page.find("<li><a href=", from)) + 7;
    return std::pair{page.substr(at, 6), at};
  };
  const auto [quiet, quiet_at] = thread_at(0);
  const auto busy = thread_at(quiet_at).first;
  Post(quiet, "one");
  for (const char* text : {"a", "b", "c"}) Post(busy, text);

  List();
  EXPECT_EQ(Text("textURL"), "表示したいスレッドをクリックしてください。");
  // The file is the board's answer as the list command rewrote it, byte for byte.
  const std::string answer = Cp932ToUtf8(board_->Send("GET", view_->form().surl));
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"),
            Utf8ToCp932(board::RewriteThreadList(answer, endpoints_.BoardBaseUrl),
                        Unmappable::NumericReference) +
                "\r\n");

  // One line per thread the board's lines name, newest first as the board's first line
  // says, the busy thread's with its three comments; the board's lines hidden meanwhile.
  const std::string board_lines = "document.querySelectorAll('div.list a[href^=\"" + room + "\"]')";
  const int entries = std::stoi(Js(board_lines + ".length"));
  const int threads =
      std::stoi(Js("new Set(Array.from(" + board_lines + ", (a) => a.href)).size"));
  ASSERT_GT(entries, threads) << "the answer has a line per comment";
  EXPECT_EQ(Js("document.querySelectorAll('#nobaru-lines li').length"), std::to_string(threads));
  EXPECT_EQ(Js("document.querySelector('#nobaru-lines a').href"), Js(board_lines + "[0].href"));
  const std::string busy_line = "Array.from(document.querySelectorAll('#nobaru-lines li')).find("
                                "(li) => li.querySelector('a').getAttribute('href').startsWith('" +
                                room + busy + "_'))";
  const std::string busy_entries =
      Js("Array.from(" + board_lines + ").filter((a) => a.href === " + busy_line +
         ".querySelector('a').href).length");
  EXPECT_GE(std::stoi(busy_entries), 3);
  EXPECT_EQ(Js(busy_line + ".querySelector('.nobaru-figures').textContent.startsWith('新着 " +
               busy_entries + " 件・全 ')"),
            "true");
  EXPECT_EQ(Js(busy_line + ".querySelector('.nobaru-mark').textContent"), "新");
  EXPECT_EQ(Js("getComputedStyle(document.querySelector('div.list')).display"), "none");
  SavePicture(*view_, "list-by-thread");

  // The switch: the board's lines, and ours gone; the next list keeps the choice.
  Js("document.getElementById('nobaru-view-switch').click(); ''");
  EXPECT_EQ(Js("getComputedStyle(document.querySelector('div.list')).display"), "block");
  EXPECT_EQ(Js("getComputedStyle(document.getElementById('nobaru-lines')).display"), "none");
  EXPECT_TRUE(WaitUntil([&] { return !view_->form().ListByThread(); }, 5s));
  SavePicture(*view_, "list-board-lines");
  List();
  EXPECT_EQ(Js("getComputedStyle(document.querySelector('div.list')).display"), "block");
  EXPECT_EQ(Js("document.getElementById('nobaru-view-switch').textContent"),
            "スレッドごとの表示にする");
  Js("document.getElementById('nobaru-view-switch').click(); ''");
  EXPECT_TRUE(WaitUntil([&] { return view_->form().ListByThread(); }, 5s));

  // A line's link opens its thread as the board's would.
  wb1_loads_.clear();
  Js(busy_line + ".querySelector('a').click(); ''");
  EXPECT_TRUE(WaitUntil([&] { return view_->form().bbs_number == busy; }, kLoad));
}

// The room's own page lists each thread once: it shows as the board made it.
TEST_F(ThreadLines, TheRoomsOwnPageKeepsTheBoardsLines) {
  Click("cmdRoomTabeno");
  view_->chkSaikin().set_active(false);
  wb1_loads_.clear();
  Click("cmdList");
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "wb1.htm")); }, kLoad));
  ASSERT_TRUE(WaitUntil([&] { return Js("document.querySelectorAll('a[data-nobaru-state]').length") !=
                                     "0"; },
                        kLoad));
  EXPECT_EQ(Js("document.getElementById('nobaru-list') === null"), "true");
  EXPECT_EQ(Text("textURL"), "表示したいスレッドをクリックしてください。");
}

}  // namespace
}  // namespace nobaru::e2e
