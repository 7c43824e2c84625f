// A first start without "nobaru.ini": the last access is a week back, so the first
// "リスト" lists that week from the board instead of its complaint about a missing date.
#include <glib.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "settings_dialog/form_settei_view.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "tests/support/board_endpoints.h"
#include "tests/support/board_process.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

// "yyyy/mm/dd" of the local date seven days before now, counted on the calendar at noon
// so that no change of summer time can move it.
std::string WeekBack() {
  // WeekBack reads the local calendar now and steps back seven whole days from it.
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // At noon, a day that summer time makes 23 or 25 hours long still leaves mktime on the intended
  // date.
  tm.tm_hour = 12;
  tm.tm_min = tm.tm_sec = 0;
  // The day of the month may go to zero or below; mktime carries it into the month before. For
  // example, the 3rd becomes -4, which in a March after a 28-day February is the 24th of February.
  tm.tm_mday -= 7;
  // -1 lets mktime work out whether summer time is in force on the earlier date, rather than
  // keeping today's flag.
  tm.tm_isdst = -1;
  const std::time_t back = std::mktime(&tm);
  // The normalised time is broken down again, so the fields strftime reads are the corrected ones.
  localtime_r(&back, &tm);
  // Ten characters of "yyyy/mm/dd" plus the terminating NUL fit in 16.
  char text[16];
  std::strftime(text, sizeof text, "%Y/%m/%d", &tm);
  return text;
}

TEST(FirstStart, TheListAsksTheBoardForTheWeekBeforeToday) {
  testing::BoardProcess board;
  // g_dir_make_tmp replaces XXXXXX to make a new folder and returns null on failure. The copy into
  // dir comes before g_free releases the name.
  gchar* made = g_dir_make_tmp("nobaru-first-XXXXXX", nullptr);
  ASSERT_NE(made, nullptr);
  const std::string dir = std::string(made) + "/";
  g_free(made);
  const auto endpoints = nobaru::testing::BoardEndpoints(board);
  platform::gtk::DesktopServices services{platform::ProgramGate()};
  // Taken before the window starts, so the check below can accept either day if midnight passes
  // during start-up.
  const std::string week_back_before = WeekBack();
  auto view = std::make_unique<main_window::FormMainView>(
      endpoints, main_window::FolderChoice{dir, "", "", ""}, services);
  std::vector<std::string> loads;
  // Every page that wb1 finishes loading is recorded, so a first entry marks the start-up page as
  // done.
  view->wb1().NavigateComplete2.connect([&](const std::string& url) { loads.push_back(url); });
  view->present();
  ASSERT_TRUE(WaitUntil([&] { return !loads.empty(); }, 20s));

  const std::string box = view->entry("textLast_Access").get_text();
  EXPECT_TRUE(box == week_back_before || box == WeekBack()) << box;  // midnight may pass
  // A length of 10 keeps the substr calls below in range: the year at 0, the month at 5 and the
  // day at 8.
  ASSERT_EQ(box.size(), 10u) << box;

  // Clearing what the board has logged leaves only the requests made by the List click.
  board.Control("/control/requests?clear=1");
  // The list is written to wb1.htm and shown as a file URI. Waiting for that exact URI as the last
  // load separates it from other pages.
  gchar* uri = g_filename_to_uri((dir + "wb1.htm").c_str(), nullptr, nullptr);
  const std::string list_uri = uri;
  g_free(uri);
  loads.clear();
  g_signal_emit_by_name(view->button("cmdList").gobj(), "clicked");
  ASSERT_TRUE(WaitUntil([&] { return !loads.empty() && loads.back() == list_uri; }, 20s))
      << board.Requests();
  const std::string requests = board.Requests();
  // The search must send the box's year, month and day as by, bm and bd.
  EXPECT_NE(requests.find("GET /program/search_exec.php3?room_name=kunedo&room_name_kunedo=ON"
                          "&all_text=&kwd=&method=AND&days=3&date2=1&by=" +
                          box.substr(0, 4) + "&bm=" + box.substr(5, 2) + "&bd=" + box.substr(8, 2) +
                          "&ay="),
            std::string::npos)
      << requests;
  // The page is stored in CP932, so it is converted before the Japanese texts are looked for.
  const std::string list = Cp932ToUtf8(ReadFileBytes(dir + "wb1.htm"));
  EXPECT_EQ(list.find("正しくありません"), std::string::npos) << list;  // no date complaint
  EXPECT_NE(list.find(box.substr(0, 4) + "/" + box.substr(5, 2) + "/" + box.substr(8, 2)),
            std::string::npos)
      << list;  // the range the board searched

  view.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// The help page's first step: 設定 first. Saving the identity before any nobaru.ini exists
// must not leave the main window's search without its date.
TEST(FirstStart, TheFirstSettingsSaveKeepsTheListDated) {
  testing::BoardProcess board;
  gchar* made = g_dir_make_tmp("nobaru-first-XXXXXX", nullptr);
  ASSERT_NE(made, nullptr);
  const std::string dir = std::string(made) + "/";
  g_free(made);
  {
    app::Application program(BoardEndpoints(board), main_window::FolderChoice{dir, "", "", ""});
    program.Start();
    ASSERT_NE(program.MainWindow(), nullptr);
    main_window::FormMainView& main = *program.MainWindow();
    // The date box is read only once the program's start-up work has stopped holding the gate.
    ASSERT_TRUE(WaitUntil([&] { return !platform::ProgramGate().Busy(); }, kLoad));
    const std::string box = main.entry("textLast_Access").get_text();
    ASSERT_EQ(box.size(), 10u) << box;

    g_signal_emit_by_name(main.button("cmdOpenSettei").gobj(), "clicked");
    ASSERT_TRUE(WaitUntil([&] { return program.SetteiWindow() != nullptr; }, kLoad));
    // A reference dynamic_cast throws if the dialog is of another type, which fails the test.
    auto& settei = dynamic_cast<settings_dialog::FormSetteiView&>(*program.SetteiWindow());
    settei.entry("txtName").set_text("はじめまして");
    g_signal_emit_by_name(settei.button("cmdSetteiClose").gobj(), "clicked");
    ASSERT_TRUE(WaitUntil([&] { return !settei.get_visible(); }, kLoad));
    // The dialog is hidden by now, so the save has written nobaru.ini.
    const auto lines = ReadTextLines(dir + "nobaru.ini");
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "はじめまして");
    EXPECT_EQ(lines[4], box) << "the date the main window shows";
    // The main window's form takes the new handle only after the save reaches it, so the date is
    // checked after that.
    ASSERT_TRUE(WaitUntil([&] { return main.form().handle == "はじめまして"; }, kLoad));
    EXPECT_EQ(LastAccessText(main.form().last_access), box);

    board.Control("/control/requests?clear=1");
    g_signal_emit_by_name(main.button("cmdList").gobj(), "clicked");
    ASSERT_TRUE(WaitUntil(
        [&] { return board.Requests().find("search_exec.php3") != std::string::npos; }, kLoad));
    EXPECT_NE(board.Requests().find("&by=" + box.substr(0, 4) + "&bm=" + box.substr(5, 2) +
                                    "&bd=" + box.substr(8, 2) + "&ay="),
              std::string::npos)
        << board.Requests();
    // Every window is closed and the program leaves scope before its folder is removed.
    program.CloseAll();
    EXPECT_TRUE(WaitUntil([&] { return program.Windows().empty(); }, kLoad));
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace nobaru::e2e
