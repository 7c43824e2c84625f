// The real main window against nobaru-board: start-up, room choice, the thread list,
// navigation, a failing or hanging board, and the closing write.
#include <glib.h>
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "platform/gtk/twips.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

class MainWindow : public MainWindowFixture {
 protected:
  MainWindow() : MainWindowFixture("nobaru-main-") {}

  bool Loaded(const std::string& url) const {
    return !wb1_loads_.empty() && wb1_loads_.back() == url && view_->wb1().LocationURL() == url;
  }
  std::string ListUri() const { return FileUri(dir_ + "wb1.htm"); }
  std::string ListFile() const { return Cp932ToUtf8(ReadFileBytes(dir_ + "wb1.htm")); }

  // Lists the current room and waits until the main pane shows the local list.
  void ListAndWait() {
    wb1_loads_.clear();
    Click("cmdList");
    ASSERT_TRUE(WaitUntil([&] { return Loaded(ListUri()); }, kLoad)) << board_->Requests();
  }
};

TEST_F(MainWindow, StartUpOpensTheHelpAndMakesKunedoCurrent) {
  EXPECT_EQ(view_->get_title(), "のばる  Ver.3.1");
  // The help's first page arrives in the main pane before any thread was seen: the second
  // pane moves on to the home site's start page.
  EXPECT_TRUE(WaitUntil(
      [&] { return view_->wb2().LocationURL() == endpoints_.HomeSiteBaseUrl + "index2.htm"; },
      kLoad));
  EXPECT_FALSE(Text("textIP").empty());
  EXPECT_EQ(view_->form().para0, "kunedo");
  EXPECT_EQ(view_->form().update, 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "log"));
  EXPECT_TRUE(view_->chkSaikin().get_active());
}

TEST_F(MainWindow, ListsARoomAndOpensAThreadFromTheList) {
  Click("cmdRoomTabeno");
  EXPECT_EQ(view_->form().para2, endpoints_.BoardBaseUrl + "tabeno/");
  board_->Control("/control/requests?clear=1");

  ListAndWait();  // since the last access
  const std::string requests = board_->Requests();
  EXPECT_NE(requests.find("GET /program/search_exec.php3?room_name=tabeno&room_name_tabeno=ON"
                          "&all_text=&kwd=&method=AND&days=3&date2=1&by="),
            std::string::npos)
      << requests;
  EXPECT_EQ(Text("textURL"), "表示したいスレッドをクリックしてください。");
  EXPECT_EQ(view_->form().status, "") << "the list's arrival has been handled";

  view_->chkSaikin().set_active(false);  // the room's own page
  board_->Control("/control/requests?clear=1");
  ListAndWait();
  EXPECT_NE(board_->Requests().find("GET /tabeno/"), std::string::npos) << board_->Requests();
  const std::string list = ListFile();
  EXPECT_EQ(list.rfind("<html>", 0), 0u);
  EXPECT_NE(list.find("href=\"" + endpoints_.BoardBaseUrl + "tabeno/"), std::string::npos) << list;
  EXPECT_EQ(list.find("../"), std::string::npos);
  EXPECT_EQ(list.find("<small>"), std::string::npos);
  EXPECT_EQ(list.find("target="), std::string::npos);

  // A click on the first thread opens it in the main pane itself. Made once the list has
  // come to rest: a script's click on a page still loading replaces that page in the
  // history, and 戻る would then skip the list.
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, ListUri()); }, kLoad));
  wb1_loads_.clear();
  auto* web_view = WEBKIT_WEB_VIEW(view_->wb1().Widget().gobj());
  webkit_web_view_evaluate_javascript(web_view,
                                      "document.querySelector('a[href*=\"/tabeno/\"]').click()", -1,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(WaitUntil(
      [&] {
        return !wb1_loads_.empty() &&
               wb1_loads_.back().rfind(endpoints_.BoardBaseUrl + "tabeno/", 0) == 0;
      },
      kLoad));

  // Back returns to the list.
  wb1_loads_.clear();
  Click("commandBack");
  EXPECT_TRUE(WaitUntil([&] { return Loaded(ListUri()); }, kLoad))
      << "shown: " << view_->wb1().LocationURL() << ", reported: "
      << (wb1_loads_.empty() ? std::string("nothing") : wb1_loads_.back()) << ", status line: "
      << Text("textURL");
  SavePicture(*view_, "back-to-the-list");
}

