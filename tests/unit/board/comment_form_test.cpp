/*
 * Tests the comment form page. It checks the exact markup for plain fields, HTML escaping of each
 * typed value and the exact post marker. It also checks WriteCommentForm's file: CP932 bytes on
 * one line ending in CRLF, mode 0600, Shift_JIS bytes for one-way characters, and a Failure when
 * the path cannot be replaced.
 */
#include "board/comment_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/html_escape.h"
#include "core/text_file.h"

namespace nobaru::board {
namespace {

// Values in declaration order. The expected page shows where each lands: the first in ACTION, the
// second in room_name and the submit label, the third in num, then name, passwd, mail and url.
CommentFormFields Plain() {
  return {"http://board.test/", "kunedo",           "012345", "のばる太郎", "abc123",
          "a@b.test",           "http://home.test/"};
}

TEST(CommentForm, PageLayout) {
  // The room name appears twice, in room_name and in the submit label "kunedoに発言する".
  const std::string expected =
      R"(<html><FORM METHOD="POST" ACTION="http://board.test/program/comment.php3">)"
      R"(<INPUT TYPE="hidden" NAME="room_name" VALUE="kunedo" > )"
      R"(<INPUT TYPE="hidden" NAME="num" VALUE="012345" > )"
      R"(<TABLE border="0" cellpadding="2" cellspacing="0"><TBODY><TR></TABLE>)"
      R"(<TABLE><TD><TEXTAREA NAME="msg" cols="90" rows="7" wrap='virtual'></TEXTAREA></TD>)"
      R"(</TR></table><table><TR>)"
      R"(<TD><INPUT TYPE="text" NAME="name" VALUE="のばる太郎"></TD>)"
      R"(<TD><INPUT TYPE="password" NAME="passwd" VALUE="abc123"></TD>)"
      R"(<TD><INPUT TYPE="text" NAME="mail" VALUE="a@b.test"></TD>)"
      R"(<TD><INPUT TYPE="text" NAME="url" VALUE="http://home.test/"></TD></TR>)"
      R"(<TR><TD colspan="2" align="center"><INPUT TYPE="submit" VALUE="kunedoに発言する"> )"
      R"(<INPUT TYPE="reset" VALUE="リセット"></TD></TR></FORM></TBODY></TABLE></html>)";
  EXPECT_EQ(CommentFormPage(Plain()), expected);
}

TEST(CommentForm, ValuesAreEscapedSoTheyPostAsTyped) {
  CommentFormFields f = Plain();
  f.handle = R"(太郎"><b>x</b>)";
  f.pass = "a&b'c";
  f.mail = "<m>";
  f.homepage = "";
  f.thread = R"(01"><)";
  const std::string page = CommentFormPage(f);
  EXPECT_NE(page.find(R"(NAME="name" VALUE="太郎&quot;&gt;&lt;b&gt;x&lt;/b&gt;")"),
            std::string::npos);
  EXPECT_NE(page.find(R"(NAME="passwd" VALUE="a&amp;b&#39;c")"), std::string::npos);
  EXPECT_NE(page.find(R"(NAME="mail" VALUE="&lt;m&gt;")"), std::string::npos);
  // An empty homepage still gives an empty VALUE attribute.
  EXPECT_NE(page.find(R"(NAME="url" VALUE=""></TD></TR>)"), std::string::npos);
  EXPECT_NE(page.find(R"(NAME="num" VALUE="01&quot;&gt;&lt;" > )"), std::string::npos);
  // No raw "<b>" survives, so a typed value cannot add markup to the page.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST(CommentForm, MarkerIsExact) {
  // The marker is "投稿番号" unbroken; with a space inside, or on empty text, there is none.
  EXPECT_TRUE(HasPostMarker("<p>投稿番号 1　名無し</p>"));
  EXPECT_FALSE(HasPostMarker("<p>投稿 番号</p>"));
  EXPECT_FALSE(HasPostMarker(""));
}

TEST(HtmlEscapeTest, TheFiveCharacters) {
  EXPECT_EQ(HtmlEscape(R"(a&b<c>d"e'f)"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  // '&' is escaped unconditionally, so text already escaped is escaped again: "&amp;" becomes
  // "&amp;amp;".
  EXPECT_EQ(HtmlEscape("日本語 &amp;"), "日本語 &amp;amp;");
  EXPECT_EQ(HtmlEscape(""), "");
}

class CommentFormFile : public ::testing::Test {
 protected:
  CommentFormFile() {
    dir_ =
        std::filesystem::temp_directory_path() / ("nobaru-comment-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~CommentFormFile() override { std::filesystem::remove_all(dir_); }
  std::string Path() const { return (dir_ / "comment.htm").string(); }
  std::filesystem::path dir_;
};

TEST_F(CommentFormFile, OneCp932LineReadableByTheUserAlone) {
  // An earlier file with wider rights is replaced, rights included.
  std::ofstream(Path()) << "old";
  ::chmod(Path().c_str(), 0644);
  CommentFormFields f = Plain();
  // Characters outside CP932 become decimal numeric references, while '&' becomes "&amp;".
  f.handle = "𠮷田&😀";
  WriteCommentForm(Path(), f);

  const std::string bytes = ReadFileBytes(Path());
  // The file is exactly the page converted with NumericReference, plus one CRLF.
  EXPECT_EQ(bytes, Utf8ToCp932(CommentFormPage(f), Unmappable::NumericReference) + "\r\n");
  EXPECT_NE(bytes.find(Utf8ToCp932(R"(VALUE="&#134071;田&amp;&#128512;")")), std::string::npos);
  // The only '\n' is the last byte, so the page is a single line.
  EXPECT_EQ(bytes.find('\n'), bytes.size() - 1);
  struct stat st {};
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  // 0600 although the old file had 0644.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The board takes the form in Shift_JIS: a yen sign or a wave dash goes as its Shift_JIS
// byte, which the board shows as typed (a reference would reach it as "&#12316;").
TEST_F(CommentFormFile, OneWayCharactersGoAsTheirShiftJisBytes) {
  CommentFormFields f = Plain();
  f.handle = "¥100〜";
  WriteCommentForm(Path(), f);
  const std::string bytes = ReadFileBytes(Path());
  // "¥" goes as the byte 0x5C and "〜" as 0x81 0x60, and no reference appears anywhere.
  EXPECT_NE(bytes.find("VALUE=\"\\100\x81\x60\""), std::string::npos);
  EXPECT_EQ(bytes.find("&#"), std::string::npos);
}

TEST_F(CommentFormFile, AFileThatCannotBeReplacedFails) {
  // A directory at the path blocks the replacement.
  std::filesystem::create_directory(Path());
  EXPECT_THROW(WriteCommentForm(Path(), Plain()), Failure);
}

}  // namespace
}  // namespace nobaru::board
