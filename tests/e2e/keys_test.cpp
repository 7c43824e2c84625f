// The main window by keyboard and mouse as a browser user works it: real key presses
// (XTest, through xdotool) reach the window's actions, a key waits for a running handler,
// text boxes keep their keys, Tab and F6 go everywhere and out of the panes, find in a
// page, text size kept over a restart, links that ask for a new window, and a window
// that fits a small screen.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "client_process.h"
#include "core/text_file.h"
#include "main_window/form_main_actions.h"
#include "main_window_fixture.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"

// From gdk/x11/gdkx.h, whose Xlib macros break the test headers.
extern "C" unsigned long gdk_x11_surface_get_xid(GdkSurface* surface);

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

// The widget of that name under `root`, or null.
Gtk::Widget* Find(Gtk::Widget& root, std::string_view name) {
  if (root.get_name().raw() == name) return &root;
  for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
    if (Gtk::Widget* found = Find(*child, name)) return found;
  return nullptr;
}

class Keys : public MainWindowFixture {
 protected:
  Keys() : MainWindowFixture("nobaru-keys-") {}

  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(RunToEnd({"xdotool", "version"}, env_).ExitCode(), 0) << "xdotool is needed";
    Focus(view_->button("commandBack"));
  }

  std::string Xid() const {
    return std::to_string(gdk_x11_surface_get_xid(view_->get_surface()->gobj()));
  }

  // Real key presses to the window, as typed; handled once the loop runs.
  void Press(const std::string& keys) {
    ASSERT_EQ(RunBeside({"xdotool", "windowfocus", "--sync", Xid()}, env_), 0);
    ASSERT_EQ(RunBeside({"xdotool", "key", "--delay", "20", keys}, env_), 0);
  }
  // Gives the loop time to handle what was pressed, when nothing is to change.
  static void Settle(std::chrono::milliseconds time = 700ms) {
    WaitUntil([] { return false; }, time);
  }

  void Focus(Gtk::Widget& widget) {
    widget.grab_focus();
    ASSERT_TRUE(WaitUntil([&] { return Holds(widget); }, 5s));
  }
  bool Holds(Gtk::Widget& widget) const {
    Gtk::Widget* focus = view_->get_focus();
    return focus && (focus == &widget || focus->is_ancestor(widget));
  }

  void ListAndWait() {
    wb1_loads_.clear();
    Click("cmdList");
    ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, ListUri()); }, kLoad));
  }
  std::string ListUri() const { return FileUri(dir_ + "wb1.htm"); }
  std::string HelpUri() const { return endpoints_.HelpSiteBaseUrl + "index.htm"; }

  // Opens a local page in a pane and waits for it.
  void ShowPage(platform::gtk::WebKitPane& pane, std::vector<std::string>& loads,
                const std::string& name, const std::string& html) {
    std::ofstream(dir_ + name, std::ios::binary) << html;
    loads.clear();
    pane.Navigate(dir_ + name);
    ASSERT_TRUE(WaitUntil([&] { return Shown(pane, loads, FileUri(dir_ + name)); }, kLoad));
  }

  // The middle of the first element `selector` finds in a pane, in window coordinates.
  std::pair<int, int> WindowPoint(platform::gtk::WebKitPane& pane, const std::string& selector) {
    const std::string at = Evaluate(
        pane, "(() => { const r = document.querySelector('" + selector +
                  "').getBoundingClientRect(); return Math.round(r.x + r.width / 2) + ' ' + "
                  "Math.round(r.y + r.height / 2); })()");
    std::istringstream in(at);
    double x = 0, y = 0;
    in >> x >> y;
    double wx = 0, wy = 0;
    pane.Widget().translate_coordinates(*view_, x, y, wx, wy);
    return {static_cast<int>(wx), static_cast<int>(wy)};
  }
  void ClickAt(std::pair<int, int> point, int button) {
    ASSERT_EQ(RunBeside({"xdotool", "mousemove", "--window", Xid(), std::to_string(point.first),
                        std::to_string(point.second), "click", std::to_string(button)},
                       env_),
              0);
  }

  std::vector<std::string> env_ = Environment({});
};

