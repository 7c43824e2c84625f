#pragma once

// formMain's commands as window actions: what each runs, from which button and on which
// keys, and the rules the view asks when a key, the focus or the window size moves.
// Nothing here knows the toolkit; the view binds the table to buttons and shortcuts.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_window/form_main.h"
#include "main_window/form_main_layout.h"

namespace nobaru::main_window {

struct ActionSpec {
  // The window action's name ("win." + name).
  std::string_view name;
  // The control whose click runs it, or empty for a key-only command.
  std::string_view button;
  // What the shortcuts window calls it.
  std::string_view title;
  // Heading it stands under in the shortcuts window.
  std::string_view group;
  // FormMain's handler; null for a room (room >= 0) and for the view's own commands.
  void (FormMain::*run)();
  int room;
  // Accelerators in GTK's accelerator syntax ("<Control>r", "F5").
  std::array<std::string_view, 4> keys;
  // A focused text box keeps these keys for itself (Alt+Left, Escape).
  bool text_keeps;
  // Acts at once while a handler waits on the board, instead of queueing behind it.
  bool acts_during_wait;
};

inline constexpr std::string_view kGroupPage = "ページの移動";
inline constexpr std::string_view kGroupRooms = "部屋とスレッド";
inline constexpr std::string_view kGroupTools = "道具";
inline constexpr std::string_view kGroupView = "表示とフォーカス";

// Every button of the window is an action; so are the commands that only keys reach.
inline constexpr ActionSpec kActions[] = {
    {"back", "commandBack", "戻る", kGroupPage, &FormMain::commandBack_Click, -1,
     {"<Alt>Left", "<Alt>KP_Left"}, true, false},
    {"forward", "commandForward", "進む", kGroupPage, &FormMain::commandForward_Click, -1,
     {"<Alt>Right", "<Alt>KP_Right"}, true, false},
    {"refresh", "commandUpdate", "更新", kGroupPage, &FormMain::commandUpdate_Click, -1,
     {"F5", "<Control>r"}, false, false},
    {"stop", "commandStop", "読込中止", kGroupPage, &FormMain::commandStop_Click, -1,
     {"Escape"}, true, true},
    {"room-pelo", "cmdRoomPelo", "pelo熱", kGroupRooms, nullptr, 0, {"<Control>1", "<Control>KP_1"},
     false, false},
    {"room-oruki", "cmdRoomOruki", "オルキ熱", kGroupRooms, nullptr, 1,
     {"<Control>2", "<Control>KP_2"}, false, false},
    {"room-zabegata", "cmdRoomZabe", "ザベ熱", kGroupRooms, nullptr, 2,
     {"<Control>3", "<Control>KP_3"}, false, false},
    {"room-kunedo", "cmdRoomKune", "クネ熱", kGroupRooms, nullptr, 3,
     {"<Control>4", "<Control>KP_4"}, false, false},
    {"room-tabeno", "cmdRoomTabeno", "タベノ物語", kGroupRooms, nullptr, 4,
     {"<Control>5", "<Control>KP_5"}, false, false},
    {"room-rimaso", "cmdRoomRimaso", "リマソ熱", kGroupRooms, nullptr, 5,
     {"<Control>6", "<Control>KP_6"}, false, false},
    {"list", "cmdList", "リスト", kGroupRooms, &FormMain::cmdList_Click, -1, {}, false, false},
    {"search", "commandSearch", "検索", kGroupRooms, &FormMain::commandSearch_Click, -1, {}, false,
     false},
    {"new-thread", "cmdPost", "新規投稿", kGroupRooms, &FormMain::cmdPost_Click, -1, {}, false,
     false},
    {"monitor", "cmdUpdate", "更新告知", kGroupRooms, &FormMain::cmdUpdate_Click, -1, {}, false,
     false},
    {"watch", "cmdWatch", "このスレッドをお気に入りに追加・外す", kGroupRooms,
     &FormMain::cmdWatch_Click, -1, {"<Control>d"}, false, false},
    {"watch-list", "cmdWatchList", "お気に入り一覧", kGroupRooms, &FormMain::cmdWatchList_Click, -1,
     {"<Control><Shift>d"}, false, false},
    {"live", "cmdLive", "開いているスレッドの自動更新を止める・始める", kGroupPage,
     &FormMain::cmdLive_Click, -1, {"<Control>l"}, false, false},
    {"next-unread", "", "次の未読（お気に入り）", kGroupRooms, &FormMain::NextUnread_Click, -1,
     {"<Control>j"}, false, false},
    {"retry-saved", "cmdRetrySaved", "保存したページの代わりにボードから読み込む", kGroupPage,
     &FormMain::cmdRetrySaved_Click, -1, {}, false, false},
    {"log-search", "", "ログ検索（読んだコメントを探す）", kGroupTools, &FormMain::cmdLogSearch_Click, -1,
     {"<Control><Shift>f"}, false, false},
    {"copy-url", "cmdCopyUrl", "URLをクリップボードにコピー", kGroupTools,
     &FormMain::cmdCopyUrl_Click, -1, {}, false, false},
    {"quote", "commandInyou", "引用符号［>>］をクリップボードに付加", kGroupTools,
     &FormMain::commandInyou_Click, -1, {}, false, false},
    {"clear-number", "commandMSGNoClear", "スレッド番号を消す", kGroupTools,
     &FormMain::commandMSGNoClear_Click, -1, {}, false, false},
    {"show-thread", "cmdShowSled", "番号のスレッドを表示", kGroupTools,
     &FormMain::cmdShowSled_Click, -1, {}, false, false},
    {"settings", "cmdOpenSettei", "設定", kGroupTools, &FormMain::cmdOpenSettei_Click, -1, {},
     false, false},
    {"chat", "commandChat", "のばるチャット", kGroupTools, &FormMain::commandChat_Click, -1, {},
     false, false},
    {"help", "commandHowtouse", "使い方", kGroupTools, &FormMain::commandHowtouse_Click, -1, {},
     false, false},
    {"chat-help", "commandChat2", "チャットの使い方", kGroupTools, &FormMain::commandChat2_Click,
     -1, {}, false, false},
    {"board-top", "commandCT", "Vorez Odedo", kGroupTools, &FormMain::commandCT_Click, -1, {},
     false, false},
    {"show-site", "Command1", "ぴよけら", kGroupTools, &FormMain::Command1_Click, -1, {}, false,
     false},
    {"radio-site", "Command2", "ぬぺろ", kGroupTools, &FormMain::Command2_Click, -1, {}, false,
     false},
    {"quit", "commandEnd", "終了", kGroupTools, &FormMain::commandEnd_Click, -1, {"<Control>q"},
     false, false},
    // The view's own: they touch no window variable.
    {"find", "", "ページ内を検索", kGroupView, nullptr, -1, {"<Control>f"}, false, false},
    {"find-next", "", "次を検索", kGroupView, nullptr, -1, {"F3", "<Control>g"}, false, false},
    {"find-previous", "", "前を検索", kGroupView, nullptr, -1, {"<Shift>F3", "<Control><Shift>g"},
     false, false},
    {"zoom-in", "", "文字を大きく", kGroupView, nullptr, -1,
     {"<Control>plus", "<Control>equal", "<Control>KP_Add", "<Control><Shift>plus"}, false, false},
    {"zoom-out", "", "文字を小さく", kGroupView, nullptr, -1, {"<Control>minus", "<Control>KP_Subtract"},
     false, false},
    {"zoom-reset", "", "文字を元の大きさに", kGroupView, nullptr, -1, {"<Control>0", "<Control>KP_0"},
     false, false},
    {"next-area", "", "次の区画へ（上のボタン・上のペイン・下のペイン）", kGroupView, nullptr, -1,
     {"F6"}, false, false},
    {"previous-area", "", "前の区画へ", kGroupView, nullptr, -1, {"<Shift>F6"}, false, false},
    {"shortcuts", "", "キー操作の一覧", kGroupView, nullptr, -1,
     {"<Control>question", "<Control>slash", "<Control><Shift>question"}, false, false},
};

// The row of an action by its name, or null.
const ActionSpec* FindAction(std::string_view name);
// The row run by a button, or null.
const ActionSpec* ActionOfButton(std::string_view button);

// Where the keyboard focus is, as far as keys are concerned.
enum class FocusKind { Control, TextBox, Pane };
// Whether a key bound to `action` runs it while the focus is of `kind`. A page's own
// form fields are asked first by the pane, which hands on only keys the page left alone.
bool KeyRunsAction(const ActionSpec& action, FocusKind kind);

// Every focusable control in reading order, then the two panes ("WB1", "WB2") once each:
// the top row, the right-hand column down to the companion links, the strip, the close
// button of the message bar while it shows, the upper pane, the lower pane. The panes come last: Tab goes through each link of a page, and a
// thread of a thousand comments would stand between the reader and every control after it.
inline constexpr std::string_view kFocusOrder[] = {
    "commandBack",   "commandForward", "commandUpdate",    "cmdRoomPelo",   "cmdRoomOruki",
    "cmdRoomZabe",   "cmdRoomKune",    "cmdRoomTabeno",    "cmdRoomRimaso", "cmdList",
    "commandHowtouse", "commandEnd",   "commandCT",        "cmdOpenSettei", "chkSaikin",
    "textLast_Access", "cmdPost",      "cmdUpdate",        "commandSearch", "commandStop",
    "textIP",        "commandChat",    "commandChat2",     "cmdWatch",      "cmdWatchList",  "cmdLive",
    "Command1",      "Command2",       "cmdCopyUrl",       "commandInyou",  "textURL",
    "textMSGNo",     "commandMSGNoClear", "cmdShowSled",   "txtAllComment", "txtLastCommentNo",
    "messageBarClose", "cmdRetrySaved", "WB1", "WB2",
};
// The control after (or before) `now` in the focus order, round the end; the first (or
// last) one when `now` is in none.
std::string_view NextInFocusOrder(std::string_view now, bool forward);

// F6 moves between three areas: the controls, the upper pane, the lower pane.
enum class FocusArea { Controls, UpperPane, LowerPane };
FocusArea NextArea(FocusArea now, bool forward);

// Text size of a pane: WebKit's zoom level, in the steps browsers use.
inline constexpr double kZoomLevels[] = {0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.2, 1.33, 1.5, 1.7, 2.0, 2.4, 3.0};
// The next step up (direction > 0) or down from `level`; 1.0 for direction 0.
double ZoomStep(double level, int direction);
// As kept in window.ini: a whole percentage, so no locale's decimal point is involved.
std::string ZoomText(double level);
// A level read back; none for text that is no percentage within the steps' range.
std::optional<double> ParseZoom(std::string_view text);

// What the find bar says for a count of matches (none: nothing asked yet).
std::string FindStatusText(std::optional<unsigned> matches);

// A key as the window writes it, from GTK's accelerator syntax: "<Alt>Left" is "Alt+←",
// "<Control><Shift>g" is "Ctrl+Shift+G", "<Control>plus" is "Ctrl++".
std::string KeyText(std::string_view accelerator);
// The keys worth showing for an action: its first two, without the keypad's copies.
std::vector<std::string_view> ShownKeys(const ActionSpec& action);

// The list of keys (Ctrl+?): each action with keys under its heading, the keys a thread
// page answers, and what the mouse does.
struct ShortcutRow {
  std::string keys;   // "Alt+← / Alt+→"
  std::string title;  // what they do
};
struct ShortcutGroup {
  std::string title;
  std::vector<ShortcutRow> rows;
};
std::vector<ShortcutGroup> ShortcutGroups();

// What the status line says when a pane's text size changes: "上のペインの文字の大きさ 120%".
std::string ZoomStatusText(bool upper_pane, double level);

// A link that asks for a new window: board pages open in the main pane, anything else in
// the desktop's browser.
bool OpensInMainPane(std::string_view uri, std::string_view board_base_url);

// The items of a pane's context menu, by what is under the pointer. On the page itself
// (no link, image, selection or field) it offers what a browser's does: 戻る, 進む, 更新,
// the window's own commands.
enum class PaneMenuEntry {
  Back, Forward, Reload, OpenInBrowser, CopyLinkUrl, CopyImage, Cut, Copy, Paste, SelectAll, Find
};
struct PaneMenuTarget {
  std::string_view link_uri;  // empty: no link
  bool selection, editable, image;
};
std::vector<PaneMenuEntry> PaneMenuEntries(const PaneMenuTarget& target);
std::string_view PaneMenuLabel(PaneMenuEntry entry);
// Only web addresses are handed to the desktop's browser, never other schemes.
bool IsWebAddress(std::string_view uri);


}  // namespace nobaru::main_window
