#pragma once

// The reader's own list of words and names to hide, kept in "hidden.txt" in the program
// folder: CP932, CR LF, one entry a line ("word:…" or "name:…"; a line without either is
// a word; "#" starts a note line, kept as it is).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>

namespace nobaru::reader {

inline constexpr const char* kHideListFileName = "hidden.txt";

enum class HideKind { Word, Name };

struct HideList {
  std::vector<std::string> words;
  std::vector<std::string> names;
  // "#" lines of the file, written back at its top.
  std::vector<std::string> notes;
  bool operator==(const HideList&) const = default;
};

// The list from the file's lines (UTF-8). Entries are trimmed of blanks; empty ones and
// repeats (equal when folded) are dropped.
HideList HideListFromLines(const std::vector<std::string>& lines);

// The lines to write: the notes, then "word:" and "name:" lines in list order.
std::vector<std::string> HideListLines(const HideList& list);

// The poster's name in a comment's label: after "投稿番号" (or, in a label parted by
// colons, at its start) and the number, past a colon or a name field ("名前：") if one
// follows. The name runs to the next ideographic space when the label has one after it;
// in a label parted by colons to the next colon, or to a blank before a date or another
// field; else to the next blank. Empty when there is none.
std::string PosterName(std::string_view label);

// Entries longer than this many characters are not taken, and one in a file hides nothing:
// every comment is searched for every word.
inline constexpr std::size_t kHideEntryMaxChars = 100;

// What the confirmation before hiding shows first, from what a page handed over (a
// selection, a name): its first line, trimmed, cut to kHideEntryMaxChars characters
// (`cut` then says so). The reader may change it before it is kept.
struct HideProposal {
  std::string text;
  bool cut = false;
  bool operator==(const HideProposal&) const = default;
};
HideProposal ProposeHideEntry(std::string_view handed);

// Why `text` cannot be kept as a word or name to hide, in Japanese, or "": nothing but
// blanks, a line break, too long.
std::string HideEntryRefusal(HideKind kind, std::string_view text);

// The list folded once, for matching many comments against it.
class HideMatcher {
 public:
  HideMatcher() = default;
  explicit HideMatcher(const HideList& list);

  bool NeedsText() const { return !words_.empty(); }
  bool NeedsName() const { return !names_.empty(); }
  // Why a comment is hidden, from its poster name and text both folded (FoldForMatch).
  std::optional<std::string> Why(std::string_view folded_name, std::string_view folded_text) const;

 private:
  struct Entry {
    std::string folded, shown;
  };
  std::vector<Entry> words_, names_;
};

// Why a comment is hidden ("非表示（NG語: …）", "非表示（NG名: …）"), or nothing. Words are
// looked for in the text, a name is compared with the whole poster name; both folded.
std::optional<std::string> HiddenReason(const HideList& list, std::string_view label,
                                        std::string_view text);

// The list as the program holds it while it runs: one per program folder, shared by the
// list window and the page's context menu. Every change is saved at once and announced.
class HideListStore {
 public:
  explicit HideListStore(std::string path);

  // Reads the file; a missing file is an empty list. Returns what went wrong, in
  // Japanese, or "" — a file that is there but unreadable is then never written over.
  std::string Load();

  const HideList& list() const { return list_; }
  const std::string& path() const { return path_; }
  // False after a Load that could not read the file.
  bool Writable() const { return writable_; }
  // What the last Load returned.
  const std::string& LoadProblem() const { return load_problem_; }

  // Each returns "" when the entry was taken (or removed) and saved; else why not, in
  // Japanese. An entry is taken in memory even when the file cannot be written, so the
  // pages in view still follow it.
  std::string Add(HideKind kind, std::string_view entry);
  std::string Remove(HideKind kind, std::string_view entry);

  // Whether the list holds the entry, compared folded.
  bool Has(HideKind kind, std::string_view entry) const;

  // Emitted after every change of the list.
  sigc::signal<void()>& signal_changed() { return changed_; }

 private:
  std::string Save();

  std::string path_;
  HideList list_;
  bool writable_ = true;
  std::string load_problem_;
  sigc::signal<void()> changed_;
};

}  // namespace nobaru::reader
