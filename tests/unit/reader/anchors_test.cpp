#include "reader/anchors.h"

#include <gtest/gtest.h>

namespace nobaru::reader {
namespace {

struct AnchorCase {
  const char* text;
  std::vector<Anchor> expected;
};

TEST(FindAnchors, FormsOffsetsAndBounds) {
  const AnchorCase cases[] = {
      {">>12", {{0, 4, {12}}}},
      {"それは>>3の話", {{3, 6, {3}}}},
      {"＞＞１２", {{0, 4, {12}}}},
      {">＞1２", {{0, 4, {12}}}},  // marks and digits mixed
      {">>１９", {{0, 4, {19}}}},  // full-width digits run on: 19, never 1
      {">>3-5", {{0, 5, {3, 4, 5}}}},
      {">>5-3", {{0, 5, {3, 4, 5}}}},
      {">>３－５", {{0, 5, {3, 4, 5}}}},
      {">>1〜2", {{0, 5, {1, 2}}}},
      {">>1,4", {{0, 5, {1, 4}}}},
      {">>1，4,4", {{0, 7, {1, 4}}}},
      {">>1-3,7", {{0, 7, {1, 2, 3, 7}}}},
      {">>1-1000", {{0, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}},  // capped at ten
      {">>1-5,6-20", {{0, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}},
      {">>3,", {{0, 3, {3}}}},  // a separator with nothing after stays text
      {">>3-", {{0, 3, {3}}}},
      {">>>5", {{1, 4, {5}}}},
      {">>99999", {{0, 7, {99999}}}},
      {">>100000", {}},  // past the bound: no anchor, and not a shorter one either
      {">>0", {}},
      {">>0,2", {{0, 5, {2}}}},
      {">> 5", {}},
      {">5", {}},
      {">>", {}},
      {"a>>1 b>>2", {{1, 4, {1}}, {6, 9, {2}}}},
      // Offsets count UTF-16 units: an emoji before the anchor counts two.
      {"😀>>7", {{2, 5, {7}}}},
      {"\xff>>7", {{1, 4, {7}}}},  // an invalid byte is one replacement character
  };
  for (const AnchorCase& c : cases) EXPECT_EQ(FindAnchors(c.text), c.expected) << c.text;
}

TEST(FindAnchors, AtMostSoManyPerComment) {
  std::string flood;
  for (int i = 0; i < 5000; ++i) flood += ">>1";
  const std::vector<Anchor> found = FindAnchors(flood);
  ASSERT_EQ(found.size(), kAnchorsPerComment);
  EXPECT_EQ(found.back(), (Anchor{3 * (kAnchorsPerComment - 1), 3 * kAnchorsPerComment, {1}}));
}

TEST(ReverseAnchors, QuotersPerComment) {
  const std::vector<CommentAnchors> comments = {
      {5, {{0, 3, {3}}, {4, 7, {3}}}},  // quoting 3 twice counts once
      {7, {{0, 5, {3, 4}}}},
      {8, {{0, 3, {8}}}},  // quoting itself is no reply
      {2, {{0, 3, {3}}}},
  };
  const std::map<int, std::vector<int>> expected = {{3, {2, 5, 7}}, {4, {7}}};
  EXPECT_EQ(ReverseAnchors(comments), expected);
}

}  // namespace
}  // namespace nobaru::reader
