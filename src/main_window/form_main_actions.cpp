/*
 * Lookups and small texts for the main window's keyboard, zoom and pane menus, all read from the
 * fixed tables kActions, kFocusOrder and kZoomLevels. Actions are found by name or button, and a
 * key runs one unless a text box keeps it. Focus moves through a ring of controls and a ring of
 * three areas. Zoom levels are stepped, parsed from a typed percent and shown as one. Accelerator
 * strings become shown key texts, which build the shortcut help, and a pane's context menu gets
 * its entries and labels from what was clicked.
 */
#include "main_window/form_main_actions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>

namespace nobaru::main_window {

// A linear scan where the first entry with the name wins; null when none has it.
const ActionSpec* FindAction(std::string_view name) {
  for (const ActionSpec& a : kActions)
    if (a.name == name) return &a;
  return nullptr;
}

const ActionSpec* ActionOfButton(std::string_view button) {
  // Without this, an empty button name would match every action that has no button.
  if (button.empty()) return nullptr;
  for (const ActionSpec& a : kActions)
    if (a.button == button) return &a;
  return nullptr;
}

bool KeyRunsAction(const ActionSpec& action, FocusKind kind) {
  // A focused text box keeps the keys of actions marked text_keeps, such as typing keys; any other
  // focus lets them run.
  return !(kind == FocusKind::TextBox && action.text_keeps);
}

std::string_view NextInFocusOrder(std::string_view now, bool forward) {
  const auto begin = std::begin(kFocusOrder), end = std::end(kFocusOrder);
  const auto at = std::find(begin, end, now);
  const auto count = static_cast<std::ptrdiff_t>(std::size(kFocusOrder));
  // A control outside the ring starts it at its first member going forward, or at its last going
  // back.
  if (at == end) return forward ? *begin : *(end - 1);
  const std::ptrdiff_t i = at - begin;
  // Adding count-1 rather than subtracting 1 keeps the index from going negative: with 5 controls,
  // stepping back from 0 gives (0+4)%5 = 4, the last.
  return kFocusOrder[(i + (forward ? 1 : count - 1)) % count];
}

FocusArea NextArea(FocusArea now, bool forward) {
  constexpr int kAreas = 3;
  const int i = static_cast<int>(now);
  // The same wraparound over the three areas: going back from area 0 gives area 2.
  return static_cast<FocusArea>((i + (forward ? 1 : kAreas - 1)) % kAreas);
}

double ZoomStep(double level, int direction) {
  // Direction 0 resets to 100%.
  if (direction == 0) return 1.0;
  // A level between two steps (one kept by an older build, say) goes to the nearer one
  // in that direction, never past it.
  constexpr double kSame = 0.005;
  if (direction > 0) {
    // A level within 0.005 of a step counts as that step, so the next one above it is returned; at
    // the top, the top step stays.
    for (double step : kZoomLevels)
      if (step > level + kSame) return step;
    return std::end(kZoomLevels)[-1];
  }
  for (auto it = std::rbegin(kZoomLevels); it != std::rend(kZoomLevels); ++it)
    if (*it < level - kSame) return *it;
  return kZoomLevels[0];
}

std::string ZoomText(double level) {
  // Rounded to the nearest percent, so 0.9 shows as "90".
  return std::to_string(static_cast<int>(std::lround(level * 100.0)));
}

std::optional<double> ParseZoom(std::string_view text) {
  int percent = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), percent);
  // from_chars takes no spaces or '+', and the end check refuses any text after the digits: "110"
  // gives 1.10, while "110%" gives nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const double level = percent / 100.0;
  // Accepts the table's range, with the same 0.005 margin ZoomStep uses.
  if (level < kZoomLevels[0] - 0.005 || level > std::end(kZoomLevels)[-1] + 0.005)
    return std::nullopt;
  return level;
}

std::string FindStatusText(std::optional<unsigned> matches) {
  // No search gives an empty text, and zero matches gives a text of its own.
  if (!matches) return "";
  if (*matches == 0) return "見つかりません";
  return std::to_string(*matches) + " 件";
}

std::string KeyText(std::string_view accelerator) {
  std::string text;
  // Each "<...>" modifier becomes a prefix: "<Control><Shift>plus" gives "Ctrl+Shift+", then
  // "plus" gives "+", so "Ctrl+Shift++". An unclosed '<' stops the loop, and the rest is shown as
  // it stands.
  while (accelerator.starts_with('<')) {
    const std::size_t end = accelerator.find('>');
    if (end == std::string_view::npos) break;
    const std::string_view modifier = accelerator.substr(1, end - 1);
    text += modifier == "Control" || modifier == "Primary" ? "Ctrl+"
            : modifier == "Shift"                          ? "Shift+"
            : modifier == "Alt"                            ? "Alt+"
                                                           : std::string(modifier) + "+";
    accelerator.remove_prefix(end + 1);
  }
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"Left", "←"},    {"Right", "→"},   {"Up", "↑"},        {"Down", "↓"},
      {"plus", "+"},    {"minus", "-"},   {"equal", "="},     {"question", "?"},
      {"slash", "/"},   {"Escape", "Esc"}, {"Return", "Enter"}, {"Tab", "Tab"},
  };
  for (const auto& [name, shown] : kNames)
    if (accelerator == name) return text + std::string(shown);
  // A single letter is shown upper-case: "<Control>d" gives "Ctrl+D".
  if (accelerator.size() == 1) {
    const char c = accelerator[0];
    return text + std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return text + std::string(accelerator);
}

