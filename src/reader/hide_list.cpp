/*
 * Reads and writes the hidden list's lines, finds the poster name in a comment label, and decides
 * whether a comment is hidden. All matching compares texts folded with FoldForMatch: HideMatcher
 * folds the list once, and Why looks for words as substrings of the folded text and compares names
 * with the whole folded poster name. HideListStore holds the list in memory. Load sets writable_
 * and load_problem_; Add and Remove check the entry, change the list, emit changed_ and then call
 * Save, which writes only while the last Load read the file or found none. ProposeHideEntry and
 * HideEntryRefusal supply the text and the refusal that the confirmation dialog shows.
 */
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
  // Works on const and non-const lists alike, so Has gets a const vector and Add and Remove a
  // vector they can change.
  return kind == HideKind::Word ? list.words : list.names;
}

// The entry's place in its list, compared folded; end when absent.
template <class Entries>
auto FindFolded(Entries& entries, std::string_view entry) {
  // The key is folded once, but each listed entry is folded again on every call.
  const std::string key = FoldForMatch(entry);
  return std::find_if(entries.begin(), entries.end(),
                      [&](const std::string& e) { return FoldForMatch(e) == key; });
}

bool Take(std::vector<std::string>& entries, std::string_view raw) {
  std::string entry = TrimBlanks(raw);
  // An entry that is empty after trimming, or equal to one already taken once folded, is dropped,
  // so the first spelling in the file wins.
  if (entry.empty() || FindFolded(entries, entry) != entries.end()) return false;
  entries.push_back(std::move(entry));
  return true;
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0xA0; }
bool IsDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９'); }
bool IsColon(char32_t c) { return c == U':' || c == U'：'; }

// Where a field's name and its colon end ("名前：", "投稿日 :"), or 0 when none starts at
// `at`; with `name_only`, only the fields that hold the poster's name.
std::size_t FieldEnd(const std::u32string& text, std::size_t at, bool name_only = false) {
  static const std::u32string kFields[] = {U"名前", U"お名前", U"投稿者", U"Name", U"NAME",
                                           U"name", U"投稿日", U"日時", U"日付", U"Date", U"date"};
  // The first six kFields are the name fields, so those six must stay at the front of the array.
  constexpr std::size_t kNameFields = 6;
  for (std::size_t k = 0; k < (name_only ? kNameFields : std::size(kFields)); ++k) {
    const std::u32string& f = kFields[k];
    // at may equal the text's size; compare then sees an empty substring, and no field matches.
    if (text.compare(at, f.size(), f) != 0) continue;
    std::size_t i = at + f.size();
    while (i < text.size() && IsBlank(text[i])) ++i;
    // Blanks may stand between the field name and its colon, so "投稿日 :" ends just after the colon.
    if (i < text.size() && IsColon(text[i])) return i + 1;
  }
  return 0;
}

std::string KindWord(HideKind kind) { return kind == HideKind::Word ? "語" : "名前"; }

}  // namespace

HideList HideListFromLines(const std::vector<std::string>& lines) {
  HideList list;
  for (const std::string& line : lines) {
    const std::string_view l = line;
    // A "#" line is kept whole as a note. After a "name:" or "word:" prefix the rest is trimmed,
    // so "name: 太郎" gives "太郎", and any other line is taken whole as a word.
    if (l.starts_with('#')) list.notes.push_back(line);
    else if (l.starts_with(kNamePrefix)) Take(list.names, l.substr(kNamePrefix.size()));
    else if (l.starts_with(kWordPrefix)) Take(list.words, l.substr(kWordPrefix.size()));
    else Take(list.words, l);
  }
  return list;
}

std::vector<std::string> HideListLines(const HideList& list) {
  // Notes are written first, so reading and writing the file moves every note to the top, wherever
  // it stood.
  std::vector<std::string> lines = list.notes;
  for (const std::string& w : list.words) lines.push_back(std::string(kWordPrefix) + w);
  for (const std::string& n : list.names) lines.push_back(std::string(kNamePrefix) + n);
  return lines;
}

