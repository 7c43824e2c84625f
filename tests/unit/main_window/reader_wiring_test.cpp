// The main window's reader wiring on in-memory panes: what it asks the page's script, what
// it hands back, and the status line; the thread after a post.
#include <filesystem>
#include <fstream>

#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_fixture.h"
#include "main_window/form_main_reader.h"
#include "reader/json.h"

namespace nobaru::testing {
namespace {

using main_window::PageVisit;

const std::string kThread = "http://board.test/kunedo/012345_30.html";

TEST(ReaderWiring, OnlyAFreshArrivalMovesThePageOrReplacesItsMarks) {
  struct Case {
    PageVisit visit;
    bool jumps, marks;
  };
  const Case cases[] = {
      {{false, "navigate", false}, true, true},
      {{false, "reload", false}, true, true},
      {{false, "navigate", true}, false, true},       // "#c5": the address says where
      {{false, "back_forward", false}, false, false},  // reloaded from the history
      {{true, "navigate", false}, false, false},       // the page cache's own document
  };
  for (const Case& c : cases) {
    EXPECT_EQ(main_window::OpenJumps(c.visit), c.jumps) << c.visit.navigation;
    EXPECT_EQ(main_window::ReplacesMarks(c.visit), c.marks) << c.visit.navigation;
  }
}

TEST(ReaderWiring, ThePostedThreadIsTheAnswersLinkToThisThread) {
  const std::string base = "http://board.test/";
  EXPECT_EQ(main_window::PostedThreadPage({"http://board.test/kunedo/",
                                           "http://board.test/kunedo/012345_slink_000003.html",
                                           "http://board.test/kunedo/999999_4.html",
                                           "http://board.test/kunedo/012345_31.html"},
                                          base, "012345"),
            "http://board.test/kunedo/012345_31.html");
  // A refusal names no thread page; another site's page of the same name is not the board's.
  EXPECT_EQ(main_window::PostedThreadPage({"http://board.test/kunedo/"}, base, "012345"),
            std::nullopt);
  EXPECT_EQ(main_window::PostedThreadPage({"http://elsewhere.test/kunedo/012345_31.html"}, base,
                                          "012345"),
            std::nullopt);
  EXPECT_EQ(main_window::PostedThreadPage({"http://board.test/kunedo/new_sl_1.html"}, base,
                                          "new_sl"),
            std::nullopt);
}

class ReaderWiringForm : public FormMainTest {
 protected:
  void SetUp() override {
    form->Form_Load();
    fetch.pages[kThread] = "<p>投稿番号 1</p>";
  }

  // The thread arrives, read up to `read` before (0: never).
  void Arrive(int read) {
    if (read > 0) {
      std::string log = "012345," + std::to_string(read) + "\r\n";
      for (int i = 1; i < 100; ++i) log += "100000,0\r\n";
      std::ofstream(Folder() + "log/kunedo.log", std::ios::binary) << log;
    }
    WB1.Navigate(kThread);
    WB1.title = "春の話";
    form->WB1_NavigateComplete2(kThread);
  }

  // The script's answer: comments 1..n, comment 5 quoting 3, comment 8 with "ひみつ".
  static std::string Comments(int n, bool again = false, const std::string& url = kThread) {
    reader::JsonWriter w;
    w.BeginObject().Key("kind").String("comments").Key("url").String(url);
    w.Key("again").Bool(again).Key("navigation").String("navigate");
    w.Key("fragment").Bool(false).Key("comments").BeginArray();
    for (int i = 1; i <= n; ++i) {
      w.BeginObject().Key("no").Int(i).Key("label").String("投稿番号 " + std::to_string(i) + "　名無し");
      w.Key("text").String(i == 5 ? ">>3 そう" : i == 8 ? "ひみつ の話" : "本文").EndObject();
    }
    w.EndArray().EndObject();
    return w.Text();
  }