std::vector<std::string_view> ShownKeys(const ActionSpec& action) {
  std::vector<std::string_view> keys;
  // Keypad keys and empty entries are skipped, and at most two keys are kept.
  for (std::string_view key : action.keys)
    if (!key.empty() && key.find("KP_") == std::string_view::npos && keys.size() < 2)
      keys.push_back(key);
  return keys;
}

std::vector<ShortcutGroup> ShortcutGroups() {
  std::vector<ShortcutGroup> groups;
  for (const ActionSpec& a : kActions) {
    std::string keys;
    for (std::string_view key : ShownKeys(a)) keys += (keys.empty() ? "" : " / ") + KeyText(key);
    if (keys.empty()) continue;
    // A new group starts whenever the group title differs from the previous action's, so the order
    // of kActions decides the grouping.
    if (groups.empty() || groups.back().title != a.group) groups.push_back({std::string(a.group), {}});
    groups.back().rows.push_back({keys, std::string(a.title)});
  }
  for (ShortcutGroup& group : groups)
    if (group.title == kGroupView)
      group.rows.push_back({"Tab / Shift+Tab", "次のコントロール・前のコントロール"});
  // These keys and mouse actions are handled outside kActions, so they are added as fixed groups.
  groups.push_back({"スレッドを読む（ページの中で）",
                    {{"N", "次の新着コメントへ"},
                     {"P", "前の新着コメントへ"},
                     {"Enter", "たたんだコメントを開く（たたんだ行の上で）"}}});
  groups.push_back({"マウス",
                    {{"戻るボタン / 進むボタン", "戻る・進む"},
                     {"Ctrl+ホイール", "ポインタの下のペインの文字の大きさ"},
                     {"Ctrl+クリック / 中クリック", "リンクをブラウザで開く"}}});
  return groups;
}

std::string ZoomStatusText(bool upper_pane, double level) {
  return std::string(upper_pane ? "上" : "下") + "のペインの文字の大きさ " +
         std::to_string(static_cast<int>(std::lround(level * 100.0))) + "%";
}

bool OpensInMainPane(std::string_view uri, std::string_view board_base_url) {
  // A plain prefix test; an empty base matches nothing, so no link opens in the main pane.
  return !board_base_url.empty() && uri.starts_with(board_base_url);
}

bool IsWebAddress(std::string_view uri) {
  auto starts = [uri](std::string_view scheme) {
    if (uri.size() < scheme.size()) return false;
    // The scheme is compared without regard to case, against lower-case literals.
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

std::vector<PaneMenuEntry> PaneMenuEntries(const PaneMenuTarget& t) {
  std::vector<PaneMenuEntry> entries;
  // Navigation entries appear only for a click on plain page background.
  if (t.link_uri.empty() && !t.selection && !t.editable && !t.image)
    entries.insert(entries.end(), {PaneMenuEntry::Back, PaneMenuEntry::Forward,
                                   PaneMenuEntry::Reload});
  if (!t.link_uri.empty()) {
    if (IsWebAddress(t.link_uri)) entries.push_back(PaneMenuEntry::OpenInBrowser);
    entries.push_back(PaneMenuEntry::CopyLinkUrl);
  }
  if (t.image) entries.push_back(PaneMenuEntry::CopyImage);
  // An editable field offers the full edit entries even with a selection; Find always comes last.
  if (t.editable) {
    entries.insert(entries.end(), {PaneMenuEntry::Cut, PaneMenuEntry::Copy, PaneMenuEntry::Paste,
                                   PaneMenuEntry::SelectAll});
  } else if (t.selection) {
    entries.push_back(PaneMenuEntry::Copy);
  }
  entries.push_back(PaneMenuEntry::Find);
  return entries;
}

std::string_view PaneMenuLabel(PaneMenuEntry entry) {
  switch (entry) {
    case PaneMenuEntry::Back:
      return "戻る";
    case PaneMenuEntry::Forward:
      return "進む";
    case PaneMenuEntry::Reload:
      return "更新";
    case PaneMenuEntry::OpenInBrowser:
      return "ブラウザで開く";
    case PaneMenuEntry::CopyLinkUrl:
      return "リンクのURLをコピー";
    case PaneMenuEntry::CopyImage:
      return "画像をコピー";
    case PaneMenuEntry::Cut:
      return "切り取り";
    case PaneMenuEntry::Copy:
      return "コピー";
    case PaneMenuEntry::Paste:
      return "貼り付け";
    case PaneMenuEntry::SelectAll:
      return "すべて選択";
    case PaneMenuEntry::Find:
      return "ページ内を検索…";
  }
  // A value outside the enum gets an empty label.
  return "";
}

}  // namespace nobaru::main_window