TEST_F(MainWindow, AFailingOrHangingBoardKeepsThePreviousListAndSaysWhy) {
  view_->chkSaikin().set_active(false);
  ListAndWait();
  const std::string before = ReadFileBytes(dir_ + "wb1.htm");
  const std::string kept = "（前回のリストを表示しています）";

  board_->Control("/control/status?code=500");
  ListAndWait();
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"), before);
  EXPECT_EQ(Text("textURL"), "掲示板がエラー 500 を返しました" + kept);

  board_->Control("/control/status?code=hang");
  services_.fetch.SetDeadline(1500ms);
  ListAndWait();
  services_.fetch.SetDeadline(20s);
  EXPECT_EQ(Text("textURL"), "掲示板から応答がありません" + kept);

  // A page past the size limit (made small here) never reaches the list file.
  board_->Control("/control/status?code=ok");
  services_.fetch.SetSizeLimit(1000);
  ListAndWait();
  services_.fetch.SetSizeLimit(platform::kFetchSizeLimit);
  EXPECT_EQ(Text("textURL"), "リストのページが大きすぎます（16MB超）" + kept);
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"), before);

  // A board that never answers: the window keeps running while the list waits, shows it
  // is busy, and 読込中止 ends the wait. A click runs its handler at once, so it is made
  // from the loop.
  board_->Control("/control/status?code=hang");
  wb1_loads_.clear();
  int ticks = 0, ticks_at_stop = 0;
  bool busy_at_stop = false;
  std::string cursor_at_stop;
  auto ticker = Glib::signal_timeout().connect([&] { return ++ticks, true; }, 50);
  Glib::signal_idle().connect_once([&] { Click("cmdList"); });
  Glib::signal_timeout().connect_once(
      [&] {
        busy_at_stop = platform::ProgramGate().Busy();
        ticks_at_stop = ticks;
        if (auto cursor = view_->get_cursor()) cursor_at_stop = cursor->get_name();
        Click("commandStop");
      },
      1500);
  EXPECT_TRUE(WaitUntil([&] { return Loaded(ListUri()); }, kLoad));
  ticker.disconnect();
  EXPECT_TRUE(busy_at_stop) << "the list was still waiting for the board";
  EXPECT_EQ(cursor_at_stop, "progress");
  EXPECT_FALSE(view_->get_cursor()) << "the cursor is itself again";
  // A blocked loop could not tick at all; how often a running one ticks depends on the
  // machine's load.
  EXPECT_GT(ticks_at_stop, 2) << "the main loop kept running during the fetch";
  EXPECT_FALSE(platform::ProgramGate().Busy());
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"), before);
  EXPECT_EQ(Text("textURL"), "リストの読込を中止しました" + kept);
  board_->Control("/control/status?code=ok");
}

// A suite of its own: it stops its board (and starts another for the tidying up).
class BoardStopped : public MainWindow {};

TEST_F(BoardStopped, TheListSaysSoAndKeepsThePreviousOne) {
  view_->chkSaikin().set_active(false);
  ListAndWait();
  const std::string before = ReadFileBytes(dir_ + "wb1.htm");
  board_->Stop();
  wb1_loads_.clear();
  Click("cmdList");
  ASSERT_TRUE(WaitUntil([&] { return Loaded(ListUri()); }, kLoad))
      << "reported: " << ::testing::PrintToString(wb1_loads_)
      << ", in view: " << view_->wb1().LocationURL();
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"), before);
  EXPECT_EQ(Text("textURL"), "掲示板に接続できません（前回のリストを表示しています）");
  board_ = std::make_unique<nobaru::testing::BoardProcess>();  // for the fixture's tidying up
}

TEST_F(MainWindow, ClosingWritesTheSettingsWithTheTimeOfClosing) {
  view_->close();
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir_ + "nobaru.ini"); }, kLoad));
  const auto lines = ReadTextLines(dir_ + "nobaru.ini");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "変更してください");
  const DateTime now = LocalNow();
  EXPECT_EQ(lines[4].substr(0, 10), ClockText(now).substr(0, 10));
  EXPECT_TRUE(WaitUntil([&] { return !view_->is_visible(); }, kLoad));
}

// Where a widget is, in pixels, relative to the window's top left corner.
std::pair<int, int> Position(Gtk::Widget& widget, Gtk::Widget& window) {
  graphene_rect_t r;
  if (!gtk_widget_compute_bounds(widget.gobj(), window.gobj(), &r)) return {-1, -1};
  return {static_cast<int>(r.origin.x + 0.5f), static_cast<int>(r.origin.y + 0.5f)};
}

