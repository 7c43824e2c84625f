#include "board/list_page.h"

#include <gtest/gtest.h>

namespace nobaru::board {
namespace {

TEST(ListPage, LinkAddressesAreTheHrefsAsTheBrowserReadsThem) {
  const std::string page =
      "<html><A HREF=\"http://board.test/a/000001_1.html\">x</A>\n"
      "<a class=t href='b?x=1&amp;y=&quot;2&quot;&#x41;&#66;&bogus;'>y</a>"
      "<a\nhref = c.html target=\"_blank\">z</a>"
      "<!-- <a href=\"commented\"> --> <p>href=\"text\"</p>"
      "<a title=\"a > b\" href=\"d.html\">w</a><a name=top>";
  EXPECT_EQ(LinkAddresses(page),
            (std::vector<std::string>{"http://board.test/a/000001_1.html", "b?x=1&y=\"2\"AB&bogus;",
                                      "c.html", "d.html"}));
  EXPECT_TRUE(LinkAddresses("<a href=\"unclosed").empty());

  // Numeric references: every hex digit counts; past U+10FFFF or a surrogate is no character.
  const struct {
    const char* href;
    const char* address;
  } references[] = {
      {"&#xff;&#xAF;", "\u00ff\u00af"},
      {"&#x10FFFF;", "\U0010FFFF"},
      {"&#x110000;", "&#x110000;"},
      {"&#1114112;", "&#1114112;"},
      {"&#xD800;", "&#xD800;"},
      {"&#0;", "&#0;"},
      {"&#xg;", "&#xg;"},
  };
  for (const auto& r : references)
    EXPECT_EQ(LinkAddresses("<a href=\"" + std::string(r.href) + "\">"),
              std::vector<std::string>{r.address})
        << r.href;
}

// The local board's answer since the last access, as "wb1.htm" holds it (small print and
// link targets taken out): one entry per comment, the time after the poster's name.
const char* kBoardList =
    "<html>                \n"
    "<div class=\"list\">\n<p>タベノ物語　2026/11/29 ～ 2026/12/01　3件</p>\n"
    "<p>●[000123-7] <a href=\"http://board.test/tabeno/000123_7.html\" >春の話</a>　"
    "タベノ物語　太郎　2026/12/01 10:05:00</small><br>\n本文に 2025/01/01 00:00 と書いた</p>\n"
    "<p>●[000456-3] <a href=\"http://board.test/tabeno/000456_3.html\" >夏&amp;秋 <b>特集</b></a>"
    "　タベノ物語　花子　2026/12/01 09:30:00</small><br>\nこんにちは</p>\n"
    "<p>●[000123-6] <a href=\"http://board.test/tabeno/000123_7.html\" >春の話</a>　"
    "タベノ物語　次郎　2026/11/30 23:59:59</small><br>\n</p>\n</div>\n</body>\n</html>\n";

TEST(ListPage, ListLinksTakeEachLinksTextAndTheTimeThatFollowsIt) {
  EXPECT_EQ(ListLinks(kBoardList),
            (std::vector<ListLink>{
                {"http://board.test/tabeno/000123_7.html", "春の話", "2026/12/01 10:05:00"},
                {"http://board.test/tabeno/000456_3.html", "夏&秋 特集", "2026/12/01 09:30:00"},
                {"http://board.test/tabeno/000123_7.html", "春の話", "2026/11/30 23:59:59"}}));

  // Plainer markups: a table whose time stands before the next row's link, a weekday in
  // brackets, a time without seconds, blanks of every kind, and no time at all.
  EXPECT_EQ(ListLinks("<table><tr><td><A HREF='x/000001_2.html'>一</A></td><td>2026/1/5(月)&nbsp;"
                      "7:04</td></tr><tr><td><a href=x/000002_9.html>二\n  二</a><td>2026/12/01"
                      "（火）　18:00:30<tr><td><a href=\"x/000003_1.html\">三</a> (1) 12/01"),
            (std::vector<ListLink>{{"x/000001_2.html", "一", "2026/01/05 07:04:00"},
                                   {"x/000002_9.html", "二 二", "2026/12/01 18:00:30"},
                                   {"x/000003_1.html", "三", ""}}));
  // What is no text of the page, and what is no time.
  EXPECT_EQ(ListLinks("<a href=a>A<!-- </a> --></a><script>'<a href=b>'</script>2026/13/01 10:00 "
                      "12026/12/01 10:00 2026/12/01 1000<a name=top>x</a><a href=c>C"),
            (std::vector<ListLink>{{"a", "A", ""}, {"c", "C", ""}}));
}

}  // namespace
}  // namespace nobaru::board
