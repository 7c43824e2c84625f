/*
 * Reads a thread list page with a small tokenizer, Pieces, which yields runs of text and tags with
 * lower-cased names and resolved hrefs, and skips comments and the bodies of script and style
 * elements. LinkAddresses keeps the href of every start tag. ListLinks follows "a" elements and
 * collects the text inside each link and the text after it, up to the next link. Link text is
 * folded with references resolved. The first date and time is looked for in the folded text after
 * a link, and StampAt normalizes it to "yyyy/mm/dd hh:mm:ss". A tag, quote or comment cut off by
 * the page's end stops reading there.
 */
#include "board/list_page.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/cp932.h"

namespace nobaru::board {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Resolves the character references that can stand in an address or a line of text.
std::string ResolveReferences(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size();) {
    if (value[i] != '&') {
      out += value[i++];
      continue;
    }
    const std::size_t semi = value.find(';', i);
    // Without a ";" within 10 bytes the "&" is kept as a literal byte, and reading goes on from
    // the next byte.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += value[i++];
      continue;
    }
    const std::string_view name = value.substr(i + 1, semi - i - 1);
    std::string replacement;
    if (name == "amp")
      replacement = "&";
    else if (name == "quot")
      replacement = "\"";
    else if (name == "lt")
      replacement = "<";
    else if (name == "gt")
      replacement = ">";
    else if (name == "apos")
      replacement = "'";
    else if (name == "nbsp")
      replacement = "\u00a0";
    else if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char32_t code = 0;
      bool ok = !digits.empty();
      for (const char c : digits) {
        const char l = Lower(c);
        const int d = IsDigit(l) ? l - '0' : (hex && l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1);
        // Once the code is past 0x10FFFF the next digit stops the loop, so the value can never
        // overflow char32_t.
        if (d < 0 || code > 0x10FFFF) {
          ok = false;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<char32_t>(d);
      }
      // For "&#x41;": hex, digits "41", code 65, giving "A". Zero, surrogates and values past
      // 0x10FFFF give no replacement, so "&#0;" stays as written.
      if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
        replacement = U32ToUtf8(std::u32string(1, code));
    }
    // An unknown name such as "&copy;" keeps its "&" and the rest is read as ordinary text.
    if (replacement.empty()) {
      out += value[i++];
      continue;
    }
    out += replacement;
    i = semi + 1;
  }
  return out;
}

// A piece of the page: text, or a tag with its lower-case name and its href, if any.
struct Piece {
  enum class Kind { Text, StartTag, EndTag } kind = Kind::Text;
  std::string_view text;  // Kind::Text: as it stands in the page
  std::string name;
  std::optional<std::string> href;
};

// Reads the page piece by piece; `done` once the page ends (or a tag or comment is cut off).
class Pieces {
 public:
  explicit Pieces(std::string_view page) : page_(page) {}