  const reader::JsonValue Applied() {
    EXPECT_FALSE(WB1.calls.empty());
    EXPECT_EQ(WB1.calls.back().function, "apply");
    EXPECT_EQ(WB1.calls.back().page, kThread);
    return reader::ParseJson(WB1.calls.back().argument).value_or(reader::JsonValue());
  }
};

TEST_F(ReaderWiringForm, AThreadReadBeforeOpensAtTheFirstUnreadAndSaysHowManyAreNew) {
  Arrive(12);
  ASSERT_EQ(WB1.calls.size(), 1u);
  EXPECT_EQ(WB1.calls[0].function, "comments");
  EXPECT_EQ(WB1.calls[0].page, kThread);

  form->WB1_PageMessage(Comments(30));
  const reader::JsonValue args = Applied();
  EXPECT_TRUE(args.Find("jump")->AsBool());
  EXPECT_TRUE(args.Find("marks")->AsBool());
  const reader::JsonValue* decisions = args.Find("decisions");
  ASSERT_NE(decisions, nullptr);
  EXPECT_EQ(decisions->Find("open")->Find("no")->AsNumber(), 13);
  EXPECT_EQ(decisions->Find("new")->AsArray().size(), 18u);
  EXPECT_EQ(textURL.text, "新着 18 件　春の話");
}

// The read log keeps "12" for a thread read up to 123: the full count kept beside it says
// where to go on, as long as the log's figure is what that count leaves there.
TEST_F(ReaderWiringForm, AThreadPast99CommentsOpensAfterTheFullCountReadBefore) {
  const std::string first = "http://board.test/kunedo/012345_123.html";
  const std::string later = "http://board.test/kunedo/012345_130.html";
  const auto open_at = [&](const std::string& url) {
    WB1.calls.clear();
    WB1.Navigate(url);
    form->WB1_NavigateComplete2(url);
    form->WB1_PageMessage(Comments(130, false, url));
    const reader::JsonValue args = reader::ParseJson(WB1.calls.back().argument).value_or(reader::JsonValue());
    const reader::JsonValue* open = args.Find("decisions") ? args.Find("decisions")->Find("open") : nullptr;
    return open ? static_cast<int>(open->Find("no")->AsNumber()) : 0;
  };
  open_at(first);
  EXPECT_EQ(ReadTextLines(Folder() + "log/kunedo.log")[0], "012345,12");
  const board::ThreadKey key{"kunedo", "012345"};
  EXPECT_EQ(form->Threads()->Find(key)->read_count, 123);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "read_counts.txt")) << "the store keeps it now";

  EXPECT_EQ(open_at(later), 124);
  EXPECT_EQ(textURL.text.rfind("新着 7 件", 0), 0u) << textURL.text;
  EXPECT_EQ(txtLastCommentNo.text, "123");  // the full count, not the read log's "12"

  // Kept by a run that did not write the full count, the log's figure stands.
  form->Threads()->RecordRead(key, 99, "");
  EXPECT_EQ(open_at(later), 14);
  EXPECT_EQ(txtLastCommentNo.text, "13");
}

TEST_F(ReaderWiringForm, APageComeBackToKeepsItsPlaceAndMarksButFollowsTheHiddenList) {
  std::ofstream(Folder() + "hidden.txt", std::ios::binary) << "word:" << Utf8ToCp932("ひみつ") << "\r\n";
  Arrive(12);
  form->WB1_PageMessage(Comments(30, /*again=*/true));
  const reader::JsonValue args = Applied();
  EXPECT_FALSE(args.Find("jump")->AsBool());
  EXPECT_FALSE(args.Find("marks")->AsBool());
  ASSERT_EQ(args.Find("decisions")->Find("hidden")->AsArray().size(), 1u);
  EXPECT_EQ(textURL.text, "春の話");  // no "新着" for a page already seen

  // A word hidden from the context menu applies to the page in view, where it stands.
  WB1.calls.clear();
  form->ReaderHideSelection();
  ASSERT_EQ(WB1.calls.size(), 1u);
  EXPECT_EQ(WB1.calls[0].function, "selection");
  form->WB1_PageMessage(R"({"kind":"selection","url":")" + kThread + R"(","text":" 本文\nあと"})");
  const reader::JsonValue again = Applied();
  EXPECT_FALSE(again.Find("jump")->AsBool());
  // Every comment but 5 says "本文" or "ひみつ".
  EXPECT_EQ(again.Find("decisions")->Find("hidden")->AsArray().size(), 29u);
  EXPECT_NE(textURL.text.find("本文"), std::string::npos) << textURL.text;
  EXPECT_NE(Cp932ToUtf8(ReadFileBytes(Folder() + "hidden.txt")).find("本文"), std::string::npos);
}