// The boxes and captions on the blue strip are drawn inside it, whatever their text needs.
TEST_F(MainWindow, TheStripsBoxesAreDrawnInsideTheStrip) {
  const double top = platform::gtk::TwipsToPixels(main_window::kStripRect.top);
  const double bottom = platform::gtk::TwipsToPixels(main_window::kStripRect.top +
                                                     main_window::kStripRect.height);
  std::vector<Gtk::Widget*> widgets{&view_->label("Label1"), &view_->label("Label22")};
  for (const char* name : {"textURL", "textMSGNo", "txtAllComment", "txtLastCommentNo"})
    widgets.push_back(&view_->entry(name));
  for (Gtk::Widget* w : widgets) {
    graphene_rect_t r;
    ASSERT_TRUE(gtk_widget_compute_bounds(w->gobj(), GTK_WIDGET(view_->gobj()), &r));
    EXPECT_GE(r.origin.y, top - 0.5) << w->get_name();
    EXPECT_LE(r.origin.y + r.size.height, bottom + 0.5) << w->get_name();
  }
}

TEST_F(MainWindow, ALargerWindowGrowsThePanesAndKeepsTheRestAtTheEdges) {
  const auto end_before = Position(view_->button("commandEnd"), *view_);
  const auto copy_before = Position(view_->button("cmdCopyUrl"), *view_);
  const int pane_width = view_->wb1().Widget().get_width();
  const int dx = 200, dy = 150;
  view_->set_default_size(view_->get_width() + dx, view_->get_height() + dy);
  ASSERT_TRUE(WaitUntil(
      [&] { return Position(view_->button("commandEnd"), *view_).first == end_before.first + dx; },
      kLoad))
      << "終了 did not follow the right edge";
  EXPECT_EQ(Position(view_->button("commandEnd"), *view_).second, end_before.second);
  const auto copy_after = Position(view_->button("cmdCopyUrl"), *view_);
  EXPECT_EQ(copy_after.first, copy_before.first);
  EXPECT_GT(copy_after.second, copy_before.second) << "the strip moves down with the upper pane";
  EXPECT_TRUE(
      WaitUntil([&] { return view_->wb1().Widget().get_width() == pane_width + dx; }, kLoad));

  // The size is kept for the next start, apart from the settings file.
  view_->close();
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir_ + "window.ini"); }, kLoad));
  EXPECT_EQ(ReadTextLines(dir_ + "nobaru.ini").size(), 11u);
}

// A list past the fetch's 16 MiB cap, and one the pane cannot show in time (200,000
// links): each is said on the status line, and neither leaves the old list passing for it.
TEST_F(MainWindow, AListTooBigToFetchOrToShowIsSaid) {
  view_->chkSaikin().set_active(false);
  ListAndWait();
  const std::string before = ReadFileBytes(dir_ + "wb1.htm");
  const std::string link =  // <li><a href="../kunedo/000001_1.html">x</a></li>
      "%3Cli%3E%3Ca%20href%3D%22..%2Fkunedo%2F000001_1.html%22%3Ex%3C%2Fa%3E%3C%2Fli%3E";
  const auto at_rest = [&] {
    return WaitUntil(
        [&] { return !view_->wb1().IsLoading() && !view_->wb2().IsLoading(); }, kLoad);
  };

  board_->Control("/control/list-extra?repeat=400000&html=" + link);  // 17 MB
  ListAndWait();
  ASSERT_TRUE(at_rest());
  WaitUntil([] { return false; }, 1s);  // what the panes' reports still bring
  EXPECT_EQ(Text("textURL"), "リストのページが大きすぎます（16MB超）（前回のリストを表示しています）");
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"), before);

  board_->Control("/control/list-extra?repeat=200000&html=" + link);  // 9 MB
  view_->wb1().SetLoadDeadline(5s);
  wb1_loads_.clear();
  Click("cmdList");
  const std::string given_up =
      "リストを表示できませんでした（ページが大きすぎて、時間内に表示できませんでした。）";
  EXPECT_TRUE(WaitUntil([&] { return Text("textURL") == given_up; }, 60s)) << Text("textURL");
  ASSERT_TRUE(WaitUntil([&] { return Loaded(ListUri()); }, kLoad));
  EXPECT_NE(Evaluate(view_->wb1(), "document.body.innerText").find("時間内に表示できませんでした"),
            std::string::npos);
  EXPECT_GT(ReadFileBytes(dir_ + "wb1.htm").size(), before.size() + 8000000);
  ASSERT_TRUE(at_rest());
  EXPECT_EQ(Text("textURL"), given_up);

  // A list of the usual size shows again.
  view_->wb1().SetLoadDeadline(20s);
  board_->Control("/control/list-extra?html=");
  ListAndWait();
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"), before);
  EXPECT_TRUE(WaitUntil(
      [&] { return Evaluate(view_->wb1(), "document.querySelectorAll('[data-nobaru-state]').length") != "0"; },
      kLoad));
}

