/*
 * Finds reply anchors such as ">>12", ">>3-5" or "＞＞1,4" in comment text, and inverts them into a
 * map of which comments quote each one. FindAnchors decodes UTF-8 into code points, accepts half-
 * and full-width marks, digits and joiners, and reports each anchor's span in UTF-16 offsets with
 * its targets sorted and without duplicates. ReverseAnchors groups comment numbers under the
 * targets they name.
 */
#include "reader/anchors.h"

#include <algorithm>
#include <set>

#include "core/utf8.h"

namespace nobaru::reader {

namespace {

// The text as code points, each with the UTF-16 offset it starts at.
struct Units {
  std::vector<char32_t> cps;
  std::vector<std::size_t> at;  // one more than cps: the end offset last
};

Units Decode(std::string_view text) {
  Units u;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePoint(text, i);
    u.cps.push_back(c);
    u.at.push_back(offset);
    // Code points above U+FFFF take a surrogate pair in UTF-16: U+1F600 advances the offset by 2,
    // "あ" by 1.
    offset += c >= 0x10000 ? 2 : 1;
  }
  // This closing offset lets an anchor that runs to the end of the text index at[cps.size()].
  u.at.push_back(offset);
  return u;
}

bool IsMark(char32_t c) { return c == U'>' || c == U'＞'; }

int DigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'０' && c <= U'９') return static_cast<int>(c - U'０');
  return -1;
}

bool IsRangeJoin(char32_t c) {
  return c == U'-' || c == U'－' || c == U'−' || c == U'‐' || c == U'～' || c == U'〜';
}

bool IsListJoin(char32_t c) { return c == U',' || c == U'，'; }

// The number starting at cps[i], advancing i past all its digits. 0 when there is no
// digit or the number is out of bounds (the digits are still passed over).
int ReadNumber(const std::vector<char32_t>& cps, std::size_t& i) {
  long long value = 0;
  bool any = false, too_big = false;
  while (i < cps.size()) {
    const int d = DigitValue(cps[i]);
    if (d < 0) break;
    any = true;
    if (!too_big) {
      value = value * 10 + d;
      // Accumulation stops once the value passes kMaxCommentNumber, so a long run of digits cannot
      // overflow.
      too_big = value > kMaxCommentNumber;
    }
    ++i;
  }
  if (!any || too_big) return 0;
  return static_cast<int>(value);
}

}  // namespace

std::vector<Anchor> FindAnchors(std::string_view text) {
  const Units u = Decode(text);
  const std::vector<char32_t>& cps = u.cps;
  std::vector<Anchor> found;
  std::size_t i = 0;
  // At least a mark pair and one digit must remain; scanning also stops after kAnchorsPerComment
  // anchors.
  while (i + 2 < cps.size() && found.size() < kAnchorsPerComment) {
    // Mixed marks such as ">＞" count, but a digit must follow directly: ">> 5" is passed over one
    // code point at a time.
    if (!IsMark(cps[i]) || !IsMark(cps[i + 1]) || DigitValue(cps[i + 2]) < 0) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    std::size_t j = i + 2;
    std::set<int> targets;
    std::size_t end = j;  // past the last part taken
    for (;;) {
      std::size_t k = j;
      int first = ReadNumber(cps, k);
      if (k == j) break;
      int last = first;
      std::size_t after = k;
      // A joiner counts only when a digit follows, so in ">>5-" the anchor ends at 5 and the "-"
      // stays outside its span.
      if (k + 1 < cps.size() && IsRangeJoin(cps[k]) && DigitValue(cps[k + 1]) >= 0) {
        std::size_t m = k + 1;
        last = ReadNumber(cps, m);
        after = m;
        // An invalid end (0 or out of bounds) drops the whole range, though its text still widens
        // the span.
        if (first == 0 || last == 0) last = first = 0;
      }
      if (first > 0) {
        // Reversed ranges are accepted: ">>5-3" targets 3, 4 and 5.
        const int lo = std::min(first, last), hi = std::max(first, last);
        // kAnchorTargetCap bounds the targets of one anchor across all its parts, so a huge range
        // stops at the cap.
        for (int n = lo; n <= hi && static_cast<int>(targets.size()) < kAnchorTargetCap; ++n)
          targets.insert(n);
      }
      end = after;
      if (after + 1 < cps.size() && IsListJoin(cps[after]) && DigitValue(cps[after + 1]) >= 0) {
        j = after + 1;
        continue;
      }
      break;
    }
    // An anchor whose parts were all invalid, such as ">>0", adds no entry, but its text is still
    // skipped.
    if (!targets.empty())
      found.push_back({u.at[start], u.at[end], std::vector<int>(targets.begin(), targets.end())});
    // end is always past i + 2, so scanning moves on and never rereads digits inside the anchor.
    i = end;
  }
  return found;
}

std::map<int, std::vector<int>> ReverseAnchors(const std::vector<CommentAnchors>& comments) {
  // Self-quotes are left out, and the set drops repeats: comment 3 with ">>1,1" and comment 5 with
  // ">>1" give {1: [3, 5]}.
  std::map<int, std::set<int>> quoted_by;
  for (const CommentAnchors& c : comments)
    for (const Anchor& a : c.anchors)
      for (int target : a.targets)
        if (target != c.no) quoted_by[target].insert(c.no);
  std::map<int, std::vector<int>> out;
  for (const auto& [target, from] : quoted_by) out[target].assign(from.begin(), from.end());
  return out;
}

}  // namespace nobaru::reader
