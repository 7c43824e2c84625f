// The list clean-up against the loops exactly as they are stated: one character per
// char32_t, every search from the front again after each splice. The input is the base
// address (up to the first NUL, at most 40 bytes) and the page.
#include <string>

#include "board/thread_list.h"
#include "core/cp932.h"
#include "core/failure.h"
#include "fuzz_support.h"

using namespace nobaru;
using namespace nobaru::board;
using nobaru::fuzz::Check;

namespace {

std::u32string LoopCut(const std::u32string& page) {
  const std::size_t found = page.find(U"リマ熱");
  const std::size_t e = found == std::u32string::npos ? 0 : found + 1;
  const std::size_t from = e + 246;  // 1-based
  return U"<html>" + (from <= page.size() ? page.substr(from - 1) : U"");
}

std::u32string LoopLinks(std::u32string p, const std::u32string& base) {
  for (;;) {
    const std::size_t found = p.find(U"../");
    if (found == std::u32string::npos || found + 1 <= 1) return p;
    p = p.substr(0, found) + base + p.substr(found + 3);
  }
}

std::u32string LoopSmall(std::u32string p) {
  for (std::size_t found; (found = p.find(U"<small>")) != std::u32string::npos;)
    p = p.substr(0, found) + p.substr(found + 7);
  return p;
}

std::u32string LoopTargets(std::u32string p) {
  for (std::size_t found; (found = p.find(U"target=")) != std::u32string::npos;)
    p = p.substr(0, found) + (found + 15 <= p.size() ? p.substr(found + 15) : U"");
  return p;
}

std::string U8(const std::u32string& s) { return U32ToUtf8(s); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::Parts(fuzz::Input(data, size), '\0', 2);
  if (parts[0].size() > 40) return -1;  // a long base makes the loops quadratic in its length
  const std::string base = fuzz::AsText(parts[0]);
  const std::string page = fuzz::AsText(parts[1]);
  const std::u32string b = Utf8ToU32(base), p = Utf8ToU32(page);

  Check(CutHeader(page) == U8(LoopCut(p)), "CutHeader", page);
  Check(RemoveSmallTags(page) == U8(LoopSmall(p)), "RemoveSmallTags", page);
  Check(RemoveTargets(page) == U8(LoopTargets(p)), "RemoveTargets", page);

  std::string links;
  try {
    links = MakeLinksAbsolute(page, base);
  } catch (const Failure&) {
    // Refused only for a base that can rebuild a "../" of its own; the loop would not end.
    Check(base.find("../") != std::string::npos || base.rfind("/", 0) == 0 ||
              base.rfind("./", 0) == 0,
          "only a base that rebuilds \"../\" is refused", base);
    return 0;
  }
  Check(links == U8(LoopLinks(p, b)), "MakeLinksAbsolute", page);
  Check(RewriteThreadList(page, base) == U8(LoopTargets(LoopSmall(LoopLinks(LoopCut(p), b)))),
        "RewriteThreadList", page);
  return 0;
}