TEST_F(Keys, EachKeyRunsItsCommand) {
  Press("ctrl+5");
  EXPECT_TRUE(WaitUntil([&] { return view_->form().para0 == "tabeno"; }, 5s));
  Press("ctrl+1");
  EXPECT_TRUE(WaitUntil([&] { return view_->form().para0 == "pelo"; }, 5s));

  for (const char* refresh : {"F5", "ctrl+r"}) {
    view_->entry("txtAllComment").set_text("12");
    Press(refresh);
    EXPECT_TRUE(WaitUntil([&] { return Text("txtAllComment") == " "; }, 5s)) << refresh;
  }

  // Alt+Left goes back from the list to the help; in a text box it stays the box's.
  ListAndWait();
  Focus(view_->entry("textLast_Access"));
  Press("alt+Left");
  Settle();
  EXPECT_TRUE(Shown(view_->wb1(), wb1_loads_, ListUri())) << "a text box keeps Alt+Left";
  Focus(view_->button("commandBack"));
  wb1_loads_.clear();
  Press("alt+Left");
  EXPECT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, HelpUri()); }, kLoad));
  EXPECT_EQ(Text("textMSGNo"), " ");

  // The keys pressed with the focus in a page reach the window too.
  Focus(view_->wb1().Widget());
  Press("ctrl+3");
  EXPECT_TRUE(WaitUntil([&] { return view_->form().para0 == "zabegata"; }, 5s));

  // The mouse's back and forward buttons.
  ListAndWait();
  wb1_loads_.clear();
  ClickAt({200, 200}, 8);
  EXPECT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, HelpUri()); }, kLoad));
  wb1_loads_.clear();
  ClickAt({200, 200}, 9);
  EXPECT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, ListUri()); }, kLoad));

  // Back and forward with the focus in the page, as a reader has it once they clicked in
  // it: 戻る and 進む themselves run (both panes move, the boxes are blanked). A text field
  // of the page keeps them.
  const std::string field = FileUri(dir_ + "field.htm");
  ShowPage(view_->wb1(), wb1_loads_, "field.htm",
           "<html><body><p><a href=\"#x\">x</a></p><input id=\"f\" value=\"abc\"></body></html>");
  ListAndWait();
  Focus(view_->wb1().Widget());
  view_->entry("textMSGNo").set_text("012345");
  wb1_loads_.clear();
  Press("alt+Left");
  EXPECT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, field); }, kLoad))
      << "Alt+Left with the focus in the page";
  EXPECT_EQ(Text("textMSGNo"), " ") << "戻る ran, not only the page's own history";
  EXPECT_TRUE(Holds(view_->wb1().Widget())) << "the focus stays in the page";
  wb1_loads_.clear();
  Press("alt+Right");
  EXPECT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, ListUri()); }, kLoad))
      << "Alt+Right with the focus in the page";
  wb1_loads_.clear();
  Press("alt+Left");
  ASSERT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, field); }, kLoad));

  ASSERT_EQ(Evaluate(view_->wb1(), "document.getElementById('f').focus(); "
                                   "document.activeElement.id"),
            "f");
  Press("alt+Left");
  Settle();
  EXPECT_TRUE(Shown(view_->wb1(), wb1_loads_, field)) << "the page's text field keeps Alt+Left";
  // Out of the field, in the same page, the key is the window's again.
  ASSERT_EQ(Evaluate(view_->wb1(), "document.activeElement.blur(); "
                                   "document.querySelector('a').focus(); "
                                   "document.activeElement.tagName"),
            "A");
  Press("alt+Left");
  EXPECT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, ListUri()); }, kLoad))
      << "Alt+Left with the focus on a link of the page";

  // Each button says its keys.
  EXPECT_NE(view_->button("commandUpdate").get_tooltip_text().find("F5"), std::string::npos);
  EXPECT_NE(view_->button("cmdRoomTabeno").get_tooltip_text().find("Ctrl+5"), std::string::npos);
}

