// Everything read stays readable, in the real program against nobaru-board: a thread read
// earlier opens from its saved copy at its first unread comment once the board is stopped,
// with the bar and no comment form; the log search finds its comments by a two-character
// word and by a phrase, and Enter opens the thread at the comment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/application.h"
#include "core/cp932.h"
#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "window_shot.h"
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

TEST(SavedPages, AThreadReadEarlierOpensFromItsCopyWhenTheBoardIsDownAndTheLogSearchFindsIt) {
  auto board = std::make_unique<BoardProcess>();
  gchar* made = g_dir_make_tmp("nobaru-saved-XXXXXX", nullptr);
  const std::string dir = std::string(made) + "/";
  g_free(made);

  const std::string answer = Cp932ToUtf8(board->Send(
      "POST", board->BoardUrl() + "program/new_sl.php3",
      "room_name=pelo&title=" + Percent("バスの時刻") + "&name=" + Percent("私") + "&msg=" +
          Percent("はじめます")));
  const std::size_t at = answer.find("スレッド番号 ");
  ASSERT_NE(at, std::string::npos) << answer;
  const std::string number = answer.substr(at + std::string("スレッド番号 ").size(), 6);
  const char* const kMessages[] = {"", "こんにちは", "駅前の工事はいつまで", "そうですね",
                                   "北口のバス停の屋根が新しくなった", "よかった"};
  for (int n = 2; n <= 6; ++n)
    board->Send("POST", board->BoardUrl() + "program/comment.php3",
                "room_name=pelo&num=" + number + "&name=" + Percent("通りすがり" + std::to_string(n)) +
                    "&msg=" + Percent(kMessages[n - 1]));
  const board::ThreadKey key{"pelo", number};
  // The list said 4 when the reader opened it: 5 and 6 are unread.
  const std::string thread4 = board->BoardUrl() + "pelo/" + number + "_4.html";
  const std::string thread6 = board->BoardUrl() + "pelo/" + number + "_6.html";
  {
    app::Application program(testing::BoardEndpoints(*board),
                             main_window::FolderChoice{dir, "", "", ""});
    program.Start();
    ASSERT_NE(program.MainWindow(), nullptr);
    main_window::FormMainView& main = *program.MainWindow();
    ASSERT_TRUE(WaitUntil([&] { return !platform::ProgramGate().Busy(); }, 10s));
    main_window::FormMain& form = main.form();
    ASSERT_NE(form.Archive(), nullptr);
    main.timUpdate().SetEnabled(false);

    main.wb1().Navigate(thread4);
    ASSERT_TRUE(WaitUntil(
        [&] {
          const auto r = form.Threads()->Find(key);
          return r && r->read_count == 4 && form.Archive()->Find(key).has_value();
        },
        kLoad));
    // Its comments go into the index a moment later, on the saving thread.
    store::CommentQuery probe;
    probe.text = "屋根";
    bool indexed = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
          form.Archive()->Search(probe, [&](const store::SearchAnswer& a) {
            indexed = !a.hits.empty();
          });
          return indexed;
        },
        kLoad));
    const std::string log_before = [&] {
      std::ifstream in(dir + "log/pelo.log", std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();

    // The board goes away; the thread with its newer count is asked for.
    board->Stop();
    board.reset();
    main.wb1().Navigate(thread6);
    ASSERT_TRUE(WaitUntil([&] { return form.ShowingSavedCopy(); }, kLoad))
        << main.entry("textURL").get_text();
    EXPECT_TRUE(main.saved_bar().get_visible());
    const std::string bar = main.saved_bar_label().get_text();
    EXPECT_TRUE(bar.starts_with("ボードに接続できないため、20")) << bar;
    EXPECT_TRUE(bar.ends_with(" に保存したページを表示しています")) << bar;
    EXPECT_TRUE(main.button("cmdRetrySaved").get_visible());
    // At its first unread: the reader layer counted 5 and 6 as new.
    ASSERT_TRUE(WaitUntil(
        [&] { return main.entry("textURL").get_text().raw().starts_with("新着 2 件"); }, kLoad))
        << main.entry("textURL").get_text();
    EXPECT_EQ(main.entry("txtLastCommentNo").get_text(), "4");
    // The status is too long for its line; the bar that shows it whole leaves the saved
    // copy's button uncovered.
    const auto retry_on_top = [&] {
      Gtk::Button& retry = main.button("cmdRetrySaved");
      graphene_rect_t r;
      if (!gtk_widget_compute_bounds(GTK_WIDGET(retry.gobj()), GTK_WIDGET(main.gobj()), &r))
        return false;
      GtkWidget* hit = gtk_widget_pick(GTK_WIDGET(main.gobj()), r.origin.x + r.size.width / 2,
                                       r.origin.y + r.size.height / 2, GTK_PICK_DEFAULT);
      return hit && (hit == GTK_WIDGET(retry.gobj()) ||
                     gtk_widget_is_ancestor(hit, GTK_WIDGET(retry.gobj())));
    };
    EXPECT_TRUE(WaitUntil(retry_on_top, std::chrono::seconds(2)));
    // The status is said as the decisions leave for the page; the page applies them after.
    const char* const kFifthOnTop =
        "(() => { const m = document.querySelector('[data-nobaru-no=\"5\"]');"
        " return m ? String(Math.round(m.getBoundingClientRect().top) < 80) : 'none'; })()";
    EXPECT_TRUE(WaitUntil([&] { return Evaluate(main.wb1(), kFifthOnTop) == "true"; }, kLoad))
        << Evaluate(main.wb1(), kFifthOnTop);
    // The lower pane says posting waits; nothing went into the read log.
    ASSERT_TRUE(WaitUntil(
        [&] {
          return Evaluate(main.wb2(), "document.body ? document.body.innerText : ''")
                     .find("ボードに接続できるようになってから") != std::string::npos;
        },
        kLoad));
    {
      std::ifstream in(dir + "log/pelo.log", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), log_before);
    }
    Shot(main, "saved-copy");

    // The log search: a two-character word, then a phrase.
    main.activate_action("win.log-search");
    ASSERT_NE(main.log_search_window(), nullptr);
    main_window::LogSearchWindowView& search = *main.log_search_window();
    int answers = search.answers();
    search.query().set_text("屋根");
    ASSERT_TRUE(WaitUntil([&] { return search.answers() > answers && !search.hits().empty(); },
                          kLoad))
        << search.status().get_text();
    EXPECT_EQ(search.hits()[0].no, 5);
    EXPECT_EQ(search.hits()[0].name, "通りすがり5");
    EXPECT_TRUE(search.hits()[0].title.starts_with("バスの時刻")) << search.hits()[0].title;
    Shot(search, "log-search-two-characters");
    answers = search.answers();
    search.query().set_text("\"駅前の工事\"");
    ASSERT_TRUE(WaitUntil(
        [&] {
          return search.answers() > answers && search.hits().size() == 1 &&
                 search.hits()[0].no == 3;
        },
        kLoad))
        << search.status().get_text();
    Shot(search, "log-search-phrase");

    // Enter on the hit: the thread at comment 3, from its copy while the board is away.
    main.wb1().Navigate("about:blank");
    ASSERT_TRUE(WaitUntil([&] { return !form.ShowingSavedCopy(); }, kLoad));
    search.results().get_row_at_index(0)->activate();
    ASSERT_TRUE(WaitUntil([&] { return form.ShowingSavedCopy(); }, kLoad));

    program.CloseAll();
    EXPECT_TRUE(WaitUntil([&] { return program.Windows().empty(); }, kLoad));
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace nobaru::e2e
