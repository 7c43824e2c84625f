#include "board/comment_label.h"

#include <vector>

#include "core/utf8.h"

namespace nobaru::board {

namespace {

constexpr std::string_view kLabelMarker = "投稿番号";

// One character of the text as dates and numbers are read: full-width digits, slash and
// colon as their ASCII forms; with where it stands.
struct Char {
  char32_t c;
  std::size_t begin, end;
};

std::vector<Char> Chars(std::string_view text) {
  std::vector<Char> out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t begin = i;
    char32_t c = NextCodePoint(text, i);
    if (c >= U'０' && c <= U'９') c = U'0' + (c - U'０');
    if (c == U'／') c = U'/';
    if (c == U'：') c = U':';
    out.push_back({c, begin, i});
  }
  return out;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool IsBlank(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\u3000' || c == U'\u00a0';
}

// Up to `most` digits from chars[i] (at least `least`); advances i.
bool Digits(const std::vector<Char>& chars, std::size_t& i, int least, int most, int& value) {
  value = 0;
  int n = 0;
  while (i < chars.size() && n < most && IsDigit(chars[i].c)) {
    value = value * 10 + static_cast<int>(chars[i].c - U'0');
    ++i;
    ++n;
  }
  // A number longer than the field is no such field.
  if (i < chars.size() && IsDigit(chars[i].c)) return false;
  return n >= least;
}

bool Is(const std::vector<Char>& chars, std::size_t i, char32_t c) {
  return i < chars.size() && chars[i].c == c;
}

std::string Trimmed(std::string_view text) {
  const std::vector<Char> chars = Chars(text);
  std::size_t first = 0, last = chars.size();
  while (first < last && IsBlank(chars[first].c)) ++first;
  while (last > first && IsBlank(chars[last - 1].c)) --last;
  if (first == last) return "";
  return std::string(text.substr(chars[first].begin, chars[last - 1].end - chars[first].begin));
}

}  // namespace

std::int64_t MomentKey(int year, int month, int day, int hour, int minute, int second) {
  return ((((static_cast<std::int64_t>(year) * 100 + month) * 100 + day) * 100 + hour) * 100 +
          minute) *
             100 +
         second;
}

DateFound FindDate(std::string_view text) {
  const std::vector<Char> chars = Chars(text);
  for (std::size_t start = 0; start < chars.size(); ++start) {
    if (!IsDigit(chars[start].c) || (start > 0 && IsDigit(chars[start - 1].c))) continue;
    std::size_t i = start;
    int year = 0, month = 0, day = 0;
    if (!Digits(chars, i, 4, 4, year) || !Is(chars, i, U'/')) continue;
    ++i;
    if (!Digits(chars, i, 1, 2, month) || !Is(chars, i, U'/')) continue;
    ++i;
    if (!Digits(chars, i, 1, 2, day)) continue;
    if (month < 1 || month > 12 || day < 1 || day > 31) continue;
    std::size_t end = i;
    int hour = 0, minute = 0, second = 0;
    // A time after blanks: H:mm or H:mm:ss.
    std::size_t t = i;
    while (t < chars.size() && IsBlank(chars[t].c)) ++t;
    int h = 0, m = 0, s = 0;
    if (t > i && Digits(chars, t, 1, 2, h) && Is(chars, t, U':') && h < 24) {
      ++t;
      if (Digits(chars, t, 2, 2, m) && m < 60) {
        hour = h;
        minute = m;
        end = t;
        if (Is(chars, t, U':')) {
          std::size_t u = t + 1;
          if (Digits(chars, u, 2, 2, s) && s < 60) {
            second = s;
            end = u;
          }
        }
      }
    }
    return {chars[start].begin, end < chars.size() ? chars[end].begin : text.size(),
            MomentKey(year, month, day, hour, minute, second)};
  }
  return {};
}

CommentLabel ParseCommentLabel(std::string_view label, std::string_view text) {
  CommentLabel out;
  std::string_view rest = label;
  if (const std::size_t marker = rest.find(kLabelMarker); marker != std::string_view::npos) {
    rest.remove_prefix(marker + kLabelMarker.size());
    // The number, in either width, after any blanks.
    const std::vector<Char> chars = Chars(rest);
    std::size_t i = 0;
    while (i < chars.size() && IsBlank(chars[i].c)) ++i;
    while (i < chars.size() && IsDigit(chars[i].c)) ++i;
    rest.remove_prefix(i < chars.size() ? chars[i].begin : rest.size());
  }
  DateFound date = FindDate(rest);
  std::string_view name_part = rest;
  if (date.moment) {
    out.posted = std::string(rest.substr(date.begin, date.end - date.begin));
    name_part = rest.substr(0, date.begin);
  } else {
    // The date on a line of its own under the label, first in the body.
    const std::string_view first_line = text.substr(0, text.find('\n'));
    const std::string trimmed = Trimmed(first_line);
    date = FindDate(trimmed);
    if (date.moment && date.begin == 0 && date.end == trimmed.size()) out.posted = trimmed;
    else date = {};
  }
  out.moment = date.moment;
  // The name is the first field: the board parts its fields with full-width blanks.
  std::string name = Trimmed(name_part);
  if (const std::size_t blank = name.find("\u3000"); blank != std::string::npos)
    name = Trimmed(std::string_view(name).substr(0, blank));
  out.name = std::move(name);
  return out;
}

}  // namespace nobaru::board