TEST_F(Keys, AKeyPressedWhileTheBoardIsSlowRunsAfterTheWaitAndEscapeEndsTheWait) {
  board_->Control("/control/status?code=hang");
  int pending_during_wait = -1;
  std::string room_during_wait;
  Glib::signal_idle().connect_once([&] { Click("cmdList"); });
  // From inside the list's wait: the room key queues, then Escape ends the wait at once.
  Glib::signal_timeout().connect_once(
      [&] {
        Press("ctrl+2");
        Glib::signal_timeout().connect_once(
            [&] {
              room_during_wait = view_->form().para0;
              pending_during_wait = static_cast<int>(platform::ProgramGate().Pending());
              Press("Escape");
            },
            800);
      },
      800);
  EXPECT_TRUE(WaitUntil([&] { return view_->form().para0 == "oruki"; }, kLoad));
  EXPECT_EQ(room_during_wait, "kunedo") << "the key waited for the running handler";
  EXPECT_GE(pending_during_wait, 1) << "the key was queued, not lost";
  EXPECT_NE(Text("textURL").find("中止"), std::string::npos) << Text("textURL");
  Settle();
  EXPECT_EQ(view_->form().para0, "oruki");
  EXPECT_FALSE(platform::ProgramGate().Busy());
  board_->Control("/control/status?code=ok");
}

TEST_F(Keys, FindBarCountsMatchesStepsAndCloses) {
  ShowPage(view_->wb1(), wb1_loads_, "find.htm",
           "<html><head><meta charset=\"utf-8\"></head><body><p>apple banana Apple</p>"
           "<p>りんご apple りんご</p></body></html>");
  Focus(view_->wb1().Widget());
  Press("ctrl+f");
  main_window::FindBar& bar = view_->find_bar();
  ASSERT_TRUE(WaitUntil([&] { return bar.is_visible() && Holds(bar.entry()); }, 5s));
  EXPECT_EQ(bar.Target(), view_->wb1().View());
  // It covers none of the rooms' lamps.
  Settle(300ms);
  graphene_rect_t bar_bounds;
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(bar.gobj()), GTK_WIDGET(view_->gobj()),
                                        &bar_bounds));
  for (const Room& room : RoomTable)
    for (std::string_view lamp : {room.IndicatorShape, room.MarkerShape}) {
      Gtk::Widget* widget = Find(*view_, lamp);
      ASSERT_NE(widget, nullptr) << lamp;
      graphene_rect_t lamp_bounds;
      ASSERT_TRUE(gtk_widget_compute_bounds(widget->gobj(), GTK_WIDGET(view_->gobj()), &lamp_bounds));
      EXPECT_FALSE(graphene_rect_intersection(&bar_bounds, &lamp_bounds, nullptr)) << lamp;
    }
  SavePicture(*view_, "find-bar");

  ASSERT_EQ(RunBeside({"xdotool", "type", "--delay", "20", "apple"}, env_), 0);
  EXPECT_TRUE(WaitUntil([&] { return bar.Status() == "3 件"; }, 5s)) << bar.Status();
  // Text typed through an input method arrives as text in the entry, as this does.
  bar.entry().set_text("りんご");
  EXPECT_TRUE(WaitUntil([&] { return bar.Status() == "2 件"; }, 5s)) << bar.Status();
  Press("Return");
  Press("shift+Return");
  Press("F3");
  Settle(300ms);
  EXPECT_EQ(bar.Status(), "2 件");
  bar.entry().set_text("みかん");
  EXPECT_TRUE(WaitUntil([&] { return bar.Status() == "見つかりません"; }, 5s)) << bar.Status();

  Press("Escape");
  EXPECT_TRUE(WaitUntil([&] { return !bar.is_visible(); }, 5s));
  EXPECT_TRUE(Holds(view_->wb1().Widget())) << "the focus is back in the page";
  EXPECT_TRUE(Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "find.htm")))
      << "Escape closed the bar and stopped nothing";

  // The lower pane with the focus gets the bar over itself.
  Focus(view_->wb2().Widget());
  Press("ctrl+f");
  EXPECT_TRUE(WaitUntil([&] { return bar.is_visible() && bar.Target() == view_->wb2().View(); }, 5s));
}