std::string PosterName(std::string_view label) {
  // Example "投稿番号 12 ：太郎 ：日時": the mark and the digits 12 are passed, the colon sets colons, the
  // name runs from 太郎 to the blank before the next colon, and the result is "太郎".
  std::u32string rest = Utf8ToU32(label);
  const std::u32string mark = Utf8ToU32(kLabelMark);
  std::size_t i = rest.find(mark);
  const bool marked = i != std::u32string::npos;
  // Without the mark, the search starts at the label's start, so the label must then begin with
  // the number.
  i = marked ? i + mark.size() : 0;
  const auto skip_blanks = [&](std::size_t at) {
    while (at < rest.size() && IsBlank(rest[at])) ++at;
    return at;
  };
  i = skip_blanks(i);
  const std::size_t digits = i;
  while (i < rest.size() && IsDigit(rest[i])) ++i;
  // A label without a number has no name this code can find.
  if (i == digits) return "";
  i = skip_blanks(i);
  // Boards part a label with ideographic spaces, or with colons ("12 ：太郎 ：日時"), or
  // name their fields ("名前：太郎 投稿日：…").
  bool colons = i < rest.size() && IsColon(rest[i]);
  if (colons) i = skip_blanks(i + 1);
  else if (const std::size_t field = FieldEnd(rest, i, true); field != 0) {
    colons = true;
    i = skip_blanks(field);
  }
  // Without the board's mark only a colon-parted label says where its name is.
  if (!marked && !colons) return "";
  const std::size_t from = i;
  const bool wide = rest.find(U'\u3000', from) != std::u32string::npos;
  std::size_t to = from;
  for (; to < rest.size(); ++to) {
    const char32_t c = rest[to];
    if (c == U'\u3000' || (colons && IsColon(c))) break;
    if (!IsBlank(c)) continue;
    // In a plain label the first blank ends the name: "投稿番号 3 太郎 日時" gives "太郎".
    if (!wide && !colons) break;
    if (wide) continue;  // a name may hold an ASCII blank
    // Between colons a blank ends the name only before the next part: a colon, a date, a
    // field.
    const std::size_t next = skip_blanks(to);
    // "12：John Smith 投稿日：…" keeps "John Smith": the blank before Smith is passed, and the blank
    // before 投稿日, a field, ends the name.
    if (next == rest.size() || IsColon(rest[next]) || IsDigit(rest[next]) || FieldEnd(rest, next))
      break;
  }
  // Trimmed again, because a wide label can leave ASCII blanks at either end of the name.
  return TrimBlanks(U32ToUtf8(rest.substr(from, to - from)));
}

HideMatcher::HideMatcher(const HideList& list) {
  const auto take = [](const std::vector<std::string>& from, std::vector<Entry>& to) {
    for (const std::string& e : from) {
      // HideListFromLines takes entries of any length, so the cap is applied here as well, counted
      // in characters.
      if (CharCount(e) > kHideEntryMaxChars) continue;
      std::string folded = FoldForMatch(e);
      // An entry that folds to nothing is dropped, since an empty folded word would be found in
      // every text.
      if (!folded.empty()) to.push_back({std::move(folded), e});
    }
  };
  take(list.words, words_);
  take(list.names, names_);
}

std::optional<std::string> HideMatcher::Why(std::string_view folded_name,
                                            std::string_view folded_text) const {
  // Words are checked before names and in list order, so the reason names the first listed word
  // that is found.
  for (const Entry& w : words_)
    if (folded_text.find(w.folded) != std::string_view::npos) return "非表示（NG語: " + w.shown + "）";
  // An empty name never matches, so a label without a poster name can be hidden only by a word.
  if (!folded_name.empty())
    for (const Entry& n : names_)
      if (n.folded == folded_name) return "非表示（NG名: " + n.shown + "）";
  return std::nullopt;
}

std::optional<std::string> HiddenReason(const HideList& list, std::string_view label,
                                        std::string_view text) {
  const HideMatcher matcher(list);
  // A side with no entries is not folded, and the empty string passed for it meets an empty list
  // in Why. The matcher is built anew on each call.
  return matcher.Why(matcher.NeedsName() ? FoldForMatch(PosterName(label)) : "",
                     matcher.NeedsText() ? FoldForMatch(text) : "");
}

HideListStore::HideListStore(std::string path) : path_(std::move(path)) {}