  std::optional<Piece> Next() {
    const std::size_t n = page_.size();
    while (i_ < n) {
      // Set after a script or style start tag. The search goes to the first "</" whose following
      // letters, lower-cased, match that element's name.
      if (!raw_end_.empty()) {
        // The inside of a script or style sheet is no text of the page.
        std::size_t end = i_;
        while ((end = page_.find("</", end)) != std::string_view::npos) {
          std::string name;
          for (std::size_t k = end + 2; k < n && name.size() < raw_end_.size(); ++k)
            name += Lower(page_[k]);
          if (name == raw_end_) break;
          end += 2;
        }
        raw_end_.clear();
        // A script or style that never closes ends the page.
        if (end == std::string_view::npos) return std::nullopt;
        i_ = end;
      }
      if (page_[i_] != '<') {
        const std::size_t lt = page_.find('<', i_);
        const std::size_t end = lt == std::string_view::npos ? n : lt;
        Piece text{Piece::Kind::Text, page_.substr(i_, end - i_), {}, {}};
        i_ = end;
        return text;
      }
      // A comment yields no piece; the loop goes on after its "-->".
      if (page_.substr(i_, 4) == "<!--") {
        const std::size_t end = page_.find("-->", i_ + 4);
        if (end == std::string_view::npos) return std::nullopt;
        i_ = end + 3;
        continue;
      }
      const bool end_tag = i_ + 1 < n && page_[i_ + 1] == '/';
      std::size_t k = i_ + (end_tag ? 2 : 1);
      const char first = Lower(k < n ? page_[k] : '\0');
      // "a < b" or "<3": a "<" without a letter after it becomes a one-byte text piece, and what
      // follows is read as text next.
      if (first < 'a' || first > 'z') {
        // A "<" that starts no tag is text.
        Piece text{Piece::Kind::Text, page_.substr(i_, 1), {}, {}};
        ++i_;
        return text;
      }
      Piece tag{end_tag ? Piece::Kind::EndTag : Piece::Kind::StartTag, {}, {}, {}};
      // The name ends at a blank, ">" or "/", so "<br/>" gives "br".
      while (k < n && !IsSpace(page_[k]) && page_[k] != '>' && page_[k] != '/')
        tag.name += Lower(page_[k++]);
      // The attributes, up to the end of the tag.
      while (k < n && page_[k] != '>') {
        if (IsSpace(page_[k]) || page_[k] == '/') {
          ++k;
          continue;
        }
        std::string name;
        while (k < n && !IsSpace(page_[k]) && page_[k] != '=' && page_[k] != '>' &&
               page_[k] != '/')
          name += Lower(page_[k++]);
        while (k < n && IsSpace(page_[k])) ++k;
        // An attribute without "=", such as "checked", has no value and is passed over.
        if (k >= n || page_[k] != '=') continue;
        ++k;
        while (k < n && IsSpace(page_[k])) ++k;
        std::string_view value;
        if (k < n && (page_[k] == '"' || page_[k] == '\'')) {
          const char quote = page_[k++];
          const std::size_t end = page_.find(quote, k);
          if (end == std::string_view::npos) return std::nullopt;
          value = page_.substr(k, end - k);
          k = end + 1;
        } else {
          const std::size_t start = k;
          while (k < n && !IsSpace(page_[k]) && page_[k] != '>') ++k;
          value = page_.substr(start, k - start);
        }
        // Only start tags keep an href; if a tag has several, the last one wins.
        if (name == "href" && !end_tag) tag.href = ResolveReferences(value);
      }
      // Moves past the ">", or to the end when the tag is cut off.
      i_ = k < n ? k + 1 : n;
      if (!end_tag && (tag.name == "script" || tag.name == "style")) raw_end_ = tag.name;
      return tag;
    }
    return std::nullopt;
  }

 private:
  std::string_view page_;
  std::size_t i_ = 0;
  std::string raw_end_;  // the element whose raw text is being skipped
};

// Text with references resolved and every run of blanks (ASCII, no-break, ideographic)
// made one space, without blanks at either end.
std::string Folded(const std::string& text) {
  // References are resolved first so that "&nbsp;" becomes U+00A0 and folds with the other blanks.
  const std::string resolved = ResolveReferences(text);
  std::string out;
  bool blank = false;
  for (std::size_t i = 0; i < resolved.size();) {
    std::size_t width = 0;
    if (IsSpace(resolved[i]))
      width = 1;
    else if (resolved.compare(i, 2, "\u00a0") == 0)
      width = 2;
    else if (resolved.compare(i, 3, "\u3000") == 0)
      width = 3;
    if (width) {
      blank = true;
      i += width;
      continue;
    }
    // A space is only written between two non-blanks, so runs at either end vanish.
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += resolved[i++];
  }
  return out;
}

// Digits from `i` on, at least `least` and at most `most` of them; the value, or -1.
int Digits(std::string_view text, std::size_t& i, std::size_t least, std::size_t most) {
  // i moves past the digits it read even when the result is -1; every caller gives up on -1.
  int value = 0;
  std::size_t count = 0;
  while (i < text.size() && count < most && IsDigit(text[i])) {
    value = value * 10 + (text[i++] - '0');
    ++count;
  }
  return count >= least ? value : -1;
}