// On a 1024×600 screen (983×560 pixels for the window) every control is drawn whole inside
// the window and no text of the window is smaller than the legible size.
TEST_F(MainWindow, OnANetbookScreenEveryControlIsWholeAndItsTextLegible) {
  view_->set_default_size(983, 560);
  ASSERT_TRUE(WaitUntil([&] { return view_->get_width() == 983 && view_->get_height() == 560; },
                        kLoad));
  WaitUntil([] { return false; }, 500ms);  // the layout follows the size on the next frame
  const auto font_px = [](Gtk::Widget& w) {
    const Pango::FontDescription font = w.get_pango_context()->get_font_description();
    const double size = static_cast<double>(font.get_size()) / PANGO_SCALE;
    return font.get_size_is_absolute() ? size : size * 96.0 / 72.0;
  };
  int texts = 0;
  std::vector<std::pair<Gtk::Widget*, graphene_rect_t>> controls;
  const std::function<void(Gtk::Widget&)> check = [&](Gtk::Widget& w) {
    if (!w.get_visible()) return;
    const bool panes = &w == &view_->wb1().Widget() || &w == &view_->wb2().Widget();
    if (panes) return;
    if (dynamic_cast<Gtk::Label*>(&w) || dynamic_cast<Gtk::Entry*>(&w)) {
      ++texts;
      EXPECT_GE(font_px(w), main_window::kLegibleTextPx) << w.get_name() << " "
                                                         << G_OBJECT_TYPE_NAME(w.gobj());
    }
    if (dynamic_cast<Gtk::Button*>(&w) || dynamic_cast<Gtk::Entry*>(&w) ||
        dynamic_cast<Gtk::CheckButton*>(&w)) {
      graphene_rect_t r;
      ASSERT_TRUE(gtk_widget_compute_bounds(w.gobj(), GTK_WIDGET(view_->gobj()), &r));
      EXPECT_GE(r.origin.y, -0.5) << w.get_name();
      EXPECT_LE(r.origin.y + r.size.height, 560.5) << w.get_name() << " is cut off below";
      EXPECT_LE(r.origin.x + r.size.width, 983.5) << w.get_name() << " is cut off on the right";
      if (w.get_parent() && !dynamic_cast<Gtk::Entry*>(w.get_parent())) controls.push_back({&w, r});
    }
    for (Gtk::Widget* c = w.get_first_child(); c; c = c->get_next_sibling()) check(*c);
  };
  check(*view_);
  EXPECT_GT(texts, 30);
  // No box or button is drawn over another (neighbours of the design may share a pixel).
  for (std::size_t i = 0; i < controls.size(); ++i)
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      graphene_rect_t meet;
      if (graphene_rect_intersection(&controls[i].second, &controls[j].second, &meet))
        EXPECT_LE(std::min(meet.size.width, meet.size.height), 1.0)
            << controls[i].first->get_name() << " and " << controls[j].first->get_name();
    }
  EXPECT_GE(view_->wb1().Widget().get_height(),
            platform::gtk::TwipsToPixels(main_window::kMinUpperPaneTwips) - 1);
  EXPECT_GE(view_->wb2().Widget().get_height(),
            platform::gtk::TwipsToPixels(main_window::kMinLowerPaneTwips) - 1);
  SavePicture(*view_, "window-983x560");
}

// The widget of that name under `root`, or null.
Gtk::Widget* Find(Gtk::Widget& root, std::string_view name) {
  if (root.get_name().raw() == name) return &root;
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
    if (Gtk::Widget* found = Find(*child, name)) return found;
  return nullptr;
}