std::string HideListStore::Load() {
  std::error_code ec;
  const auto status = std::filesystem::status(path_, ec);
  // Reset first, so a Load that succeeds after a failed one makes the store writable again.
  writable_ = true;
  load_problem_.clear();
  try {
    // The type is tested before ec, so a missing file counts as an empty list. A status error, a
    // directory or another non-regular file, or a read failure leaves writable_ false and list_ as
    // it was.
    if (status.type() == std::filesystem::file_type::not_found) list_ = {};
    else if (ec || status.type() != std::filesystem::file_type::regular) throw Failure(path_);
    else list_ = HideListFromLines(ReadTextLines(path_));
  } catch (const Failure&) {
    // What the file holds is unknown: it is not written over in this run.
    writable_ = false;
    load_problem_ = std::string("非表示リスト（") + kHideListFileName +
                    "）を読めませんでした。変更はこの実行の間だけ有効で、ファイルには保存しません";
  }
  // Emitted whether or not reading worked, so listeners show the list as it stands now.
  changed_.emit();
  return load_problem_;
}

HideProposal ProposeHideEntry(std::string_view handed) {
  HideProposal proposal;
  // Only the first line is kept, so "abc\r\ndef" gives "abc". The cut counts code points, so no
  // character is split: a 105-character selection keeps 100 and sets cut.
  std::u32string text = Utf8ToU32(TrimBlanks(handed.substr(0, handed.find_first_of("\r\n"))));
  if (text.size() > kHideEntryMaxChars) {
    text.resize(kHideEntryMaxChars);
    proposal.cut = true;
  }
  // Trimmed once more, because the cut can leave blanks at the end.
  proposal.text = TrimBlanks(U32ToUtf8(text));
  return proposal;
}

std::string HideEntryRefusal(HideKind kind, std::string_view text) {
  const std::string entry = TrimBlanks(text);
  // The text is trimmed first, so one made only of blanks is refused as empty.
  if (entry.empty()) return KindWord(kind) + "を入力してください";
  // The file holds one entry a line, so a line break would split the entry when it is written.
  if (entry.find_first_of("\r\n") != std::string::npos)
    return "改行を含む" + KindWord(kind) + "は登録できません";
  if (CharCount(entry) > kHideEntryMaxChars)
    return KindWord(kind) + "が長すぎます（" + std::to_string(kHideEntryMaxChars) + " 字まで）";
  return "";
}

std::string HideListStore::Add(HideKind kind, std::string_view raw) {
  const std::string entry = TrimBlanks(raw);
  if (std::string refusal = HideEntryRefusal(kind, entry); !refusal.empty()) return refusal;
  // A character the file cannot hold would come back as "?" and hide far too much.
  if (Cp932ToUtf8(Utf8ToCp932(entry)) != entry)
    return "「" + entry + "」にはファイルに保存できない文字があるため登録できません";
  std::vector<std::string>& entries = Entries(list_, kind);
  // A duplicate is reported with the spelling already listed, which may differ from the one typed.
  if (const auto same = FindFolded(entries, entry); same != entries.end())
    return "「" + *same + "」として、すでに登録されています";
  // Kept and announced before Save, so the entry stays in use even when saving fails; the return
  // value is then Save's message.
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
  // Unlike Has, the entry is not trimmed before the folded search.
  const auto it = FindFolded(entries, entry);
  if (it == entries.end()) return "「" + std::string(entry) + "」は登録されていません";
  entries.erase(it);
  changed_.emit();
  return Save();
}

std::string HideListStore::Save() {
  // writable_ is false only after a Load that failed; the change still stays in memory.
  if (!writable_)
    return std::string("非表示リスト（") + kHideListFileName +
           "）を読めなかったため、変更は保存していません（この実行の間だけ有効です）";
  try {
    // Add refuses entries that would not survive CP932, so the question-mark replacement does not
    // change entries added through it.
    WriteTextLines(path_, HideListLines(list_), Unmappable::Question);
    return "";
  } catch (const Failure&) {
    return std::string("非表示リスト（") + kHideListFileName +
           "）を保存できませんでした。変更はこの実行の間だけ有効です";
  }
}

}  // namespace nobaru::reader