TEST_F(Keys, TabReachesEveryControlAndComesBackOutOfEachPane) {
  // Panes with a link each: Tab goes through the page, then on to the next control.
  ShowPage(view_->wb1(), wb1_loads_, "one.htm", "<p><a href=\"#a\">a</a></p>");
  ShowPage(view_->wb2(), wb2_loads_, "two.htm", "<p><a href=\"#b\">b</a></p>");
  // Shift+Tab goes back the same way, into a pane too: the panes come last, round the end.
  Focus(view_->button("commandBack"));
  Press("shift+Tab");
  EXPECT_TRUE(WaitUntil([&] { return Holds(view_->wb2().Widget()); }, 5s));

  // A message too long for the status line: its bar's close button is on the way too.
  view_->entry("textURL").set_text("投稿できませんでした。書いたコメントは残してあります（コメント欄を開き直すと戻ります）");
  Focus(view_->button("commandBack"));
  std::set<std::string> reached;
  std::vector<std::string> path;
  auto focused = [&]() -> std::string {
    for (std::string_view name : main_window::kFocusOrder) {
      Gtk::Widget* w = name == "WB1"        ? &view_->wb1().Widget()
                       : name == "WB2"      ? &view_->wb2().Widget()
                       : name == "chkSaikin" ? static_cast<Gtk::Widget*>(&view_->chkSaikin())
                       : nullptr;
      if (!w) {
        const std::string n(name);
        bool is_entry = false;
        for (const auto& e : main_window::kEntries) is_entry |= e.name == name;
        w = is_entry ? static_cast<Gtk::Widget*>(&view_->entry(n)) : &view_->button(n);
      }
      if (Holds(*w)) return std::string(name);
    }
    return "";
  };
  // The saved copy's bar (and its button) shows only over a saved copy.
  const std::size_t controls = std::size(main_window::kFocusOrder) - 1;
  for (std::size_t press = 0; press < controls + 10; ++press) {
    const std::string before = focused();
    Press("Tab");
    WaitUntil([&] { return focused() != before; }, 600ms);
    path.push_back(focused());
    reached.insert(path.back());
    if (path.back() == "commandBack") break;
  }
  std::string walked;
  for (const auto& p : path) walked += p + " ";
  EXPECT_EQ(path.back(), "commandBack") << "Tab came round: " << walked;
  EXPECT_EQ(reached.size(), controls) << walked << "\nstatus: " << Text("textURL");
  EXPECT_TRUE(view_->get_focus_visible()) << "keyboard focus is shown";

  // F6: the controls, the upper pane, the lower pane, and round.
  Settle(1500ms);
  Focus(view_->button("cmdList"));
  Press("F6");
  EXPECT_TRUE(WaitUntil([&] { return Holds(view_->wb1().Widget()); }, 5s));
  Press("F6");
  EXPECT_TRUE(WaitUntil([&] { return Holds(view_->wb2().Widget()); }, 5s));
  Press("F6");
  EXPECT_TRUE(WaitUntil([&] { return Holds(view_->button("commandBack")); }, 5s));
  Press("shift+F6");
  EXPECT_TRUE(WaitUntil([&] { return Holds(view_->wb2().Widget()); }, 5s));
}

