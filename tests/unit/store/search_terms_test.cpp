/*
 * Checks the text helpers behind comment search: splitting a query into terms, turning terms into
 * index and LIKE patterns, folding letters, and picking context lines with their hits marked.
 */
#include "store/search_terms.h"

#include <gtest/gtest.h>

namespace nobaru::store {
namespace {

using Terms = std::vector<std::string>;

TEST(SearchTermsTest, WordsArePartedByBlanksAndAQuotedPhraseStaysWhole) {
  EXPECT_EQ(SearchTerms("バス 時刻表"), (Terms{"バス", "時刻表"}));
  EXPECT_EQ(SearchTerms("バス\u3000時刻表  "), (Terms{"バス", "時刻表"}));
  EXPECT_EQ(SearchTerms("\"bus stop\" 駅"), (Terms{"bus stop", "駅"}));
  EXPECT_EQ(SearchTerms("“朝の バス”"), (Terms{"朝の バス"}));
  EXPECT_EQ(SearchTerms("   "), Terms{});
  // An opening quote without its close runs to the end of the text.
  EXPECT_EQ(SearchTerms("\"unclosed phrase"), (Terms{"unclosed phrase"}));
}

TEST(SearchTermsTest, OnlyWordsOfThreeCharactersGoToTheIndexQuotedSoNothingIsSyntax) {
  // "バス" and "OR" are under three characters and drop out; a quote inside a term is doubled, so
  // a"b becomes "a""b".
  EXPECT_EQ(IndexMatch({"バス", "時刻表", "a\"b", "OR"}), "\"時刻表\" \"a\"\"b\"");
  EXPECT_EQ(IndexMatch({"駅", "ab"}), "");
  EXPECT_EQ(IndexMatch({"NOT", "(x*"}), "\"NOT\" \"(x*\"");
  // The pattern is wrapped in % signs, and each %, _ and backslash is escaped with a backslash.
  EXPECT_EQ(LikePattern("100%_\\"), "%100\\%\\_\\\\%");
  EXPECT_EQ(AnyOfMatch({"屋根の", "a\"b"}), "\"屋根の\" OR \"a\"\"b\"");
}

TEST(SearchTermsTest, AShortWordIsLookedUpAmongTheTrigramsOnlyWhereTheirLettersFoldAsLikeDoes) {
  EXPECT_EQ(IndexFolded("JR"), "jr");
  EXPECT_EQ(IndexFolded("屋根"), "屋根");
  EXPECT_EQ(IndexFolded("ｶﾅ"), "ｶﾅ");
  EXPECT_EQ(IndexFolded("！"), "！");
  for (const char* other : {"É", "Ａ", "Ω", "Ⅰ", "\xff"}) EXPECT_EQ(IndexFolded(other), std::nullopt) << other;
  // Every term that begins with the word sorts below the range's end: the next character.
  const std::string end = PrefixEnd("根");
  EXPECT_LT(std::string("根\U0010FFFF"), end);
  // 根 is U+6839, so the end is the next code point, U+683A.
  EXPECT_EQ(std::string("\u683a"), end);
}

struct ContextCase {
  const char* what;
  const char* text;
  Terms terms;
  std::size_t count, width;
  std::vector<ContextLine> lines;
};

TEST(SearchTermsTest, ContextShowsTheLinesAroundTheFirstHitWithTheWordsMarked) {
  // Marks are byte ranges, and each kana is three bytes in UTF-8, so "バス" spans 0 to 6; the cut
  // line starts with a three-byte ellipsis and three kana, putting 駅 at 12 to 15. The empty line
  // before the hit is not among the lines shown.
  const ContextCase cases[] = {
      {"from the line before the hit", "一行目\n二行目\n\nバスが来た\n四行目\n五行目", {"バス"}, 3, 60,
       {{"二行目", {}}, {"バスが来た", {{0, 6}}}, {"四行目", {}}}},
      {"letters in either case, every hit in the line", "Bus bus BUS", {"bus"}, 3, 60,
       {{"Bus bus BUS", {{0, 3}, {4, 7}, {8, 11}}}}},
      {"a word inside another is one mark", "時刻表の時刻", {"時刻表", "時刻"}, 3, 60,
       {{"時刻表の時刻", {{0, 9}, {12, 18}}}}},
      {"no hit: the first lines", "あ\nい\nう\nえ", {"バス"}, 2, 60, {{"あ", {}}, {"い", {}}}},
      {"a long line cut around its first hit", "あいうえおかきくけこさしすせそ駅たちつてとなにぬねの",
       {"駅"}, 1, 9, {{"…すせそ駅たちつてと…", {{12, 15}}}}},
  };
  for (const ContextCase& c : cases)
    EXPECT_EQ(ContextLines(c.text, c.terms, c.count, c.width), c.lines) << c.what;
}

}  // namespace
}  // namespace nobaru::store