TEST_F(ReaderWiringForm, AnswersForAnotherPageAndPagesWithoutCommentsGetNothing) {
  Arrive(0);
  WB1.calls.clear();
  form->WB1_PageMessage(Comments(30, false, "http://board.test/kunedo/999999_3.html"));
  form->WB1_PageMessage(R"({"kind":"comments","url":")" + kThread + R"(","comments":[]})");
  form->WB1_PageMessage("not json");
  EXPECT_TRUE(WB1.calls.empty());
  // A script that failed is said on the status line.
  form->ReaderScriptFailed("apply", "TypeError");
  EXPECT_EQ(textURL.text, "ページの補助機能が動きませんでした（apply: TypeError）");
  form->WB1_PageMessage(R"({"kind":"jump","found":false,"direction":1})");
  EXPECT_EQ(textURL.text, "この先に新着はありません");
}

TEST_F(ReaderWiringForm, APostTheBoardTookReloadsTheThreadAtTheReadersComment) {
  Arrive(30);
  const std::string answer = "http://board.test/program/comment.php3";
  WB2.Navigate(answer);
  form->ReaderSecondPaneArrived(answer);
  ASSERT_FALSE(WB2.calls.empty());
  EXPECT_EQ(WB2.calls.back().function, "links");

  form->WB2_PageMessage(R"({"kind":"links","url":")" + answer +
                        R"(","links":["http://board.test/kunedo/012345_32.html"]})");
  EXPECT_EQ(WB1.LocationURL(), "http://board.test/kunedo/012345_32.html");
  EXPECT_EQ(form->Threads()->Find(board::ThreadKey{"kunedo", "012345"})->own, std::vector<int>{32});
  EXPECT_FALSE(std::filesystem::exists(Folder() + "own_comments.txt")) << "the store keeps it now";

  // The thread arrives again: it opens at comment 32, marked as the reader's own.
  const std::string after = "http://board.test/kunedo/012345_32.html";
  fetch.pages[after] = "<p>投稿番号 1</p>";
  form->WB1_NavigateComplete2(after);
  EXPECT_EQ(txtLastCommentNo.text, "30");
  EXPECT_EQ(ReadTextLines(Folder() + "log/kunedo.log")[0], "012345,32");
  WB1.calls.clear();
  form->WB1_PageMessage(Comments(32, false, after));
  ASSERT_FALSE(WB1.calls.empty());
  const reader::JsonValue args = reader::ParseJson(WB1.calls.back().argument).value();
  EXPECT_EQ(args.Find("openAt")->AsNumber(), 32);
  EXPECT_EQ(args.Find("decisions")->Find("own")->AsArray().at(0).AsNumber(), 32);
  EXPECT_EQ(textURL.text, "新着 1 件　書き込みました（32 件目）　春の話");

  // A refused post names no thread: nothing moves.
  WB2.Navigate(answer);
  form->ReaderSecondPaneArrived(answer);
  form->WB2_PageMessage(R"({"kind":"links","url":")" + answer + R"(","links":[]})");
  EXPECT_EQ(WB1.LocationURL(), after);
}

}  // namespace
}  // namespace nobaru::testing