TEST_F(Keys, TextSizeOfEachPaneIsKeptInWindowIniAcrossARestart) {
  Focus(view_->wb2().Widget());
  Press("ctrl+plus");
  Press("ctrl+plus");
  ASSERT_TRUE(WaitUntil(
      [&] { return std::abs(webkit_web_view_get_zoom_level(view_->wb2().View()) - 1.2) < 0.01; },
      5s));
  EXPECT_EQ(Text("textURL"), "下のペインの文字の大きさ 120%") << "the level is said";
  Focus(view_->wb1().Widget());
  Press("ctrl+minus");
  ASSERT_TRUE(WaitUntil(
      [&] { return std::abs(webkit_web_view_get_zoom_level(view_->wb1().View()) - 0.9) < 0.01; },
      5s));
  EXPECT_EQ(Text("textURL"), "上のペインの文字の大きさ 90%");

  // Ctrl+Q ends the program as 終了 does: the closing sequence writes window.ini.
  Press("ctrl+q");
  ASSERT_TRUE(WaitUntil([&] { return !view_->is_visible(); }, kLoad));
  const auto lines = ReadTextLines(dir_ + "window.ini");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "90");
  EXPECT_EQ(lines[3], "120");
  EXPECT_EQ(ReadTextLines(dir_ + "nobaru.ini").size(), 11u) << "nobaru.ini keeps its lines";

  OpenWindow();  // the program started again on the folder
  EXPECT_TRUE(WaitUntil(
      [&] {
        return std::abs(webkit_web_view_get_zoom_level(view_->wb1().View()) - 0.9) < 0.01 &&
               std::abs(webkit_web_view_get_zoom_level(view_->wb2().View()) - 1.2) < 0.01;
      },
      kLoad));
  Focus(view_->wb2().Widget());
  Press("ctrl+0");
  EXPECT_TRUE(WaitUntil(
      [&] { return std::abs(webkit_web_view_get_zoom_level(view_->wb2().View()) - 1.0) < 0.01; },
      5s));
}

TEST_F(Keys, LinksAskingForANewWindowOrTheBrowserGoWhereTheyBelong) {
  std::vector<std::string> to_browser;
  view_->SetBrowserForTest([&](const std::string& uri) { to_browser.push_back(uri); });
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb2(), wb2_loads_, endpoints_.HomeSiteBaseUrl + "index2.htm"); },
      kLoad));

  // The board top link under the form asks for a new window: it opens in the main pane.
  wb1_loads_.clear();
  wb2_loads_.clear();
  ClickAt(WindowPoint(view_->wb2(), "a[target=_blank]"), 1);
  EXPECT_TRUE(
      WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, endpoints_.BoardBaseUrl); }, kLoad));
  EXPECT_TRUE(to_browser.empty());
  // No thread seen yet: the arrival sends the lower pane to its start page again; the next
  // click goes to that page once it stands.
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb2(), wb2_loads_, endpoints_.HomeSiteBaseUrl + "index2.htm"); },
      kLoad));

  // A middle click asks for the browser; the pane stays where it is.
  ClickAt(WindowPoint(view_->wb2(), "a:not([target])"), 2);
  EXPECT_TRUE(WaitUntil([&] { return !to_browser.empty(); }, 5s));
  EXPECT_EQ(to_browser, std::vector<std::string>{endpoints_.HelpSiteBaseUrl + "index.htm"});
  Settle(300ms);
  EXPECT_EQ(view_->wb2().LocationURL(), endpoints_.HomeSiteBaseUrl + "index2.htm");
}

