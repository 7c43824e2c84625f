#include "board/thread_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/failure.h"

namespace nobaru::board {
namespace {

// The oracle: the list clean-up exactly as the loops state it, one character per
// char32_t, every search from the front after each splice. Slow on purpose.
std::u32string OracleCut(const std::u32string& page) {
  const std::size_t found = page.find(U"リマ熱");
  const std::size_t e = found == std::u32string::npos ? 0 : found + 1;
  const std::size_t from = e + 246;  // 1-based
  return U"<html>" + (from <= page.size() ? page.substr(from - 1) : U"");
}

std::u32string OracleLinks(std::u32string p, const std::u32string& base) {
  for (;;) {
    const std::size_t found = p.find(U"../");
    if (found == std::u32string::npos || found + 1 <= 1) return p;
    const std::size_t pos = found + 1;
    p = p.substr(0, pos - 1) + base + p.substr(pos - 1 + 3);
  }
}

std::u32string OracleSmall(std::u32string p) {
  for (std::size_t found; (found = p.find(U"<small>")) != std::u32string::npos;)
    p = p.substr(0, found) + p.substr(found + 7);
  return p;
}

std::u32string OracleTargets(std::u32string p) {
  for (std::size_t found; (found = p.find(U"target=")) != std::u32string::npos;)
    p = p.substr(0, found) + (found + 15 <= p.size() ? p.substr(found + 15) : U"");
  return p;
}

std::string Oracle(std::string_view page, std::string_view base) {
  return U32ToUtf8(
      OracleTargets(OracleSmall(OracleLinks(OracleCut(Utf8ToU32(page)), Utf8ToU32(base)))));
}

constexpr std::string_view kBase = "http://127.0.0.1:8931/";

// n characters of header, mixing widths so that a byte count would go wrong.
std::string Filler(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += (i % 3 == 0) ? "熱" : (i % 3 == 1 ? "a" : "ｶ");
  return s;
}

TEST(CutHeader, KeepsPageFromMarkerPlus246) {
  const std::string body = "<body>本文</body>";
  // Marker at 100: the page goes on from position 346.
  const std::string with_marker = Filler(99) + "リマ熱" + Filler(243) + body;
  EXPECT_EQ(CutHeader(with_marker), "<html>" + body);
  // No marker: the first 245 characters go.
  EXPECT_EQ(CutHeader(Filler(245) + body), "<html>" + body);
  // Only the first marker counts; a second one stays.
  const std::string twice = "リマ熱" + Filler(243) + "リマ熱" + body;
  EXPECT_EQ(CutHeader(twice), "<html>リマ熱" + body);
  // A page shorter than the cut leaves the bare "<html>".
  EXPECT_EQ(CutHeader("short"), "<html>");
  EXPECT_EQ(CutHeader("リマ熱" + Filler(243)), "<html>");
}

struct StepCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(MakeLinksAbsolute, ReplacesParentLinks) {
  const std::string b(kBase);
  const StepCase cases[] = {
      {"parent link", "<html><a href=\"../kunedo/123.html\">",
       "<html><a href=\"" + b + "kunedo/123.html\">"},
      {"relative link without parent stays", "<html><a href=\"kunedo/1.html\"><a href=\"./x\">",
       "<html><a href=\"kunedo/1.html\"><a href=\"./x\">"},
      {"several, among wide text", "<html>スレ../a.html 熱../../b",
       "<html>スレ" + b + "a.html 熱" + b + b + "b"},
      {"at position 1 the loop stops at once", "../a ../b", "../a ../b"},
      {"dots run into one", "<html>.../", "<html>." + b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MakeLinksAbsolute(c.input, kBase), c.expected);
  }
}

TEST(MakeLinksAbsolute, JoinsThroughTheInsertedTextMatchTheLoop) {
  struct JoinCase {
    std::string_view base, input, expected;
  };
  const JoinCase cases[] = {
      {"q.", "a.././", "aqq."},  // base's "." + "./" after it make a new "../"
      {"..", "x.././", "x..."},  // and again from the text before the splice
      {"..", "x..//", "x.."},   {"", "x.....///", "x./"}, {".", "<html>..//", "<html>./"},
      {"", "...//", "./"},      {".", "...//", "../"},  // the join lands at position 1: stop
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " | " + std::string(c.input));
    EXPECT_EQ(MakeLinksAbsolute(c.input, c.base), c.expected);
    EXPECT_EQ(MakeLinksAbsolute(c.input, c.base),
              U32ToUtf8(OracleLinks(Utf8ToU32(c.input), Utf8ToU32(c.base))));
  }
}

TEST(MakeLinksAbsolute, RefusesABaseThatWouldNeverStop) {
  for (std::string_view base : {"http://h/../", "../", "/", "./x"}) {
    EXPECT_THROW(MakeLinksAbsolute("<html>", base), Failure) << base;
    EXPECT_THROW(RewriteThreadList("page", base), Failure) << base;
  }
}

TEST(RemoveSmallTags, RemovesEveryOpeningTagKeepsClosing) {
  const StepCase cases[] = {
      {"two in a row", "<small><small>小さい</small></small>", "小さい</small></small>"},
      {"join makes a new one", "<sm<small>all>x", "x"},
      {"nested joins", "<s<sm<small>all>mall>", ""},
      {"join around a bracket", "<<small>small>>", ">"},
      {"upper case is not the tag", "<SMALL>a", "<SMALL>a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoveSmallTags(c.input), c.expected);
  }
}

TEST(RemoveTargets, RemovesFifteenCharacters) {
  const StepCase cases[] = {
      {"quoted _blank keeps the bracket", "<a href=\"1.html\" target=\"_blank\">スレ</a>",
       "<a href=\"1.html\" >スレ</a>"},
      {"short value eats into the link text", "<a target=_top>スレッド</a>", "<a ド</a>"},
      {"wide characters count as one", "<a target=\"日本語です\">x</a>", "<a x</a>"},
      {"join makes a new one", "tartarget=12345678get=ABCDEFGHZ", "Z"},
      {"fewer than 8 left at the end", "abc target=_b", "abc "},
      {"the removed piece hides a target=", "target=target=Z", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RemoveTargets(c.input), c.expected);
  }
}

TEST(RewriteThreadList, AllStepsInOrder) {
  const std::string page =
      Filler(40) + "リマ熱" + Filler(243) +
      "<a href=\"../kunedo/123.html\" target=\"_blank\"><small>スレ</small></a>";
  const std::string expected =
      "<html><a href=\"" + std::string(kBase) + "kunedo/123.html\" >スレ</small></a>";
  EXPECT_EQ(RewriteThreadList(page, kBase), expected);
  EXPECT_EQ(Oracle(page, kBase), expected);
}

// Pages made of pieces that keep forming and breaking the patterns.
// With `broken`, also bytes that are no UTF-8, among them an overlong "/".
std::string GeneratedPage(std::mt19937& rng, std::size_t min_chars, bool broken = false) {
  static const std::vector<std::string> pieces = {
      "../",    "..",         ".",           "/",        "<small>",  "<sm",
      "all>",   "<",          "small>",      "</small>", "target=",  "tar",
      "get=",   "=",          "\"_blank\">", "_top>",    "スレッド", "熱",
      "リマ熱", "<a href=\"", "\">",         "\r\n",     "a",        "12345678"};
  static const std::vector<std::string> broken_pieces = {"\xFF", "\xE3\x81", "\xC0\xAF",
                                                         "\xED\xA0\x80", "\x83"};
  std::uniform_int_distribution<std::size_t> pick(
      0, pieces.size() + (broken ? broken_pieces.size() : 0) - 1);
  std::string page;
  std::size_t chars = 0;
  while (chars < min_chars) {
    const std::size_t k = pick(rng);
    const std::string& piece = k < pieces.size() ? pieces[k] : broken_pieces[k - pieces.size()];
    page += piece;
    chars += CharCount(piece);
  }
  return page;
}

TEST(RewriteThreadList, GeneratedPagesMatchTheLoops) {
  struct Run {
    unsigned seed;
    std::size_t chars;
  };
  const Run runs[] = {{1, 300}, {2, 600}, {3, 2000}, {4, 5000}, {5, 40000}};
  for (const auto& run : runs) {
    std::mt19937 rng(run.seed);
    const std::string page = GeneratedPage(rng, run.chars);
    SCOPED_TRACE("seed " + std::to_string(run.seed));
    for (std::string_view base :
         {kBase, std::string_view("q."), std::string_view(".."), std::string_view(".")}) {
      SCOPED_TRACE(std::string(base));
      ASSERT_EQ(RewriteThreadList(page, base), Oracle(page, base));
    }
  }
}

TEST(RewriteThreadList, GeneratedTextMatchesEachStep) {
  for (unsigned seed = 10; seed < 40; ++seed) {
    std::mt19937 rng(seed);
    const std::string text = GeneratedPage(rng, 400, seed % 2 == 1);
    const std::u32string u = Utf8ToU32(text);
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_EQ(CutHeader(text), U32ToUtf8(OracleCut(u)));
    ASSERT_EQ(MakeLinksAbsolute(text, ".."), U32ToUtf8(OracleLinks(u, U"..")));
    ASSERT_EQ(MakeLinksAbsolute(text, kBase), U32ToUtf8(OracleLinks(u, Utf8ToU32(kBase))));
    ASSERT_EQ(RemoveSmallTags(text), U32ToUtf8(OracleSmall(u)));
    ASSERT_EQ(RemoveTargets(text), U32ToUtf8(OracleTargets(u)));
    ASSERT_EQ(RewriteThreadList(text, kBase), Oracle(text, kBase));
  }
}

}  // namespace
}  // namespace nobaru::board
