#include "board/thread_address.h"

#include <gtest/gtest.h>

namespace nobaru::board {
namespace {

TEST(ThreadAddress, FiguresTakenFromTheAddress) {
  struct Case {
    const char* address;
    const char* bbs_number;
    int shown, recorded;
  };
  const Case cases[] = {
      {"http://board.test/kunedo/012345_12.html", "012345", 12, 12},
      {"http://board.test/kunedo/012345_5.html", "012345", 5, 5},
      // The shown count is the whole number; the recorded one takes at most three places.
      {"http://board.test/kunedo/012345_123.html", "012345", 123, 12},
      {"http://board.test/kunedo/012345.html", "012345", 0, 0},
      {"http://board.test/kunedo/", "", 0, 0},
      // Fewer than four "/": the first six characters, and the places 7 to 9.
      {"http://board.test/", "http:/", 0, 0},
      {"http://127.0.0.1:8931/", "http:/", 0, 12},
      {"http://board.test/kunedo/123_4.html", "123_4.", 0, 0},
      {"http://board.test/program/new_sl.php3?room_name=kunedo", "new_sl", 0, 0},
      // Counts that are no number, or too large, show 0.
      {"http://board.test/kunedo/012345_40000.html", "012345", 0, 40},
      {"http://board.test/kunedo/012345_32767.html", "012345", 32767, 32},
      {"http://board.test/kunedo/012345_1a.html", "012345", 0, 10},
      {"http://board.test/kunedo/012345_-5.html", "012345", 0, 5},
      {"http://board.test/kunedo/012345_12", "012345", 0, 12},
      // Characters, not bytes, are counted.
      {"http://board.test/部屋/０１２３４５_7.html", "０１２３４５", 7, 7},
      {"http://board.test/kunedo/012345_12.html?from=a.b", "012345", 12, 12},
  };
  for (const Case& c : cases) {
    const ThreadAddress t = ParseThreadAddress(c.address);
    EXPECT_EQ(t.bbs_number, c.bbs_number) << c.address;
    EXPECT_EQ(t.shown_count, c.shown) << c.address;
    EXPECT_EQ(t.recorded, c.recorded) << c.address;
  }
}

TEST(ThreadAddress, BoardPageHoldsTheBaseAnywhereInTheSameCase) {
  EXPECT_TRUE(IsBoardPage("http://board.test/kunedo/012345_1.html", "http://board.test/"));
  EXPECT_TRUE(IsBoardPage("http://sites.test/?u=http://board.test/", "http://board.test/"));
  EXPECT_FALSE(IsBoardPage("http://BOARD.test/kunedo/", "http://board.test/"));
  EXPECT_FALSE(IsBoardPage("file:///home/u/wb1.htm", "http://board.test/"));
}

// Every address form the local board serves, and what a reader can make of one.
TEST(ThreadAddress, OnlyAThreadWithItsCountInTheAddressIsTheWholeThread) {
  const std::string board = "http://127.0.0.1:8931/";
  const struct {
    std::string address;
    bool whole;
  } cases[] = {
      {board + "kunedo/012010_7.html", true},  // the list's link, the answer to a post
      {board + "kunedo/012010_123.html", true},
      {board + "kunedo/012010_7.html#c5", true},  // a place in the same page
      {board + "kunedo/012010_32767.html", true},
      {board + "kunedo/012010_slink_000007.html", false},  // "この発言へのリンク"
      {board + "kunedo/012010_slink_000007.html#c7", false},
      {board + "kunedo/012010.html", false},  // "表示": the number alone
      {board + "kunedo/012010_7.html?st=5", false},
      {board + "kunedo/012010_.html", false},
      {board + "kunedo/012010_0.html", false},
      {board + "kunedo/012010_40000.html", false},  // no count the read log can take
      {board + "kunedo/012010_7a.html", false},
      {board + "kunedo/012010_7.htm", false},
      {board + "kunedo/012010_7", false},
      {board + "kunedo/sub/012010_7.html", false},
      {board + "kunedo/12010_7.html", false},
      {board + "kunedo/", false},
      {board + "kunedo/index.html", false},
      {board, false},
      {board + "program/new_sl.php3?room_name=kunedo", false},
      {board + "program/comment.php3", false},
      {board + "program/search_exec.php3?room_name=kunedo&word=%81%9C", false},
      {"file:///home/u/nobaru/wb1.htm", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWholeThreadAddress(c.address), c.whole) << c.address;
}

TEST(ThreadAddress, WholeThreadPatternDropsThePortAndKeepsThePath) {
  const struct {
    const char* base;
    const char* pattern;
  } cases[] = {
      {"http://127.0.0.1:8080/", "http://127.0.0.1/*_*.html"},
      {"http://bbs.example.jp/board/", "http://bbs.example.jp/board/*_*.html"},
      {"https://bbs.example.jp:443/board", "https://bbs.example.jp/board/*_*.html"},
      {"http://bbs.example.jp", "http://bbs.example.jp/*_*.html"},
      {"http://[::1]:8080/b/", "http://[::1]/b/*_*.html"},
      {"http://[::1]/b/", "http://[::1]/b/*_*.html"},
      {"http://bbs.example.jp/b/?x=1", "http://bbs.example.jp/b/*_*.html"},
      {"", ""},
      {"bbs.example.jp/board/", ""},
      {"http://:80/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WholeThreadPagePattern(c.base), c.pattern) << c.base;
}

TEST(ThreadAddress, OnlySixDigitsAreAThreadNumber) {
  for (const char* yes : {"012345", "000000", "999999"}) EXPECT_TRUE(IsThreadNumber(yes)) << yes;
  for (const char* no : {"", "http:/", "new_sl", "index.", "12345", "0123456", "01234x",
                         "０１２３４５", " 12345", "123_4."})
    EXPECT_FALSE(IsThreadNumber(no)) << no;
  EXPECT_EQ(TrimmedThreadNumber(" \t012345　 "), "012345");
  EXPECT_EQ(TrimmedThreadNumber("　"), "");
  EXPECT_EQ(TrimmedThreadNumber("01 2345"), "01 2345");
}

}  // namespace
}  // namespace nobaru::board