TEST_F(Keys, ContextMenuItemsAreOursInJapanese) {
  platform::gtk::PaneMenuContext on_link{.link_uri = "http://board.test/", .selection = false,
                                         .editable = false, .image = false};
  std::vector<std::string> labels;
  for (const auto& item : view_->wb1_menu().Items(on_link)) labels.push_back(item.label);
  // The main pane adds the reader's list of hidden words and the log search after the
  // window's own items.
  EXPECT_EQ(labels, (std::vector<std::string>{"ブラウザで開く", "リンクのURLをコピー",
                                              "ページ内を検索…", "非表示の設定",
                                              "ログ検索（読んだコメントを探す）"}));
  // On the page itself: the window's 戻る, 進む and 更新 first, 戻る only where there is a page
  // to go back to.
  labels.clear();
  for (const auto& item : view_->wb1_menu().Items({})) labels.push_back(item.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"戻る", "進む", "更新", "ページ内を検索…",
                                              "非表示の設定", "ログ検索（読んだコメントを探す）"}));
  EXPECT_FALSE(view_->wb1_menu().Items({})[0].enabled) << "nothing to go back to yet";
  ShowPage(view_->wb1(), wb1_loads_, "one.htm", "<p>one</p>");
  ShowPage(view_->wb2(), wb2_loads_, "two.htm", "<p>two</p>");
  auto items = view_->wb1_menu().Items({});
  ASSERT_TRUE(items[0].enabled);
  view_->entry("textMSGNo").set_text("012345");
  wb1_loads_.clear();
  items[0].run();  // 戻る, as its button: both panes, and the boxes blanked
  EXPECT_TRUE(WaitUntil([&] { return Shown(view_->wb1(), wb1_loads_, HelpUri()); }, kLoad));
  EXPECT_EQ(Text("textMSGNo"), " ");
  // "ページ内を検索…" opens the find bar over that pane.
  for (auto& item : view_->wb2_menu().Items({}))
    if (item.label == "ページ内を検索…") item.run();
  EXPECT_TRUE(WaitUntil([&] { return view_->find_bar().Target() == view_->wb2().View(); }, 5s));
}

// Tab from the top row reaches every control, the right-hand column and the companion
// links too, before it goes into a page, where a thread's links would keep it long.
TEST_F(Keys, TabReachesEveryControlBeforeThePages) {
  std::string links;
  for (int i = 0; i < 300; ++i) links += "<a href=\"#c" + std::to_string(i) + "\">" + std::to_string(i) + "</a> ";
  ShowPage(view_->wb1(), wb1_loads_, "many.htm", "<p>" + links + "</p>");
  view_->entry("textURL").set_text("投稿できませんでした。書いたコメントは残してあります（コメント欄を開き直すと戻ります）");
  Focus(view_->button("commandBack"));
  std::set<std::string> reached{"commandBack"};
  std::string walked;
  for (std::size_t press = 0; press + 3 < std::size(main_window::kFocusOrder); ++press) {
    Gtk::Widget* before = view_->get_focus();
    Press("Tab");
    WaitUntil([&] { return view_->get_focus() != before; }, 600ms);
    for (std::string_view name : main_window::kFocusOrder) {
      if (name == "WB1" || name == "WB2") continue;
      const std::string n(name);
      Gtk::Widget* w = Find(*view_, n);
      if (w && Holds(*w)) {
        reached.insert(n);
        walked += n + " ";
      }
    }
  }
  for (const char* control : {"commandCT", "Command1", "Command2", "txtLastCommentNo"})
    EXPECT_TRUE(reached.contains(control)) << control << " not reached: " << walked;
  // Not the panes, nor the saved copy's button: its bar shows only over a saved copy.
  EXPECT_EQ(reached.size(), std::size(main_window::kFocusOrder) - 3)
      << walked << "\nstatus: " << Text("textURL");
}

