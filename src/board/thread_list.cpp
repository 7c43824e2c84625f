#include "board/thread_list.h"

#include <algorithm>
#include <cstring>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/utf8.h"

// Each rule below is a repeated "find the first occurrence, splice, search again from
// the front". Done literally that is quadratic. The text left of a splice never holds
// an occurrence (it was the first one), so a new one can only end at or after the
// splice: each rule keeps the finished text as a stack, feeds characters onto it and
// acts as soon as its end matches. That gives the same result in one pass.
//
// The work is done on the UTF-8 bytes: every pattern is ASCII, and in valid UTF-8 an
// ASCII byte is always a whole character, so matching bytes is matching characters.
// Only the character counts (the header cut, the 8 characters after "target=") have
// to step over whole sequences.

namespace nobaru::board {
namespace {

constexpr std::string_view kMarker = "リマ熱";
constexpr std::string_view kParent = "../";
constexpr std::string_view kSmall = "<small>";
constexpr std::string_view kTarget = "target=";
constexpr std::size_t kTargetCut = 15;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Text as characters see it: broken bytes become U+FFFD, as everywhere else.
std::string_view Clean(std::string_view text, std::string& storage) {
  if (IsValidUtf8(text)) return text;
  storage = U32ToUtf8(Utf8ToU32(text));
  return storage;
}

// Byte offset after skipping `count` characters from `from`, clipped at the end.
std::size_t SkipChars(std::string_view s, std::size_t from, std::size_t count) {
  std::size_t i = from;
  for (; count > 0 && i < s.size(); --count) {
    ++i;
    while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
  }
  return i;
}

bool EndsWith(std::string_view s, std::size_t end, std::string_view tail) {
  return end >= tail.size() && s.substr(end - tail.size(), tail.size()) == tail;
}

// The page from character e + 246 on, e being the marker's 1-based position or 0.
std::string_view AfterHeader(std::string_view page) {
  const std::size_t found = page.find(kMarker);
  std::size_t e = 0;
  if (found != std::string_view::npos)
    e = 1 + static_cast<std::size_t>(std::count_if(
                page.begin(), page.begin() + static_cast<std::ptrdiff_t>(found),
                [](char b) { return !IsContinuation(static_cast<unsigned char>(b)); }));
  return page.substr(SkipChars(page, 0, e + 245));
}

void CheckBaseUrl(std::string_view base) {
  // A base that holds "../", or that can complete one with the text before it, would
  // keep the replacement going on its own output.
  if (base.find(kParent) != std::string_view::npos || base.starts_with("/") ||
      base.starts_with("./"))
    throw Failure("the board address cannot stand in for \"../\": " + std::string(base));
}

// Feeds `p` onto `out`, whose own content counts as the text before it. With the base
// checked, a "../" always ends on a character of `p`, so after a splice the base can
// go straight onto the stack.
void AppendLinksAbsolute(std::string& out, std::string_view p, std::string_view base) {
  std::size_t r = 0;
  while (r < p.size()) {
    // Only a "/" can complete a match, so whole runs without one go at once.
    const std::size_t slash = p.find('/', r);
    const std::size_t end = slash == std::string_view::npos ? p.size() : slash + 1;
    out.append(p.substr(r, end - r));
    r = end;
    if (slash == std::string_view::npos || !EndsWith(out, out.size(), kParent)) continue;
    if (out.size() == kParent.size()) {
      // The first "../" stands at position 1: the replacement stops for good.
      out.append(p.substr(r));
      return;
    }
    out.resize(out.size() - kParent.size());
    out.append(base);
  }
}

// Runs `s` through a stack kept in its own front part (it never outgrows what has been
// read). `last` is the pattern's last byte; at each one, `on_match(w, r)` may pop the
// stack end `w` and move the read position `r` on.
template <class OnMatch>
void FilterInPlace(std::string& s, char last, OnMatch on_match) {
  std::size_t w = 0;
  std::size_t r = 0;
  while (r < s.size()) {
    const std::size_t hit = s.find(last, r);
    const std::size_t end = hit == std::string::npos ? s.size() : hit + 1;
    if (w != r) std::memmove(s.data() + w, s.data() + r, end - r);
    w += end - r;
    r = end;
    if (hit != std::string::npos) on_match(w, r);
  }
  s.resize(w);
}

void RemoveSmallTagsInPlace(std::string& s) {
  FilterInPlace(s, '>', [&s](std::size_t& w, std::size_t&) {
    if (EndsWith(s, w, kSmall)) w -= kSmall.size();
  });
}

void RemoveTargetsInPlace(std::string& s) {
  FilterInPlace(s, '=', [&s](std::size_t& w, std::size_t& r) {
    if (!EndsWith(s, w, kTarget)) return;
    w -= kTarget.size();
    // The characters after "target=" go with it, unseen.
    r = SkipChars(s, r, kTargetCut - kTarget.size());
  });
}

}  // namespace

std::string CutHeader(std::string_view page) {
  std::string storage;
  return "<html>" + std::string(AfterHeader(Clean(page, storage)));
}

std::string MakeLinksAbsolute(std::string_view p, std::string_view board_base_url) {
  std::string p_storage, base_storage;
  const std::string_view base = Clean(board_base_url, base_storage);
  CheckBaseUrl(base);
  std::string out;
  out.reserve(p.size() + p.size() / 8);
  AppendLinksAbsolute(out, Clean(p, p_storage), base);
  return out;
}

std::string RemoveSmallTags(std::string_view p) {
  std::string storage;
  std::string out(Clean(p, storage));
  RemoveSmallTagsInPlace(out);
  return out;
}

std::string RemoveTargets(std::string_view p) {
  std::string storage;
  std::string out(Clean(p, storage));
  RemoveTargetsInPlace(out);
  return out;
}

std::string RewriteThreadList(std::string_view page, std::string_view board_base_url) {
  std::string page_storage, base_storage;
  const std::string_view base = Clean(board_base_url, base_storage);
  CheckBaseUrl(base);
  const std::string_view body = AfterHeader(Clean(page, page_storage));
  std::string p;
  p.reserve(body.size() + body.size() / 8 + 16);
  p = "<html>";
  AppendLinksAbsolute(p, body, base);
  RemoveSmallTagsInPlace(p);
  RemoveTargetsInPlace(p);
  return p;
}

}  // namespace nobaru::board