// Every text the program writes on the status line, from its sources: said on the status
// line when it fits there, else whole in the bar over the main pane as well, at the
// window's smallest size.
std::vector<std::string> StatusTexts() {
  std::vector<std::string> texts;
  for (const char* folder : {"/src/main_window", "/src/reader"})
    for (const auto& file : std::filesystem::directory_iterator(NOBARU_SOURCE_DIR + std::string(folder))) {
      if (file.path().extension() != ".cpp") continue;
      const std::string code = ReadFileBytes(file.path().string());
      // Literals in Japanese: a byte past ASCII between two quotes on one line.
      static const std::regex literal(R"re("((?:[^"\\\n]|\\.)*[\x80-\xff](?:[^"\\\n]|\\.)*)")re");
      for (auto it = std::sregex_iterator(code.begin(), code.end(), literal);
           it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1].str());
    }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

TEST_F(MainWindow, EveryStatusTextIsReadableWholeAtTheSmallestSize) {
  const main_window::TwipSize smallest = main_window::SmallestLayout();
  const int width = platform::gtk::TwipsToPixels(smallest.width);
  const int height = platform::gtk::TwipsToPixels(smallest.height);
  view_->set_default_size(width, height);
  ASSERT_TRUE(WaitUntil([&] { return view_->get_width() == width && view_->get_height() == height; }, kLoad));
  const std::vector<std::string> texts = StatusTexts();
  const std::string cut_before =
      "投稿できませんでした。書いたコメントは残してあります（コメント欄を開き直すと戻ります）";
  ASSERT_NE(std::find(texts.begin(), texts.end(), cut_before), texts.end()) << texts.size();
  Gtk::Entry& status = view_->entry("textURL");
  Gtk::Widget* bar = Find(*view_, "messageBar");
  ASSERT_NE(bar, nullptr);
  auto* bar_text = dynamic_cast<Gtk::Label*>(Find(*bar, "messageBarText"));
  ASSERT_NE(bar_text, nullptr);
  int in_bar = 0;
  for (const std::string& text : texts) {
    status.set_text(text);
    WaitUntil([] { return false; }, 30ms);
    int text_width = 0, text_height = 0;
    status.create_pango_layout(text)->get_pixel_size(text_width, text_height);
    if (text_width <= status.get_width() - 8) {
      EXPECT_FALSE(bar->get_visible()) << text;
      continue;
    }
    ++in_bar;
    ASSERT_TRUE(bar->get_visible()) << text << " is cut on the status line";
    EXPECT_EQ(bar_text->get_text().raw(), text);
    EXPECT_EQ(status.get_tooltip_text().raw(), text);
    // The bar wraps the whole text within the main pane, nothing cut.
    ASSERT_TRUE(WaitUntil([&] { return bar->get_width() > 0; }, kLoad));
    graphene_rect_t r, pane;
    ASSERT_TRUE(gtk_widget_compute_bounds(bar->gobj(), GTK_WIDGET(view_->gobj()), &r));
    ASSERT_TRUE(gtk_widget_compute_bounds(view_->wb1().Widget().gobj(), GTK_WIDGET(view_->gobj()), &pane));
    EXPECT_LE(r.origin.x + r.size.width, pane.origin.x + pane.size.width + 0.5) << text;
    EXPECT_LE(r.origin.y + r.size.height, pane.origin.y + pane.size.height + 0.5) << text;
    int shown_width = 0, shown_height = 0;
    bar_text->get_layout()->get_pixel_size(shown_width, shown_height);
    EXPECT_LE(shown_width, bar_text->get_width()) << text;
    EXPECT_LE(shown_height, bar_text->get_height()) << text;
    EXPECT_FALSE(bar_text->get_layout()->is_ellipsized()) << text;
  }
  EXPECT_GT(in_bar, 0);
  // Its close button puts it away; the next text too long shows it again, one that fits not.
  status.set_text(cut_before);
  SavePicture(*view_, "message-bar");
  Gtk::Widget* close = Find(*bar, "messageBarClose");
  ASSERT_NE(close, nullptr);
  dynamic_cast<Gtk::Button*>(close)->activate();
  EXPECT_TRUE(WaitUntil([&] { return !bar->get_visible(); }, kLoad));
  EXPECT_EQ(status.get_text().raw(), cut_before) << "the status line keeps it";
  status.set_text("完了");
  EXPECT_FALSE(bar->get_visible());
  status.set_text(cut_before);
  EXPECT_TRUE(bar->get_visible());
}

}  // namespace
}  // namespace nobaru::e2e