// Ctrl+? lists every key in Japanese, the keys a thread page answers too.
TEST_F(Keys, TheListOfKeysIsJapaneseAndHasThePagesKeys) {
  Focus(view_->wb1().Widget());
  Press("ctrl+question");
  Gtk::Window* keys = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (Gtk::Window* w : Gtk::Window::list_toplevels())
          if (w->get_name() == "shortcuts" && w->get_mapped()) keys = w;
        return keys != nullptr;
      },
      5s));
  EXPECT_EQ(keys->get_title(), "キー操作の一覧");
  std::vector<std::string> texts;
  const std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& w) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&w)) texts.push_back(label->get_text());
    for (Gtk::Widget* c = w.get_first_child(); c; c = c->get_next_sibling()) collect(*c);
  };
  collect(*keys);
  for (const char* text : {"N", "次の新着コメントへ", "P", "前の新着コメントへ", "Alt+←", "Alt+→",
                           "戻る", "キー操作の一覧"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  for (const std::string& text : texts)
    for (const char* english : {"Shortcuts", "Search", "General"})
      EXPECT_EQ(text.find(english), std::string::npos) << text;
  SavePicture(*keys, "shortcuts");
}

// A virtual X screen of its own size, for as long as the object lives.
class Screen {
 public:
  Screen(int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> argv{"Xvfb", "-displayfd", "1", "-screen", "0", size, "-nolisten",
                                  "tcp"};
    auto args = CStrings(argv);
    auto envp = CStrings(Environment({}));
    int out = -1;
    GError* error = nullptr;
    GPid pid = 0;
    if (!g_spawn_async_with_pipes(
            nullptr, args.data(), envp.data(),
            GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH_FROM_ENVP |
                        G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &pid, nullptr, &out, nullptr, &error)) {
      ADD_FAILURE() << (error ? error->message : "Xvfb did not start");
      g_clear_error(&error);
      return;
    }
    pid_ = pid;
    // The server writes its display number once it takes connections.
    std::string number;
    char c = 0;
    while (read(out, &c, 1) == 1 && c != '\n') number += c;
    close(out);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Screen() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct ScreenCase {
  int width, height, scale;
  int window_width, window_height;  // what the window opens at, in the screen's pixels
};

class KeysFit : public ::testing::TestWithParam<ScreenCase> {};

// The client as a separate process on a screen of that size, with no panel: it opens at
// the design size (983×712) where that fits, else as wide and as high as the screen lets
// it be (less room for a title bar); its picture is kept for a person to look at.
TEST_P(KeysFit, TheWindowUsesTheScreensWidthAndHeightEach) {
  const ScreenCase c = GetParam();
  Screen screen(c.width, c.height);
  ASSERT_FALSE(screen.display().empty());
  const std::vector<std::string> env = Environment({{"DISPLAY", screen.display()}});

  nobaru::testing::BoardProcess board;
  auto vars = board.ClientEnvironment();
  vars["DISPLAY"] = screen.display();
  vars["GDK_SCALE"] = std::to_string(c.scale);
  const std::string dir = TempFolder("nobaru-fit-XXXXXX");
  RunningClient client({NOBARU_CLIENT_BINARY, "--dir", dir}, Environment(vars), dir + "stderr");
  std::string id;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const Finished found = RunToEnd({"xdotool", "search", "--onlyvisible", "--pid",
                                         std::to_string(client.pid()), "--name", "."},
                                        env);
        std::istringstream(found.out) >> id;
        return !id.empty();
      },
      30s))
      << client.Stderr();
  Finished geometry;
  int w = 0, h = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        geometry = RunToEnd({"xdotool", "getwindowgeometry", "--shell", id}, env);
        std::istringstream lines(geometry.out);
        for (std::string line; std::getline(lines, line);) {
          if (line.rfind("WIDTH=", 0) == 0) w = std::stoi(line.substr(6));
          if (line.rfind("HEIGHT=", 0) == 0) h = std::stoi(line.substr(7));
        }
        return w > 0 && h > 0;
      },
      10s));
  EXPECT_EQ(w, c.window_width) << geometry.out;
  EXPECT_EQ(h, c.window_height) << geometry.out;
  EXPECT_LE(w, c.width);
  EXPECT_LE(h, c.height);
  if (const char* folder = std::getenv("NOBARU_E2E_PICTURES"); folder && *folder) {
    WaitUntil([] { return false; }, 3s);  // the help page drawn
    RunToEnd({"import", "-window", "root",
              std::string(folder) + "/screen-" + std::to_string(c.width) + "x" +
                  std::to_string(c.height) + ".png"},
             env);
  }
  client.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, KeysFit,
    ::testing::Values(ScreenCase{1024, 600, 1, 983, 560}, ScreenCase{1366, 768, 1, 983, 712},
                      ScreenCase{1920, 1080, 1, 983, 712},
                      // 640×512 logical pixels, narrower than the design: the layout scrolls
                      ScreenCase{1280, 1024, 2, 1280, 944}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) {
      return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
             "_scale" + std::to_string(info.param.scale);
    });

}  // namespace
}  // namespace nobaru::e2e
