#pragma once

// formMain's controls in one place: name, caption and twip rectangle (what a click runs is
// in form_main_actions.h).
// The view lays out and wires every control from these tables.

#include <string_view>

#include "main_window/form_main.h"

namespace nobaru::main_window {

struct TwipRect {
  int left, top, width, height;
};

struct ButtonSpec {
  std::string_view name;
  std::string_view caption;
  TwipRect rect;
  // Extra style class for small captions ("strip"), or empty.
  std::string_view style;
};

struct EntrySpec {
  std::string_view name;
  // What assistive technology reads for the box.
  std::string_view accessible_name;
  TwipRect rect;
  std::string_view style;
  bool editable;
};

struct LabelSpec {
  std::string_view name;
  std::string_view text;
  TwipRect rect;
  std::string_view style;
};

// A window made larger than its design gives the extra room to the panes: the upper one
// takes its share of the height, the strip between them and everything below move down
// by that share, and the right-hand column (and the right part of the strip) moves with
// the right edge. At the design size every control keeps its rectangle.
enum class Stretch { Keep, Width, UpperPane, LowerPane };
TwipRect GrownRect(const TwipRect& design, Stretch stretch, int extra_width, int extra_height);

inline constexpr int kDesignWidthTwips = 14745, kDesignHeightTwips = 10680;
// No text of the window is smaller than this many logical pixels (9 pt at 96 dpi): the
// size the twip layout was drawn for, and the least at which a kanji keeps its strokes
// apart. A window too small for it scrolls rather than shrinking its text.
inline constexpr int kLegibleTextPx = 12;
// The panes never get shorter than this to make room.
inline constexpr int kMinUpperPaneTwips = 2400, kMinLowerPaneTwips = 1800;

// How the layout uses a client area. Larger than the design, the panes take the extra
// room (GrownRect). Shorter, the rows give up the free room between the right-hand
// column's controls, above the strip and below it, and the panes beside them give up as
// much: every control keeps its size and its text. Narrower than the design, or shorter
// than that allows, the layout keeps its smallest size and the window scrolls.
struct LayoutFit {
  int extra_width = 0, extra_height = 0;  // the area's room beyond the design, each >= 0
  int upper_short = 0;  // what the rows beside the upper pane give up, and that pane
  int lower_short = 0;  // what the rows beside the lower pane give up, and that pane
  int width = kDesignWidthTwips, height = kDesignHeightTwips;  // the layout's own size
};
LayoutFit FitLayout(int width_twips, int height_twips);
// A control's rectangle in that layout.
TwipRect FittedRect(const TwipRect& design, Stretch stretch, const LayoutFit& fit);

struct TwipSize {
  int width, height;
};
// The smallest client area the layout fits without scrolling.
TwipSize SmallestLayout();
// The size a window opens at in a work area (both in twips): the design size where it
// fits, else as wide and as high as the work area lets it be, each on its own.
TwipSize OpeningSize(int work_width_twips, int work_height_twips);

inline constexpr TwipRect kWB1Rect{120, 360, 11775, 6975};
inline constexpr TwipRect kWB2Rect{120, 7800, 11775, 2895};
inline constexpr TwipRect kStripRect{120, 7320, 14535, 495};
inline constexpr TwipRect kChkSaikinRect{12000, 1800, 2415, 495};
inline constexpr TwipRect kProgressBarRect{3840, 7560, 6255, 255};
inline constexpr TwipRect kShape10Rect{13320, 3840, 1335, 135};
// Room buttons sit at their RoomTable left; markers and indicators are under them.
inline constexpr int kRoomButtonWidth = 1215, kRoomButtonHeight = 255;
inline constexpr TwipRect kImageRect{15000, 360, 2655, 945};
inline constexpr std::string_view kChkSaikinCaption = "前回アクセス以降更新分を読み書き対象にする";

inline constexpr ButtonSpec kButtons[] = {
    {"commandBack", "戻る", {120, 0, 855, 375}, ""},
    {"commandForward", "進む", {960, 0, 855, 375}, ""},
    {"commandUpdate", "更新", {1920, 0, 855, 375}, ""},
    {"cmdList", "リスト", {10320, 0, 1575, 375}, ""},
    {"commandHowtouse", "使い方", {12000, 0, 1335, 375}, ""},
    {"commandEnd", "終了", {13320, 0, 1335, 375}, ""},
    {"cmdCopyUrl",
     "URLをクリップボードにコピー",
     {360, 7320, 3255, 255},
     "strip"},
    {"commandInyou",
     "引用符号［>>］をクリップボードに付加",
     {360, 7560, 3255, 255},
     "strip"},
    {"commandMSGNoClear",
     "Clear",
     {10200, 7560, 795, 240},
     "strip"},
    {"cmdShowSled", "表示", {11040, 7560, 855, 240}, "strip"},
    {"commandCT", "Vorez Odedo", {12000, 1320, 1335, 375}, ""},
    {"cmdOpenSettei", "設定", {13320, 1320, 1335, 375}, ""},
    {"cmdPost", "新規投稿", {12000, 3480, 1335, 375}, ""},
    {"cmdUpdate", "更新告知", {13320, 3480, 1335, 375}, ""},
    {"commandSearch", "検索", {12000, 4680, 1335, 375}, ""},
    {"commandStop", "読込中止", {13320, 4680, 1335, 375}, ""},
    {"commandChat", "のばるチャット", {12000, 5400, 1335, 255}, ""},
    {"commandChat2", "使い方", {13320, 5400, 1335, 255}, ""},
    // Watched threads: the sign on the open one (and Ctrl+D), and their list.
    {"cmdWatch", "☆ お気に入りに追加", {12000, 5880, 2655, 375}, ""},
    {"cmdWatchList", "お気に入り一覧", {12000, 6360, 2655, 375}, ""},
    // The open thread's automatic update: a switch, pressed while it is on.
    {"cmdLive", "自動更新", {12000, 6840, 2655, 375}, ""},
    {"Command1", "ぴよけら", {12000, 8040, 2535, 375}, ""},
    {"Command2", "ぬぺろ", {12000, 9480, 2535, 375}, ""},
};

inline constexpr EntrySpec kEntries[] = {
    {"textURL", "状態とページのアドレス", {3840, 7360, 6255, 270}, "on-blue", false},
    {"textMSGNo", "スレッド番号", {10200, 7340, 1695, 225}, "", true},
    {"txtAllComment", "コメント数", {12240, 7350, 615, 240}, "on-blue", true},
    // Ends with the strip, not over the lower pane.
    {"txtLastCommentNo", "前回までに読んだコメント番号", {12240, 7605, 615, 210}, "on-blue", true},
    {"textLast_Access", "前回のアクセス日時", {12000, 2640, 2655, 270}, "", true},
    // 30 twips short of the design's 270: the chat buttons begin at 5400.
    {"textIP", "このコンピュータのIPアドレス", {12000, 5160, 2655, 240}, "", false},
};

inline constexpr LabelSpec kLabels[] = {
    {"Label1", "のｺﾒﾝﾄがあります", {12900, 7350, 1755, 240}, "on-blue"},
    {"Label22", "まで既読です", {12900, 7605, 1755, 210}, "on-blue"},
    // The design gives these two no width: they reach the window's edge.
    {"Label7", "前回のアクセスは・・・（修正可）", {12000, 2400, 2745, 240}, ""},
    {"Label2", "2001/01/01のように日付だけも可", {12120, 3000, 2625, 240}, "hint"},
    {"Label5", "ぴよけらライブカム", {12000, 8400, 2535, 255}, ""},
    {"Label6",
     "ぴよけらライブカムは「ぴよけら」トップメニューのリンクをたどってください",
     {12120, 8760, 2415, 615},
     "hint"},
};

}  // namespace nobaru::main_window
