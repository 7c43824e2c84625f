/*
 * Checks how board pages are read: ListedThreads pulls a board/thread key, a comment count and a
 * decoded title from each thread link, PageComments splits a thread page into numbered comments,
 * RepliesTo picks the comments that quote the reader's own, and SearchMatches reads the hits of a
 * search answer. Each test feeds literal HTML in one of several markups and compares the whole
 * result, so order and dropped entries are checked as well as values. The PageComments test also
 * runs RepliesTo on what it found, which ties the two together on full-width quote marks.
 */
#include "monitor/watch_pages.h"

#include <gtest/gtest.h>

namespace nobaru::monitor {
namespace {

// ListedThreads is given this base, and the expectations keep links under it while dropping the
// link that points to elsewhere.test.
constexpr const char* kBase = "http://board.test/";

TEST(ListedThreads, FindsEveryThreadLinkWithItsCountInAnyMarkup) {
  // The local board's room page, a search answer, and a plainer list of someone else's.
  const std::string room_page =
      "<ul>\n<li><a href=\"../pelo/012345_12.html\" target=\"_blank\">今日の&amp;天気</a> (12) "
      "<small>2026/12/13</small></li>\n"
      "<li><a href=\"../pelo/012346_1000.html\" target=\"_blank\">長い話</a> (1000)</li>\n</ul>";
  // Both hits link the same _13 page, so one entry with count 13 is expected: the count comes from
  // the link, not from the bracketed label, and a repeated thread is listed once.
  const std::string search_page =
      "<p>●[012345-13] <a href=\"../pelo/012345_13.html\" target=\"_blank\">今日の天気</a>　pelo熱"
      "<p>●[012345-12] <a href=\"../pelo/012345_13.html\" target=\"_blank\">今日の天気</a>";
  // Unquoted upper-case HREF, single quotes and a bold title still count; the last four links are
  // expected to give nothing: a _slink_ page, a page name without a count, another host and the
  // attic folder.
  const std::string plain =
      "<A HREF=http://board.test/oruki/012400_3.html>三つ</a><br>"
      "<a href='http://board.test/oruki/012401_5.html'><b>五つ</b></a>"
      "<a href=\"../oruki/012401_slink_000002.html\">リンク</a>"
      "<a href=\"../oruki/012402.html\">数なし</a>"
      "<a href=\"http://elsewhere.test/oruki/012403_9.html\">よそ</a>"
      "<a href=\"../attic/012404_9.html\">部屋でない</a>";
  using Seen = std::vector<std::tuple<std::string, int, std::string>>;
  const auto seen = [](const std::string& page) {
    Seen out;
    for (const auto& t : ListedThreads(page, kBase))
      out.emplace_back(t.key.Text(), t.count, t.title);
    return out;
  };
  // The title's &amp; comes back as a plain &, and the date in <small> after the count is not part
  // of anything.
  EXPECT_EQ(seen(room_page),
            (Seen{{"pelo/012345", 12, "今日の&天気"}, {"pelo/012346", 1000, "長い話"}}));
  EXPECT_EQ(seen(search_page), (Seen{{"pelo/012345", 13, "今日の天気"}}));
  EXPECT_EQ(seen(plain), (Seen{{"oruki/012400", 3, "三つ"}, {"oruki/012401", 5, "五つ"}}));
}

// The board layout parts comments with <hr> and <blockquote>, the table one with rows, and the
// plain one has only text with full-width digits and ＞＞ marks.
TEST(PageComments, FindsTheCommentsByTheirLabelsInEachLayout) {
  const std::vector<std::pair<const char*, std::string>> layouts = {
      {"board",
       "<h2>題</h2><hr>\n<a name=\"c1\"></a><p>投稿番号 1　<b>甲</b>　<small>2026/12/13 "
       "9:00:00</small>　<a href=\"x\">この発言へのリンク</a></p>\n<blockquote>はじめ</blockquote>\n"
       "<hr>\n<p>投稿番号 2　<b>乙</b></p>\n<blockquote>&gt;&gt;1 そうですね<br>\n二行目"
       "</blockquote>\n<hr><form>このスレッドに書き込む</form>"},
      {"table",
       "<table><tr><td nowrap>投稿番号1　<b>甲</b><br><small>2026/12/13</small></td><td>はじめ"
       "</td></tr>\n<tr><td nowrap>投稿番号2　<b>乙</b><br><small>2026/12/13</small></td><td>"
       "&gt;&gt;1 そうですね<br>二行目</td></tr></table>"},
      {"plain",
       "<div>\n投稿番号 １　甲　2026/12/13<br>\nはじめ<br><br>\n投稿番号 ２　乙　2026/12/13<br>\n"
       "＞＞１ そうですね<br>二行目<br><br>\n</div>"},
  };
  for (const auto& [name, html] : layouts) {
    SCOPED_TRACE(name);
    const std::vector<PageComment> comments = PageComments(html);
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[0].no, 1);
    EXPECT_EQ(comments[1].no, 2);
    EXPECT_NE(comments[0].text.find("はじめ"), std::string::npos);
    // The first comment's text must stop before the second comment starts.
    EXPECT_EQ(comments[0].text.find("そうですね"), std::string::npos);
    EXPECT_NE(comments[1].text.find("そうですね"), std::string::npos);
    // Comment 2 quotes 1 in every layout, the plain one only with full-width ＞＞１.
    EXPECT_EQ(RepliesTo(comments, {1}, 0), std::vector<int>{2});
  }
}

TEST(RepliesTo, TakesOnlyNewCommentsThatQuoteTheReadersOwn) {
  const std::vector<PageComment> comments = {
      {3, "私です"},           {4, ">>3 ありがとう"}, {5, ">>2-4 まとめて"},
      {6, ">>1 ほかの人へ"},   {7, ">>6,3"},          {8, ">>3 自分で自分に"},
      {9, "3 と書いただけ"},
  };
  // 4 quotes 3, the range 2-4 in 5 covers 3 and 7 lists 3; 6 quotes only 1, 8 is the reader's own,
  // and 9 has no >> mark.
  EXPECT_EQ(RepliesTo(comments, {3, 8}, 0), (std::vector<int>{4, 5, 7}));
  // With 5 as the limit only comments numbered above it count: 6, 8 and 9 fail as before and 5
  // itself is left out, so only 7 remains.
  EXPECT_EQ(RepliesTo(comments, {3, 8}, 5), std::vector<int>{7});
  EXPECT_TRUE(RepliesTo(comments, {}, 0).empty());
}

TEST(SearchMatches, NameTheirThreadAndCommentWhereTheAnswerSaysThem) {
  const auto matches =
      SearchMatches("<p>●[012345-13] <a>今日</a></p><p>●[012300-2] x</p><p>● 名無し</p>");
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0].thread, "012345");
  EXPECT_EQ(matches[0].comment, 13);
  // The expected fingerprint is the first 20 characters from the ●, so it ends partway into the
  // closing tag.
  EXPECT_EQ(matches[0].fingerprint, "●[012345-13] <a>今日</");
  EXPECT_EQ(matches[1].comment, 2);
  // A ● with no bracketed label is still a match, with an empty thread and comment 0.
  EXPECT_EQ(matches[2].thread, "");
  EXPECT_EQ(matches[2].comment, 0);
}

}  // namespace
}  // namespace nobaru::monitor
