#include "board/thread_list.h"

#include <algorithm>

#include "core/cp932.h"
#include "core/failure.h"

// Each rule below is a repeated "find the first occurrence, splice, search again from
// the front". Done literally that is quadratic. The text left of a splice never holds
// an occurrence (it was the first one), so a new one can only end at or after the
// splice: the rewrite keeps the finished text as a stack, feeds characters onto it
// and acts as soon as its end matches. That gives the same result in one pass.

namespace nobaru::board {
namespace {

constexpr std::u32string_view kMarker = U"リマ熱";
constexpr std::u32string_view kParent = U"../";
constexpr std::u32string_view kSmall = U"<small>";
constexpr std::u32string_view kTarget = U"target=";
constexpr std::size_t kTargetCut = 15;

bool EndsWith(const std::u32string& s, std::u32string_view tail) {
  return s.size() >= tail.size() && std::u32string_view(s).substr(s.size() - tail.size()) == tail;
}

std::u32string CutHeaderU32(std::u32string_view page) {
  const std::size_t found = page.find(kMarker);
  const std::size_t e = found == std::u32string_view::npos ? 0 : found + 1;
  const std::size_t from = e + 245;  // 0-based index of position e + 246
  std::u32string out = U"<html>";
  if (from < page.size()) out.append(page.substr(from));
  return out;
}

void CheckBaseUrl(std::u32string_view base) {
  // A base that holds "../", or that can complete one with the text before it, would
  // keep the replacement going on its own output.
  if (base.find(kParent) != std::u32string_view::npos || base.starts_with(U"/") ||
      base.starts_with(U"./"))
    throw Failure("the board address cannot stand in for \"../\": " + U32ToUtf8(base));
}

// With the base checked, a "../" always ends on a character of the original text, so
// after a splice the base itself can go straight onto the stack.
std::u32string MakeLinksAbsoluteU32(std::u32string_view p, std::u32string_view base) {
  CheckBaseUrl(base);
  std::u32string out;
  out.reserve(p.size() + p.size() / 8);
  for (std::size_t i = 0; i < p.size(); ++i) {
    out.push_back(p[i]);
    if (p[i] != U'/' || !EndsWith(out, kParent)) continue;
    if (out.size() == kParent.size()) {
      // The first "../" stands at position 1: the replacement stops for good.
      out.append(p.substr(i + 1));
      break;
    }
    out.resize(out.size() - kParent.size());
    out.append(base);
  }
  return out;
}

std::u32string RemoveSmallTagsU32(std::u32string_view p) {
  std::u32string out;
  out.reserve(p.size());
  for (char32_t c : p) {
    out.push_back(c);
    if (c == U'>' && EndsWith(out, kSmall)) out.resize(out.size() - kSmall.size());
  }
  return out;
}

std::u32string RemoveTargetsU32(std::u32string_view p) {
  std::u32string out;
  out.reserve(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    out.push_back(p[i]);
    if (p[i] != U'=' || !EndsWith(out, kTarget)) continue;
    out.resize(out.size() - kTarget.size());
    // The characters after "target=" go with it, unseen.
    i += std::min(kTargetCut - kTarget.size(), p.size() - 1 - i);
  }
  return out;
}

}  // namespace

std::string CutHeader(std::string_view page) { return U32ToUtf8(CutHeaderU32(Utf8ToU32(page))); }

std::string MakeLinksAbsolute(std::string_view p, std::string_view board_base_url) {
  return U32ToUtf8(MakeLinksAbsoluteU32(Utf8ToU32(p), Utf8ToU32(board_base_url)));
}

std::string RemoveSmallTags(std::string_view p) {
  return U32ToUtf8(RemoveSmallTagsU32(Utf8ToU32(p)));
}

std::string RemoveTargets(std::string_view p) { return U32ToUtf8(RemoveTargetsU32(Utf8ToU32(p))); }

std::string RewriteThreadList(std::string_view page, std::string_view board_base_url) {
  const std::u32string base = Utf8ToU32(board_base_url);
  CheckBaseUrl(base);
  std::u32string p = CutHeaderU32(Utf8ToU32(page));
  p = MakeLinksAbsoluteU32(p, base);
  p = RemoveSmallTagsU32(p);
  p = RemoveTargetsU32(p);
  return U32ToUtf8(p);
}

}  // namespace nobaru::board