// A date and time at `i`, as "yyyy/mm/dd hh:mm:ss"; empty when none starts there.
std::string StampAt(std::string_view text, std::size_t i) {
  // The year takes exactly four digits, and "/" must follow the year and the month.
  const int year = Digits(text, i, 4, 4);
  if (year < 0 || i >= text.size() || text[i++] != '/') return "";
  const int month = Digits(text, i, 1, 2);
  if (month < 1 || month > 12 || i >= text.size() || text[i++] != '/') return "";
  const int day = Digits(text, i, 1, 2);
  if (day < 1 || day > 31) return "";
  // A weekday in brackets may stand between the date and the time: "(火)", "（火）".
  if (text.substr(i, 1) == "(" || text.substr(i, 3) == "\uff08") {
    const std::size_t ascii = text.find(')', i), wide = text.find("\uff09", i);
    // The closing bracket, ASCII or full-width, that comes first; it must lie within 8 bytes of
    // the opening one.
    const std::size_t close = std::min(ascii, wide);
    if (close == std::string_view::npos || close - i > 8) return "";
    i = close + (close == ascii ? 1 : 3);
  }
  std::size_t blanks = 0;
  while (i < text.size() && text[i] == ' ') ++i, ++blanks;
  if (blanks == 0) return "";
  const int hour = Digits(text, i, 1, 2);
  if (hour < 0 || hour > 23 || i >= text.size() || text[i++] != ':') return "";
  // Minutes take exactly two digits, so "9:5" is no time.
  const int minute = Digits(text, i, 2, 2);
  if (minute < 0 || minute > 59) return "";
  int second = 0;
  // Seconds are optional, and a bad seconds field becomes 0 rather than rejecting the stamp.
  if (i < text.size() && text[i] == ':') {
    std::size_t j = i + 1;
    second = Digits(text, j, 2, 2);
    if (second < 0 || second > 59) second = 0;
  }
  char stamp[32];
  // "2026/12/1 9:05" becomes "2026/12/01 09:05:00".
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", year, month, day, hour,
                minute, second);
  return stamp;
}

std::string FirstStamp(std::string_view text) {
  // A date may only start at a digit with no digit before it, so "12026/1/1 0:00" is not read from
  // its second digit.
  for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
    if (!IsDigit(text[i]) || (i > 0 && IsDigit(text[i - 1]))) continue;
    if (std::string stamp = StampAt(text, i); !stamp.empty()) return stamp;
  }
  return "";
}

}  // namespace

std::vector<std::string> LinkAddresses(std::string_view page) {
  std::vector<std::string> links;
  Pieces pieces(page);
  while (const std::optional<Piece> piece = pieces.Next())
    if (piece->kind == Piece::Kind::StartTag && piece->href) links.push_back(*piece->href);
  return links;
}

std::vector<ListLink> ListLinks(std::string_view page) {
  std::vector<ListLink> links;
  bool in_link = false;
  std::string text, after;
  // Gives the latest link the first stamp in the text gathered since it, then clears that text. It
  // runs when the next link starts and at the page's end.
  const auto end_of_after = [&] {
    if (!links.empty() && links.back().stamp.empty())
      links.back().stamp = FirstStamp(Folded(after));
    after.clear();
  };
  Pieces pieces(page);
  while (const std::optional<Piece> piece = pieces.Next()) {
    switch (piece->kind) {
      case Piece::Kind::Text:
        (in_link ? text : after) += piece->text;
        break;
      case Piece::Kind::StartTag:
        // An "a" without an href neither starts nor ends a link; its text joins whatever is being
        // gathered.
        if (piece->name == "a" && piece->href) {
          if (in_link) links.back().text = Folded(text);  // an "a" left open ends here
          end_of_after();
          links.push_back({*piece->href, "", ""});
          text.clear();
          in_link = true;
        } else if (piece->name == "br" || piece->name == "p" || piece->name == "td" ||
                   piece->name == "li") {
          (in_link ? text : after) += ' ';  // a line break parts the text like a blank
        }
        break;
      case Piece::Kind::EndTag:
        // A "</a>" with no open link is ignored.
        if (piece->name == "a" && in_link) {
          links.back().text = Folded(text);
          in_link = false;
        }
        break;
    }
  }
  // A link still open at the page's end takes the text up to the end.
  if (in_link) links.back().text = Folded(text);
  end_of_after();
  return links;
}

}  // namespace nobaru::board
