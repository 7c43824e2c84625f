/*
 * Checks the main window's action table and the pure helpers around it, without building a window.
 * Action names, buttons and keys must each be unique, and the table must match the layout's
 * buttons, rooms and focus order. Further tests cover which keys a text box keeps, tab order and
 * pane cycling, zoom steps and their text, the shortcut list, find counts, where links open, and
 * the pane menu. Keys are accelerator strings such as "<Control>r", matched by text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "main_window/form_main_actions.h"

namespace nobaru::main_window {
namespace {

// Each name appears once, and each non-empty button and key once. A row runs a handler, chooses a
// room (room >= 0), or does neither; a row that does neither has no button.
TEST(Actions, EveryButtonRunsExactlyOneActionAndEveryKeyOneCommand) {
  std::set<std::string_view> buttons, names, keys;
  for (const ActionSpec& a : kActions) {
    EXPECT_TRUE(names.insert(a.name).second) << "action named twice: " << a.name;
    if (!a.button.empty()) EXPECT_TRUE(buttons.insert(a.button).second) << a.button;
    for (std::string_view key : a.keys)
      if (!key.empty()) EXPECT_TRUE(keys.insert(key).second) << "key bound twice: " << key;
    // A row either runs a handler, chooses a room, or is the view's own (no button then).
    const int kinds = (a.run != nullptr) + (a.room >= 0);
    EXPECT_LE(kinds, 1) << a.name;
    if (kinds == 0) EXPECT_TRUE(a.button.empty()) << a.name << " has a button and no handler";
  }
  for (const ButtonSpec& b : kButtons) EXPECT_TRUE(buttons.count(b.name)) << b.name;
  for (const Room& room : RoomTable) EXPECT_TRUE(buttons.count(room.RoomButton)) << room.RoomKey;
  // The bar over a saved copy has its own button, outside the layout.
  EXPECT_TRUE(buttons.count("cmdRetrySaved"));
  // Every layout button, every room button and cmdRetrySaved has an action. The count shows no
  // action names any other button: for six rooms, kButtons plus 6 plus 1.
  EXPECT_EQ(buttons.size(), std::size(kButtons) + kRoomCount + 1)
      << "an action names no real button";
}

TEST(Actions, HabitualKeysReachTheirCommands) {
  struct Case {
    std::string_view key, action;
  } cases[] = {
      {"<Alt>Left", "back"},     {"<Alt>Right", "forward"}, {"F5", "refresh"},
      {"<Control>r", "refresh"}, {"Escape", "stop"},        {"<Control>q", "quit"},
      {"<Control>f", "find"},    {"F3", "find-next"},       {"<Shift>F3", "find-previous"},
      {"F6", "next-area"},       {"<Control>plus", "zoom-in"}, {"<Control>minus", "zoom-out"},
      {"<Control>0", "zoom-reset"}, {"<Control>question", "shortcuts"},
  };
  for (const Case& c : cases) {
    const ActionSpec* a = FindAction(c.action);
    ASSERT_NE(a, nullptr) << c.action;
    EXPECT_NE(std::find(a->keys.begin(), a->keys.end(), c.key), a->keys.end())
        << c.key << " for " << c.action;
  }
  // Ctrl+1 … Ctrl+6 choose the rooms from left to right.
  for (std::size_t row = 0; row < kRoomCount; ++row) {
    const ActionSpec* a = ActionOfButton(RoomTable[row].RoomButton);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->room, static_cast<int>(row));
    EXPECT_EQ(a->keys[0], "<Control>" + std::to_string(row + 1));
  }
  // commandStop must run while the window waits, otherwise a load could not be stopped.
  EXPECT_TRUE(ActionOfButton("commandStop")->acts_during_wait);
  EXPECT_EQ(ActionOfButton("commandStop")->run, &FormMain::commandStop_Click);
}

// In a text box, back's and stop's keys are left for editing, while a room's key still acts. In
// other controls and in the panes, every key acts.
TEST(Actions, TextBoxesKeepTheirEditingKeys) {
  const ActionSpec& back = *FindAction("back");
  const ActionSpec& stop = *FindAction("stop");
  const ActionSpec& room = *FindAction("room-tabeno");
  EXPECT_FALSE(KeyRunsAction(back, FocusKind::TextBox));
  EXPECT_FALSE(KeyRunsAction(stop, FocusKind::TextBox));
  EXPECT_TRUE(KeyRunsAction(room, FocusKind::TextBox));
  for (FocusKind kind : {FocusKind::Control, FocusKind::Pane}) {
    EXPECT_TRUE(KeyRunsAction(back, kind));
    EXPECT_TRUE(KeyRunsAction(stop, kind));
  }
}

TEST(FocusOrder, HoldsEveryControlOnceInReadingOrderAndGoesRound) {
  // The set removes duplicates, so a smaller set than the array means a control appears twice.
  std::set<std::string_view> seen(std::begin(kFocusOrder), std::end(kFocusOrder));
  EXPECT_EQ(seen.size(), std::size(kFocusOrder)) << "a control twice";
  for (const ButtonSpec& b : kButtons) EXPECT_TRUE(seen.count(b.name)) << b.name;
  for (const EntrySpec& e : kEntries) EXPECT_TRUE(seen.count(e.name)) << e.name;
  for (const Room& room : RoomTable) EXPECT_TRUE(seen.count(room.RoomButton)) << room.RoomKey;
  for (std::string_view other : {"WB1", "WB2", "chkSaikin"}) EXPECT_TRUE(seen.count(other));

  // The reported faults: the rooms after 更新, 検索 and 読込中止 reachable, out of the panes.
  EXPECT_EQ(NextInFocusOrder("commandUpdate", true), "cmdRoomPelo");
  EXPECT_EQ(NextInFocusOrder("cmdUpdate", true), "commandSearch");
  EXPECT_EQ(NextInFocusOrder("commandSearch", true), "commandStop");
  // Every control before the panes, whose links may be many: the right-hand column after
  // the top row, the companion links after it, the strip, then the upper and lower pane.
  EXPECT_EQ(NextInFocusOrder("commandEnd", true), "commandCT");
  EXPECT_EQ(NextInFocusOrder("commandChat2", true), "cmdWatch");
  EXPECT_EQ(NextInFocusOrder("cmdWatchList", true), "cmdLive");
  EXPECT_EQ(NextInFocusOrder("cmdLive", true), "Command1");
  EXPECT_EQ(NextInFocusOrder("Command2", true), "cmdCopyUrl");
  EXPECT_EQ(NextInFocusOrder("txtLastCommentNo", true), "messageBarClose");
  EXPECT_EQ(NextInFocusOrder("messageBarClose", true), "cmdRetrySaved");
  // The saved copy's bar stands over the main pane (skipped while hidden).
  EXPECT_EQ(NextInFocusOrder("cmdRetrySaved", true), "WB1");
  EXPECT_EQ(NextInFocusOrder("WB1", true), "WB2");
  EXPECT_EQ(NextInFocusOrder("WB1", false), "cmdRetrySaved");
  // Round the ends, and in from nowhere.
  EXPECT_EQ(NextInFocusOrder("WB2", true), "commandBack");
  EXPECT_EQ(NextInFocusOrder("commandBack", false), "WB2");
  EXPECT_EQ(NextInFocusOrder("", true), "commandBack");
  EXPECT_EQ(NextInFocusOrder("", false), "WB2");

  // Areas cycle Controls, UpperPane, LowerPane and back to Controls; going backward reverses the
  // cycle.
  EXPECT_EQ(NextArea(FocusArea::Controls, true), FocusArea::UpperPane);
  EXPECT_EQ(NextArea(FocusArea::UpperPane, true), FocusArea::LowerPane);
  EXPECT_EQ(NextArea(FocusArea::LowerPane, true), FocusArea::Controls);
  EXPECT_EQ(NextArea(FocusArea::Controls, false), FocusArea::LowerPane);
}

TEST(Zoom, StepsStopAtTheEndsAndKeepAsWholePercentages) {
  struct Case {
    double from;
    int direction;
    double to;
  } cases[] = {
      {1.0, 1, 1.1},  {1.0, -1, 0.9}, {1.1, -1, 1.0}, {3.0, 1, 3.0}, {0.5, -1, 0.5},
      {1.05, 1, 1.1}, {1.05, -1, 1.0}, {2.2, 0, 1.0},  {1.33, 1, 1.5}, {0.1, 1, 0.5},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ZoomStep(c.from, c.direction), c.to) << c.from << " " << c.direction;

  // ZoomText writes whole percentages, so reading a level back must land within 0.005 of it.
  for (double level : kZoomLevels) {
    const auto back = ParseZoom(ZoomText(level));
    ASSERT_TRUE(back) << level;
    EXPECT_NEAR(*back, level, 0.005);
  }
  EXPECT_EQ(ZoomText(1.2), "120");
  // Rejected: empty text, letters, a percent sign, a decimal, a leading blank, a negative, and 10
  // and 9999 as out of range.
  for (std::string_view bad : {"", "abc", "120%", "1.2", "10", "9999", "-100", " 120"})
    EXPECT_FALSE(ParseZoom(bad)) << bad;
}

TEST(Zoom, TheStatusLineSaysThePanesLevel) {
  // The first argument picks the upper or lower pane. The level is shown as a rounded whole
  // percentage: 0.67 becomes 67%.
  EXPECT_EQ(ZoomStatusText(true, 1.2), "上のペインの文字の大きさ 120%");
  EXPECT_EQ(ZoomStatusText(false, 0.67), "下のペインの文字の大きさ 67%");
  EXPECT_EQ(ZoomStatusText(false, 1.33), "下のペインの文字の大きさ 133%");
}

// Modifiers become Ctrl, Shift and Alt joined with "+". Letters are upper-cased, and named keys
// such as Left, plus and Escape become symbols or short names.
TEST(KeyList, KeysAreWrittenAsAKeyboardShowsThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"<Alt>Left", "Alt+←"},       {"<Alt>Right", "Alt+→"},     {"F5", "F5"},
      {"<Control>r", "Ctrl+R"},     {"<Control>plus", "Ctrl++"}, {"<Control>minus", "Ctrl+-"},
      {"<Control><Shift>g", "Ctrl+Shift+G"}, {"<Shift>F3", "Shift+F3"}, {"Escape", "Esc"},
      {"<Control>question", "Ctrl+?"}, {"<Control>5", "Ctrl+5"},
  };
  for (const auto& [accelerator, text] : cases) EXPECT_EQ(KeyText(accelerator), text) << accelerator;
}

// Every group has rows, and each group and title pair appears once. Every action with shown keys
// appears under its own group and title. N and P are checked in the group whose title starts with
// the thread-reading heading.
TEST(KeyList, ListsEveryKeyOnceAndThePagesOwnKeys) {
  std::set<std::string> titles;
  std::map<std::string, std::string> page;
  for (const ShortcutGroup& group : ShortcutGroups()) {
    EXPECT_FALSE(group.rows.empty()) << group.title;
    for (const ShortcutRow& row : group.rows) {
      EXPECT_TRUE(titles.insert(group.title + row.title).second) << row.title;
      if (group.title.starts_with("スレッドを読む")) page[row.keys] = row.title;
    }
  }
  for (const ActionSpec& a : kActions)
    if (!ShownKeys(a).empty())
      EXPECT_TRUE(titles.contains(std::string(a.group) + std::string(a.title))) << a.name;
  EXPECT_EQ(page["N"], "次の新着コメントへ");
  EXPECT_EQ(page["P"], "前の新着コメントへ");
}

TEST(FindBar, SaysTheCountOrThatNothingMatched) {
  // No search gives empty text, zero gives "not found", and a count gives "n 件".
  EXPECT_EQ(FindStatusText(std::nullopt), "");
  EXPECT_EQ(FindStatusText(0u), "見つかりません");
  EXPECT_EQ(FindStatusText(7u), "7 件");
}

// The board address ends with a slash, so a host that merely begins with the board's name does not
// count as the board. An empty board address sends nothing to the main pane.
TEST(NewWindowLinks, BoardPagesOpenInTheMainPaneOnlyWebAddressesGoToTheBrowser) {
  const std::string board = "http://board.test/";
  EXPECT_TRUE(OpensInMainPane("http://board.test/", board));
  EXPECT_TRUE(OpensInMainPane("http://board.test/kunedo/123456_1.html", board));
  EXPECT_FALSE(OpensInMainPane("http://board.test.evil/", "http://board.test/"));
  EXPECT_FALSE(OpensInMainPane("http://sites.test/radio/", board));
  EXPECT_FALSE(OpensInMainPane("anything", ""));

  // Only http and https, in any case, with something after the colon count as web addresses; bare
  // "http:" is rejected.
  EXPECT_TRUE(IsWebAddress("https://example.jp/"));
  EXPECT_TRUE(IsWebAddress("HTTP://example.jp/"));
  for (std::string_view other : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b", "", "http:"})
    EXPECT_FALSE(IsWebAddress(other)) << other;
}

TEST(PaneMenu, OffersOnlyWhatTheWindowCanDoInJapanese) {
  using E = PaneMenuEntry;
  struct Case {
    PaneMenuTarget target;
    std::vector<E> entries;
  } cases[] = {
      {{"", false, false, false}, {E::Back, E::Forward, E::Reload, E::Find}},
      {{"http://board.test/", false, false, false}, {E::OpenInBrowser, E::CopyLinkUrl, E::Find}},
      {{"mailto:a@b", false, false, false}, {E::CopyLinkUrl, E::Find}},
      {{"", true, false, false}, {E::Copy, E::Find}},
      {{"", true, true, false}, {E::Cut, E::Copy, E::Paste, E::SelectAll, E::Find}},
      {{"", false, false, true}, {E::CopyImage, E::Find}},
  };
  for (const Case& c : cases) EXPECT_EQ(PaneMenuEntries(c.target), c.entries) << c.target.link_uri;
  EXPECT_EQ(PaneMenuLabel(E::Back), "戻る");
  EXPECT_EQ(PaneMenuLabel(E::Forward), "進む");
  EXPECT_EQ(PaneMenuLabel(E::Reload), "更新");
  EXPECT_EQ(PaneMenuLabel(E::OpenInBrowser), "ブラウザで開く");
  EXPECT_EQ(PaneMenuLabel(E::CopyLinkUrl), "リンクのURLをコピー");
}

}  // namespace
}  // namespace nobaru::main_window
