#include "board/comment_label.h"

#include <gtest/gtest.h>

namespace nobaru::board {
namespace {

// moment is the date as the digits YYYYMMDDhhmmss, or 0 without a date: "2026/01/02 3:04" gives
// 20260102030400, with the hour padded and the seconds as 00.
struct LabelCase {
  const char* what;
  const char* label;
  const char* text;
  const char* name;
  const char* posted;
  std::int64_t moment;
};

TEST(CommentLabelTest, NameAndDateComeFromTheLabelOrTheLineUnderIt) {
  // The line under the label counts only when it starts with a full date and time. A date followed
  // by other words, a month 13 or a date glued to a longer number yields no date; in that last
  // case the text is kept as the name.
  const LabelCase cases[] = {
      {"the board's line", "投稿番号 12　山田 太郎　2026/12/13 19:05:07　この発言へのリンク", "本文",
       "山田 太郎", "2026/12/13 19:05:07", 20261213190507},
      {"full-width digits and no link", "投稿番号 １２　名無し　2026/01/02 3:04", "本文", "名無し",
       "2026/01/02 3:04", 20260102030400},
      {"a link to a home page beside the name", "投稿番号 3　ぴよ [HP]　2025/07/01 00:00:59", "",
       "ぴよ [HP]", "2025/07/01 00:00:59", 20250701000059},
      {"the date on the line under the label", "投稿番号12　すずき", "2026/12/13 19:05:00\n本文",
       "すずき", "2026/12/13 19:05:00", 20261213190500},
      {"a date inside the body is not the comment's", "投稿番号 4　たなか",
       "2026/12/13 に会おう\n本文", "たなか", "", 0},
      {"a date alone", "投稿番号 5　さとう　2026/2/3", "", "さとう", "2026/2/3", 20260203000000},
      {"no month thirteen", "投稿番号 6　いとう　2026/13/01 10:00", "", "いとう", "", 0},
      {"no number's tail taken for a year", "投稿番号 7　12026/01/01", "", "12026/01/01", "", 0},
      {"nothing but the number", "投稿番号 8", "", "", "", 0},
  };
  for (const LabelCase& c : cases) {
    const CommentLabel label = ParseCommentLabel(c.label, c.text);
    EXPECT_EQ(label.name, c.name) << c.what;
    EXPECT_EQ(label.posted, c.posted) << c.what;
    EXPECT_EQ(label.moment, c.moment) << c.what;
  }
}

}  // namespace
}  // namespace nobaru::board
