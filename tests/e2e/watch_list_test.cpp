// Watched threads in the real program against nobaru-board: Ctrl+D on a thread, a reply
// and a plain post made on the board, the watch list's exact counts, the desktop notice
// for the reply, and the thread opened from the list and from the notice.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/application.h"
#include "core/cp932.h"
#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "window_shot.h"
#include "notice_server.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "tests/support/board_process.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using nobaru::testing::BoardProcess;
using platform::gtk::WaitUntil;

std::string Percent(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Utf8ToCp932(utf8)) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void Post(const BoardProcess& board, const std::string& number, const std::string& msg) {
  board.Send("POST", board.BoardUrl() + "program/comment.php3",
             "room_name=pelo&num=" + number + "&name=" + Percent("通りすがり") + "&msg=" +
                 Percent(msg));
}

TEST(WatchList, ANewCommentShowsAsItsExactCountAndAReplyAsANoticeThatOpensTheThread) {
  NoticeServer server;
  ASSERT_EQ(server.Problem(), "");
  BoardProcess board;
  gchar* made = g_dir_make_tmp("nobaru-watch-XXXXXX", nullptr);
  const std::string dir = std::string(made) + "/";
  g_free(made);

  const std::string answer = Cp932ToUtf8(board.Send(
      "POST", board.BoardUrl() + "program/new_sl.php3",
      "room_name=pelo&title=" + Percent("見張りのテスト") + "&name=" + Percent("私") + "&msg=" +
          Percent("はじめます")));
  const std::size_t at = answer.find("スレッド番号 ");
  ASSERT_NE(at, std::string::npos) << answer;
  const std::string number = answer.substr(at + std::string("スレッド番号 ").size(), 6);
  for (int n = 2; n <= 5; ++n) Post(board, number, "その" + std::to_string(n));
  const board::ThreadKey key{"pelo", number};
  const std::string thread5 = board.BoardUrl() + "pelo/" + number + "_5.html";
  const std::string thread7 = board.BoardUrl() + "pelo/" + number + "_7.html";
  {
    app::Application program(testing::BoardEndpoints(board),
                             main_window::FolderChoice{dir, "", "", ""});
    program.Start();
    ASSERT_NE(program.MainWindow(), nullptr);
    main_window::FormMainView& main = *program.MainWindow();
    ASSERT_TRUE(WaitUntil([&] { return !platform::ProgramGate().Busy(); }, 10s));
    main_window::FormMain& form = main.form();
    ASSERT_NE(form.Threads(), nullptr);
    // Checks every two seconds instead of every minute; the lamps stay out of it.
    main.SetTimerIntervalsForTest(2000);
    main.timUpdate().SetEnabled(false);

    // The thread, read to its end, then Ctrl+D: the sign says it is watched.
    main.wb1().Navigate(thread5);
    ASSERT_TRUE(WaitUntil(
        [&] {
          const auto r = form.Threads()->Find(key);
          return r && r->read_count == 5;
        },
        kLoad));
    EXPECT_EQ(main.button("cmdWatch").get_label(), "☆ お気に入りに追加");
    main.activate_action("win.watch");
    ASSERT_TRUE(WaitUntil([&] { return form.IsWatched(thread5); }, kLoad));
    EXPECT_EQ(main.button("cmdWatch").get_label(), "★ お気に入り（外す）");
    // Comment 5 is the reader's own.
    ASSERT_TRUE(form.Threads()->AddOwnComment(key, 5));

    // Someone answers it, someone else posts: +2, one of them a reply.
    Post(board, number, ">>5 お返事です");
    Post(board, number, "関係のない話");
    main.activate_action("win.watch-list");
    ASSERT_NE(main.watch_list_window(), nullptr);
    main_window::WatchListWindowView& list = *main.watch_list_window();
    ASSERT_TRUE(WaitUntil(
        [&] {
          return !list.rows().empty() && list.rows()[0].news == "+2" &&
                 list.rows()[0].replies == "返信 1";
        },
        kLoad));
    EXPECT_EQ(list.rows()[0].title, "見張りのテスト");
    EXPECT_EQ(list.rows()[0].room, "pelo熱");
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (const auto& n : server.notices)
            if (n.summary == "pelo: 『見張りのテスト』に返信 1 件") return true;
          return false;
        },
        kLoad));
    Shot(list, "watch-list");
    Shot(main, "main-with-list");

    // Enter on the row: the thread with its new count, opened at its first unread.
    list.list().get_row_at_index(0)->activate();
    ASSERT_TRUE(WaitUntil([&] { return main.wb1().LocationURL() == thread7; }, kLoad));
    ASSERT_TRUE(WaitUntil(
        [&] { return main.entry("textURL").get_text().find("新着 2 件") == 0; }, kLoad))
        << main.entry("textURL").get_text();
    ASSERT_TRUE(WaitUntil(
        [&] { return !list.rows().empty() && list.rows()[0].news.empty(); }, kLoad));
    Shot(main, "thread-from-list");

    // The notice's click: the same thread, opened at the reply.
    guint32 id = 0;
    for (const auto& n : server.notices)
      if (n.summary.starts_with("pelo: ")) id = n.id;
    main.wb1().Navigate(board.BoardUrl() + "pelo/");
    ASSERT_TRUE(WaitUntil([&] { return main.wb1().LocationURL() != thread7; }, kLoad));
    server.ClickDefault(id);
    ASSERT_TRUE(WaitUntil([&] { return main.wb1().LocationURL() == thread7; }, kLoad));
    Shot(main, "thread-from-notice");

    program.CloseAll();
    EXPECT_TRUE(WaitUntil([&] { return program.Windows().empty(); }, kLoad));
  }
  // The board was asked for pelo's list (conditionally after the first time), and for
  // the thread once it had grown and held the reader's comment.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace nobaru::e2e
