#include "reader/hide_list.h"

#include <algorithm>
#include <filesystem>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/text_file.h"
#include "core/utf8.h"
#include "reader/text_fold.h"

namespace nobaru::reader {

namespace {

constexpr std::string_view kWordPrefix = "word:";
constexpr std::string_view kNamePrefix = "name:";
constexpr std::string_view kLabelMark = "投稿番号";

template <class List>
auto& Entries(List& list, HideKind kind) {
  return kind == HideKind::Word ? list.words : list.names;
}

// The entry's place in its list, compared folded; end when absent.
template <class Entries>
auto FindFolded(Entries& entries, std::string_view entry) {
  const std::string key = FoldForMatch(entry);
  return std::find_if(entries.begin(), entries.end(),
                      [&](const std::string& e) { return FoldForMatch(e) == key; });
}

bool Take(std::vector<std::string>& entries, std::string_view raw) {
  std::string entry = TrimBlanks(raw);
  if (entry.empty() || FindFolded(entries, entry) != entries.end()) return false;
  entries.push_back(std::move(entry));
  return true;
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0xA0; }
bool IsDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９'); }

std::string KindWord(HideKind kind) { return kind == HideKind::Word ? "語" : "名前"; }

}  // namespace

HideList HideListFromLines(const std::vector<std::string>& lines) {
  HideList list;
  for (const std::string& line : lines) {
    const std::string_view l = line;
    if (l.starts_with('#')) list.notes.push_back(line);
    else if (l.starts_with(kNamePrefix)) Take(list.names, l.substr(kNamePrefix.size()));
    else if (l.starts_with(kWordPrefix)) Take(list.words, l.substr(kWordPrefix.size()));
    else Take(list.words, l);
  }
  return list;
}

std::vector<std::string> HideListLines(const HideList& list) {
  std::vector<std::string> lines = list.notes;
  for (const std::string& w : list.words) lines.push_back(std::string(kWordPrefix) + w);
  for (const std::string& n : list.names) lines.push_back(std::string(kNamePrefix) + n);
  return lines;
}

std::string PosterName(std::string_view label) {
  const std::size_t mark = label.find(kLabelMark);
  if (mark == std::string_view::npos) return "";
  const std::u32string rest = Utf8ToU32(label.substr(mark + kLabelMark.size()));
  std::size_t i = 0;
  if (i < rest.size() && IsBlank(rest[i])) ++i;
  const std::size_t digits = i;
  while (i < rest.size() && IsDigit(rest[i])) ++i;
  if (i == digits) return "";
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  const std::size_t from = i;
  // The board parts its label with ideographic spaces; a name may hold an ASCII one.
  const std::size_t wide = rest.find(U'\u3000', from);
  std::size_t to = from;
  if (wide != std::u32string::npos) to = wide;
  else
    while (to < rest.size() && !IsBlank(rest[to])) ++to;
  return TrimBlanks(U32ToUtf8(rest.substr(from, to - from)));
}

HideMatcher::HideMatcher(const HideList& list) {
  const auto take = [](const std::vector<std::string>& from, std::vector<Entry>& to) {
    for (const std::string& e : from) {
      if (CharCount(e) > kHideEntryMaxChars) continue;
      std::string folded = FoldForMatch(e);
      if (!folded.empty()) to.push_back({std::move(folded), e});
    }
  };
  take(list.words, words_);
  take(list.names, names_);
}

std::optional<std::string> HideMatcher::Why(std::string_view folded_name,
                                            std::string_view folded_text) const {
  for (const Entry& w : words_)
    if (folded_text.find(w.folded) != std::string_view::npos) return "非表示（NG語: " + w.shown + "）";
  if (!folded_name.empty())
    for (const Entry& n : names_)
      if (n.folded == folded_name) return "非表示（NG名: " + n.shown + "）";
  return std::nullopt;
}

std::optional<std::string> HiddenReason(const HideList& list, std::string_view label,
                                        std::string_view text) {
  const HideMatcher matcher(list);
  return matcher.Why(matcher.NeedsName() ? FoldForMatch(PosterName(label)) : "",
                     matcher.NeedsText() ? FoldForMatch(text) : "");
}

HideListStore::HideListStore(std::string path) : path_(std::move(path)) {}

std::string HideListStore::Load() {
  std::error_code ec;
  const auto status = std::filesystem::status(path_, ec);
  writable_ = true;
  load_problem_.clear();
  try {
    if (status.type() == std::filesystem::file_type::not_found) list_ = {};
    else if (ec || status.type() != std::filesystem::file_type::regular) throw Failure(path_);
    else list_ = HideListFromLines(ReadTextLines(path_));
  } catch (const Failure&) {
    // What the file holds is unknown: it is not written over in this run.
    writable_ = false;
    load_problem_ = std::string("非表示リスト（") + kHideListFileName +
                    "）を読めませんでした。変更はこの実行の間だけ有効で、ファイルには保存しません";
  }
  changed_.emit();
  return load_problem_;
}

std::string HideListStore::Add(HideKind kind, std::string_view raw) {
  const std::string entry = TrimBlanks(raw);
  if (entry.empty()) return KindWord(kind) + "を入力してください";
  if (entry.find_first_of("\r\n") != std::string::npos)
    return "改行を含む" + KindWord(kind) + "は登録できません";
  if (CharCount(entry) > kHideEntryMaxChars)
    return KindWord(kind) + "が長すぎます（" + std::to_string(kHideEntryMaxChars) + " 字まで）";
  // A character the file cannot hold would come back as "?" and hide far too much.
  if (Cp932ToUtf8(Utf8ToCp932(entry)) != entry)
    return "「" + entry + "」にはファイルに保存できない文字があるため登録できません";
  std::vector<std::string>& entries = Entries(list_, kind);
  if (const auto same = FindFolded(entries, entry); same != entries.end())
    return "「" + *same + "」として、すでに登録されています";
  entries.push_back(entry);
  changed_.emit();
  return Save();
}

bool HideListStore::Has(HideKind kind, std::string_view entry) const {
  const auto& entries = Entries(list_, kind);
  return FindFolded(entries, TrimBlanks(entry)) != entries.end();
}

std::string HideListStore::Remove(HideKind kind, std::string_view entry) {
  std::vector<std::string>& entries = Entries(list_, kind);
  const auto it = FindFolded(entries, entry);
  if (it == entries.end()) return "「" + std::string(entry) + "」は登録されていません";
  entries.erase(it);
  changed_.emit();
  return Save();
}

std::string HideListStore::Save() {
  if (!writable_)
    return std::string("非表示リスト（") + kHideListFileName +
           "）を読めなかったため、変更は保存していません（この実行の間だけ有効です）";
  try {
    WriteTextLines(path_, HideListLines(list_), Unmappable::Question);
    return "";
  } catch (const Failure&) {
    return std::string("非表示リスト（") + kHideListFileName +
           "）を保存できませんでした。変更はこの実行の間だけ有効です";
  }
}

}  // namespace nobaru::reader
