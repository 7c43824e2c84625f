#include "reader/thread_decisions.h"

#include <gtest/gtest.h>

#include "reader/json.h"

namespace nobaru::reader {
namespace {

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int n = from; n <= to; ++n) v.push_back(n);
  return v;
}

TEST(OpenPosition, WhereAThreadOpens) {
  struct Case {
    const char* what;
    ReadState read;
    std::vector<int> numbers, own;
    OpenAt expected;
  } cases[] = {
      {"never read", {false, 0}, Range(1, 30), {}, {OpenMode::Top, 1}},
      {"read up to 12 of 30", {true, 12}, Range(1, 30), {}, {OpenMode::FirstUnread, 13}},
      {"nothing new", {true, 30}, Range(1, 30), {}, {OpenMode::LastRead, 30}},
      {"read count beyond the page", {true, 50}, Range(1, 30), {}, {OpenMode::LastRead, 30}},
      {"read up to 0", {true, 0}, Range(1, 5), {}, {OpenMode::FirstUnread, 1}},
      {"only own comments after k", {true, 12}, Range(1, 14), {13, 14}, {OpenMode::LastRead, 12}},
      {"own comment first after k", {true, 12}, Range(1, 15), {13}, {OpenMode::FirstUnread, 14}},
      {"a page of later comments only", {true, 12}, Range(20, 25), {}, {OpenMode::FirstUnread, 20}},
      {"no comments", {true, 12}, {}, {}, {OpenMode::Top, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenPosition(c.read, c.numbers, c.own), c.expected) << c.what;
}

TEST(NewComments, AfterTheReadCountButNotOwn) {
  EXPECT_EQ(NewComments({true, 12}, Range(1, 16), {14}), (std::vector<int>{13, 15, 16}));
  EXPECT_TRUE(NewComments({false, 0}, Range(1, 16)).empty());
  EXPECT_TRUE(NewComments({true, 16}, Range(1, 16)).empty());
}

TEST(ParseCommentsMessage, TakesUsableComments) {
  const auto m = ParseCommentsMessage(
      R"({"kind":"comments","url":"http://b/pelo/012345.html","comments":[
         {"no":1,"label":"投稿番号 1　太郎","text":"a"},{"no":"2"},{"no":2.5},{"no":0},
         {"no":3},{"no":1,"text":"again"},{"no":100000},7]})");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->url, "http://b/pelo/012345.html");
  ASSERT_EQ(m->comments.size(), 2u);
  EXPECT_EQ(m->comments[0].text, "a");
  EXPECT_EQ(m->comments[0].label, "投稿番号 1　太郎");
  EXPECT_EQ(m->comments[1].no, 3);
  EXPECT_FALSE(ParseCommentsMessage(R"({"kind":"other","comments":[]})"));
  EXPECT_FALSE(ParseCommentsMessage(R"({"kind":"comments"})"));
  EXPECT_FALSE(ParseCommentsMessage("not json"));
}

TEST(DecideThread, ThePageGetsItsDecisions) {
  HideList hide;
  hide.words = {"ＮＧ"};
  hide.names = {"荒らし"};
  const std::string message = R"({"kind":"comments","url":"u","comments":[
      {"no":1,"label":"投稿番号 1　太郎","text":"はじめ"},
      {"no":2,"label":"投稿番号 2　荒らし","text":">>1 <script>\"x\""},
      {"no":3,"label":"投稿番号 3　花子","text":"😀>>1,2 と >>9"},
      {"no":4,"label":"投稿番号 4　次郎","text":"ng word"}]})";
  const std::string json = DecideThread(message, {true, 2}, hide, {3, 40});
  EXPECT_EQ(json,
            R"({"open":{"mode":"first-unread","no":4},"new":[4],"newCount":1,)"
            R"("anchors":[{"no":2,"spans":[{"start":0,"end":3,"targets":[1]}]},)"
            R"({"no":3,"spans":[{"start":2,"end":7,"targets":[1,2]},{"start":10,"end":13,"targets":[9]}]}],)"
            R"("replies":{"1":[2,3],"2":[3]},)"
            R"("hidden":[{"no":2,"why":"非表示（NG名: 荒らし）"},{"no":4,"why":"非表示（NG語: ＮＧ）"}],)"
            R"("own":[3]})");
  ASSERT_TRUE(ParseJson(json));

  EXPECT_EQ(DecideHidden(message, hide),
            R"({"hidden":[{"no":2,"why":"非表示（NG名: 荒らし）"},{"no":4,"why":"非表示（NG語: ＮＧ）"}]})");
}

TEST(DecideThread, PagesWithoutCommentsGetNothing) {
  EXPECT_EQ(DecideThread(R"({"kind":"comments","url":"u","comments":[]})", {true, 3}, {}, {}), "");
  EXPECT_EQ(DecideThread("{", {true, 3}, {}, {}), "");
  EXPECT_EQ(DecideHidden("[]", {}), "");
}

TEST(DecideThread, PageTextGoesBackOnlyAsEscapedStrings) {
  HideList hide;
  hide.words = {"</script><b>\"'"};
  const std::string json = DecideThread(
      R"({"kind":"comments","url":"u","comments":[{"no":1,"label":"","text":"</script><b>\"'"}]})",
      {}, hide, {});
  EXPECT_EQ(json.find('<'), std::string::npos);
  const auto parsed = ParseJson(json);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Find("hidden")->AsArray()[0].Find("why")->AsString(),
            "非表示（NG語: </script><b>\"'）");
}

}  // namespace
}  // namespace nobaru::reader
