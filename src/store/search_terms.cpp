/*
 * Turns what the reader typed into search words, the index's MATCH texts and patterns, and the
 * marked lines shown for a hit. SearchTerms splits the query; IndexMatch and AnyOfMatch quote
 * words as phrases for the trigram index; IndexFolded, PrefixEnd and LikePattern serve ranges and
 * plain scans for words the index cannot answer alone. ContextLines picks a hit's lines and marks
 * the words through Marks and Cut. No state is shared between calls.
 */
#include "store/search_terms.h"

#include <algorithm>

#include "core/utf8.h"

namespace nobaru::store {

namespace {

constexpr std::string_view kEllipsis = "…";

// Sets `length` to the blank's bytes only when true: 1 for an ASCII blank, 3 for the full-width
// space, whose UTF-8 form is three bytes.
bool IsBlankAt(std::string_view text, std::size_t i, std::size_t& length) {
  if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n') {
    length = 1;
    return true;
  }
  if (text.substr(i).starts_with("\u3000")) {
    length = 3;
    return true;
  }
  return false;
}

// Lowers ASCII letters only and leaves every other byte alone, so offsets in the folded text are
// offsets in the original; Marks depends on that.
std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// An inner quote is doubled, as MATCH strings escape it: a"b becomes "a""b".
std::string Quoted(std::string_view term) {
  std::string quoted = "\"";
  for (const char c : term) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Byte offset of the code point `chars` code points after `from`.
std::size_t Advance(std::string_view text, std::size_t from, std::size_t chars) {
  std::size_t i = from;
  while (chars-- > 0 && i < text.size()) NextCodePoint(text, i);
  return i;
}

// Each search resumes past the previous hit, so overlapping repeats of one word count once: "aa"
// in "aaa" marks only [0, 2).
std::vector<std::pair<std::size_t, std::size_t>> Marks(std::string_view line,
                                                       const std::vector<std::string>& terms) {
  const std::string folded = Folded(line);
  std::vector<std::pair<std::size_t, std::size_t>> marks;
  for (const std::string& term : terms) {
    const std::string t = Folded(term);
    if (t.empty()) continue;
    for (std::size_t p = folded.find(t); p != std::string::npos; p = folded.find(t, p + t.size()))
      marks.emplace_back(p, p + t.size());
  }
  std::sort(marks.begin(), marks.end());
  // Overlapping marks (one word inside another) become one.
  std::vector<std::pair<std::size_t, std::size_t>> merged;
  for (const auto& m : marks) {
    // Ranges that merely touch merge too, since `<=` takes an equal end.
    if (!merged.empty() && m.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, m.second);
    else
      merged.push_back(m);
  }
  return merged;
}

ContextLine Cut(std::string_view line, std::vector<std::pair<std::size_t, std::size_t>> marks,
                std::size_t width) {
  // A line within the width is kept whole, marks and all.
  if (CharCount(line) <= width) return {std::string(line), std::move(marks)};
  // A third of the width before the first mark, the rest after it.
  std::size_t begin = 0;
  if (!marks.empty()) {
    const std::size_t before = CharCount(line.substr(0, marks.front().first));
    // With width 60 and 50 characters before the first mark, `begin` moves 30 characters in,
    // leaving 20 before the mark.
    if (before > width / 3) begin = Advance(line, 0, before - width / 3);
  }
  const std::size_t end = Advance(line, begin, width);
  ContextLine out;
  if (begin > 0) out.text = kEllipsis;
  // Marks move right by the ellipsis's bytes when the line is cut at its start.
  const std::size_t shift = out.text.size();
  out.text += line.substr(begin, end - begin);
  for (const auto& [b, e] : marks) {
    // Marks wholly outside the kept span are dropped; those crossing its edges are clipped to it.
    if (e <= begin || b >= end) continue;
    out.marks.emplace_back(std::max(b, begin) - begin + shift, std::min(e, end) - begin + shift);
  }
  if (end < line.size()) out.text += kEllipsis;
  return out;
}

}  // namespace

std::size_t CharCount(std::string_view text) {
  std::size_t n = 0;
  // Counts code points by stepping through them with NextCodePoint.
  for (std::size_t i = 0; i < text.size(); ++n) NextCodePoint(text, i);
  return n;
}

std::vector<std::string> SearchTerms(std::string_view query) {
  std::vector<std::string> terms;
  std::string word;
  bool quoted = false;
  const auto flush = [&] {
    if (!word.empty()) terms.push_back(std::move(word));
    word.clear();
  };
  for (std::size_t i = 0; i < query.size();) {
    std::size_t blank = 0;
    // The ASCII quote and either curly quote (three bytes each) all toggle quoting, unpaired: any
    // of them closes a phrase, and an unclosed one runs to the end.
    if (query[i] == '"' || query.substr(i).starts_with("”") || query.substr(i).starts_with("“")) {
      flush();
      quoted = !quoted;
      i += query[i] == '"' ? 1 : 3;
      continue;
    }
    if (!quoted && IsBlankAt(query, i, blank)) {
      flush();
      i += blank;
      continue;
    }
    const std::size_t begin = i;
    // A whole code point is copied, so multi-byte characters are never split.
    NextCodePoint(query, i);
    word.append(query.substr(begin, i - begin));
  }
  flush();
  return terms;
}

std::string IndexMatch(const std::vector<std::string>& terms) {
  std::string match;
  for (const std::string& term : terms) {
    // Shorter words are left to other ways; the rest are joined by spaces, all required: ["ab",
    // "abcd"] gives "\"abcd\"".
    if (CharCount(term) < kIndexedLength) continue;
    match += (match.empty() ? "" : " ") + Quoted(term);
  }
  return match;
}

std::string AnyOfMatch(const std::vector<std::string>& trigrams) {
  std::string match;
  for (const std::string& trigram : trigrams) match += (match.empty() ? "" : " OR ") + Quoted(trigram);
  return match;
}

std::optional<std::string> IndexFolded(std::string_view word) {
  for (std::size_t i = 0; i < word.size();) {
    const char32_t c = NextCodePoint(word, i);
    // Full-width Latin letters (U+FF21–U+FF3A, U+FF41–U+FF5A) fall between these ranges, so a word
    // with them gets nothing.
    const bool caseless = c < 0x80 || (c >= 0x3000 && c <= 0x9FFF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFF01 && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
                          (c >= 0xFF5B && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
    if (!caseless) return std::nullopt;
  }
  return Folded(word);
}

std::string PrefixEnd(std::string_view prefix) {
  std::string end(prefix);
  // "ab" becomes "ac"; `back()` needs the non-empty prefix the header requires.
  end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
  return end;
}

std::string LikePattern(std::string_view term) {
  std::string pattern = "%";
  for (const char c : term) {
    // "50%" becomes "%50\%%".
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

std::vector<ContextLine> ContextLines(std::string_view text, const std::vector<std::string>& terms,
                                      std::size_t count, std::size_t width) {
  std::vector<std::string_view> lines;
  // A text ending in a newline gives an empty last line, and an empty text one empty line; the
  // blank-line filter below removes both.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Blank lines say nothing in a few lines of context.
  std::erase_if(lines, [](std::string_view l) {
    // A line of only spaces and tabs, or exactly one full-width space, is dropped.
    return l.find_first_not_of(" \t") == std::string_view::npos || l == "\u3000";
  });
  std::size_t first = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!Marks(lines[i], terms).empty()) {
      // Without any marked line `first` stays 0, so the text's first lines are shown.
      first = i > 0 ? i - 1 : 0;
      // The line that holds the word stays in view when only one line is asked for.
      if (count < 2) first = i;
      break;
    }
  }
  std::vector<ContextLine> out;
  for (std::size_t i = first; i < lines.size() && out.size() < count; ++i)
    out.push_back(Cut(lines[i], Marks(lines[i], terms), width));
  return out;
}

}  // namespace nobaru::store
