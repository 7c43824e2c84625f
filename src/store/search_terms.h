#pragma once

// What the reader types into the log search, as the comment index is asked: the words,
// which of them the index answers (three characters or more, for its trigrams) and which a
// plain scan, and the lines of a hit that show them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nobaru::store {

// The words of a query: parted by blanks (ASCII or full-width); a "quoted phrase" stays
// one word, blanks and all. Empty words are dropped.
std::vector<std::string> SearchTerms(std::string_view query);

// Characters (code points) of a word; the index finds words of kIndexedLength or more.
std::size_t CharCount(std::string_view text);
inline constexpr std::size_t kIndexedLength = 3;

// The index's MATCH text for the words it can find: each one a quoted phrase, all of
// them required. Empty when none is long enough.
std::string IndexMatch(const std::vector<std::string>& terms);

// The index's MATCH text that finds any of `trigrams`, each a quoted phrase.
std::string AnyOfMatch(const std::vector<std::string>& trigrams);

// `word` as the index keeps its letters (ASCII lowered), when every character of it is one
// the index and LIKE fold alike: ASCII, or one without case (kana, kanji, full-width signs).
// Nothing for a word with other letters (é, Ａ, Ω), which only a plain scan finds as LIKE does.
std::optional<std::string> IndexFolded(std::string_view word);

// The least text greater than every text that begins with `prefix` (its last byte raised),
// for a range of terms compared byte by byte. `prefix` is not empty.
std::string PrefixEnd(std::string_view prefix);

// A LIKE pattern that finds `term` anywhere, with "\" as the escape.
std::string LikePattern(std::string_view term);

// One line of a hit with the found words marked: [begin, end) byte ranges of `text`.
struct ContextLine {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> marks;
  bool operator==(const ContextLine&) const = default;
};

// Up to `count` lines of `text` around the first line that holds a word (from the one
// before it), each cut to about `width` characters around its first mark; the first
// lines when no word is found. Letters match in either case, as the index matches them.
std::vector<ContextLine> ContextLines(std::string_view text, const std::vector<std::string>& terms,
                                      std::size_t count = 3, std::size_t width = 60);

}  // namespace nobaru::store
