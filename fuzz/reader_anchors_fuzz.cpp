// Anchors in any comment text: spans in order, inside the text as a script indexes it,
// each starting with two marks and a digit and ending on a digit; targets bounded; every
// quote counted once in the reverse map.
#include <string>

#include "core/cp932.h"
#include "fuzz_support.h"
#include "reader/anchors.h"

using namespace nobaru;
using namespace nobaru::reader;
using nobaru::fuzz::Check;

namespace {

// The text in UTF-16 code units, as the page's script sees it.
std::u16string Utf16(std::string_view text) {
  std::u16string out;
  for (char32_t c : Utf8ToU32(text)) {
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

bool IsMark(char16_t c) { return c == u'>' || c == u'＞'; }
bool IsDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::Input(data, size);
  const std::u16string units = Utf16(in);
  const std::vector<Anchor> anchors = FindAnchors(in);
  std::size_t last_end = 0;
  for (const Anchor& a : anchors) {
    Check(a.start >= last_end && a.start + 3 <= a.end && a.end <= units.size(),
          "spans are in order and inside the text", in);
    last_end = a.end;
    Check(IsMark(units[a.start]) && IsMark(units[a.start + 1]) && IsDigit(units[a.start + 2]),
          "a span starts with two marks and a digit", in);
    Check(IsDigit(units[a.end - 1]), "a span ends on a digit", in);
    Check(!a.targets.empty() && a.targets.size() <= static_cast<std::size_t>(kAnchorTargetCap),
          "an anchor names one to ten comments", in);
    for (std::size_t i = 0; i < a.targets.size(); ++i) {
      Check(a.targets[i] >= 1 && a.targets[i] <= kMaxCommentNumber, "targets are comment numbers");
      Check(i == 0 || a.targets[i - 1] < a.targets[i], "targets ascend without repeats");
    }
  }

  const std::vector<CommentAnchors> comments = {{7, anchors}, {8, anchors}};
  const auto replies = ReverseAnchors(comments);
  for (const Anchor& a : anchors)
    for (int t : a.targets) {
      const auto it = replies.find(t);
      Check(it != replies.end(), "every target has its quoters");
      std::vector<int> expected;
      if (t != 7) expected.push_back(7);
      if (t != 8) expected.push_back(8);
      Check(it->second == expected, "each quoter once, never itself");
    }
  return 0;
}
