#pragma once

// Anchors: ">>12", ">>3-5", ">>1,4", "＞＞１２" in a comment's text, the numbers they name
// and the comments that quote each comment.

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

namespace nobaru::reader {

// One anchor in a comment's text. start/end are UTF-16 code units of that text, as a
// script indexes the same string: [start, end) covers the marks and the numbers.
struct Anchor {
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<int> targets;  // ascending, no repeats
  bool operator==(const Anchor&) const = default;
};

// At most this many comments per anchor: ">>1-1000" names 1 to 10.
inline constexpr int kAnchorTargetCap = 10;
// Anchors taken from one comment; the rest of its text stays as it is.
inline constexpr std::size_t kAnchorsPerComment = 100;
// Comment numbers an anchor may name; a longer digit run is no anchor at all.
inline constexpr int kMaxCommentNumber = 99999;

// Every anchor in the text (UTF-8), in order. The marks are two of ">" or "＞" in any
// mix; digits may be ASCII or full-width, mixed; "-", "－", "−", "‐", "～", "〜" join a
// range (either way round), "," or "，" a list. Zero and numbers above
// kMaxCommentNumber name nothing. At most kAnchorsPerComment of them.
std::vector<Anchor> FindAnchors(std::string_view text);

struct CommentAnchors {
  int no = 0;
  std::vector<Anchor> anchors;
};

// For each quoted comment, the comments that quote it, ascending, each once. A comment
// quoting itself is left out.
std::map<int, std::vector<int>> ReverseAnchors(const std::vector<CommentAnchors>& comments);

}  // namespace nobaru::reader
