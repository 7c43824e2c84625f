// The main window's reader wiring on in-memory panes: what it asks the page's script, what
// it hands back, and the status line; the thread after a post.
#include <filesystem>
#include <fstream>

#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_fixture.h"
#include "main_window/form_main_reader.h"
#include "reader/json.h"
#include "reader/page_protocol.h"

namespace nobaru::testing {
namespace {

using main_window::PageVisit;
namespace protocol = reader::protocol;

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

TEST(ReaderWiring, TheLocalPathOfAFileAddress) {
  EXPECT_EQ(main_window::PathOfFileUri("file:///home/a%20b/comment.htm"), "/home/a b/comment.htm");
  EXPECT_EQ(main_window::PathOfFileUri("file:///tmp/%E3%81%82/x"), "/tmp/あ/x");
  EXPECT_EQ(main_window::PathOfFileUri("http://board.test/comment.htm"), std::nullopt);
  EXPECT_EQ(main_window::PathOfFileUri("file:///tmp/x%2"), std::nullopt);
  EXPECT_EQ(main_window::PathOfFileUri("file:///tmp/x%00y"), std::nullopt);
  EXPECT_EQ(main_window::PathOfFileUri("file:///tmp/comment.htm#x"), std::nullopt);
}

class ReaderWiringForm : public FormMainTest {
 protected:
  void SetUp() override {
    form->Form_Load();
    fetch.pages[kThread] = "<p>投稿番号 1</p>";
  }

  void WriteLog(int read) {
    std::string log = "012345," + std::to_string(read) + "\r\n";
    for (int i = 1; i < 100; ++i) log += "100000,0\r\n";
    std::ofstream(Folder() + "log/kunedo.log", std::ios::binary) << log;
  }

  // The thread arrives, read up to `read` before (0: never).
  void Arrive(int read, const std::string& url = kThread) {
    if (read > 0) WriteLog(read);
    WB1.Navigate(url);
    WB1.title = "春の話";
    form->WB1_NavigateComplete2(url);
  }

  // The script's comments 1..n of document `document`: comment 5 quotes 3, comment 8
  // says "ひみつ".
  static std::string Comments(int n, const std::string& document = "d1", bool again = false,
                              const std::string& url = kThread) {
    protocol::ReaderComments m;
    m.url = url;
    m.document = document;
    m.again = again;
    m.navigation = "navigate";
    for (int i = 1; i <= n; ++i)
      m.comments.push_back({i, "投稿番号 " + std::to_string(i) + "　名無し",
                            i == 5 ? ">>3 そう" : i == 8 ? "ひみつ の話" : "本文"});
    return protocol::Write(m);
  }

  reader::JsonValue Applied() {
    const auto applies = WB1.CallsOf("Reader.Apply");
    EXPECT_FALSE(applies.empty());
    if (applies.empty()) return {};
    EXPECT_EQ(applies.back().page, kThread);
    return reader::ParseJson(applies.back().argument).value_or(reader::JsonValue());
  }
  static int OpenAt(const reader::JsonValue& args) {
    const reader::JsonValue* open = args.Find("decisions")->Find("open");
    return open ? static_cast<int>(open->Find("no")->AsNumber()) : 0;
  }
};

// The script hands the comments over as soon as the page's document is there, often before
// the load's end is handled, or when the arrival asks for them: either way round, the
// decisions are the read log's as it was, and the status line says what is new.
TEST_F(ReaderWiringForm, AThreadReadBeforeOpensAtTheFirstUnreadWhicheverComesFirst) {
  for (const bool comments_first : {true, false}) {
    SCOPED_TRACE(comments_first ? "comments first" : "arrival first");
    WB1.calls.clear();
    WriteLog(12);
    const std::string document = comments_first ? "early" : "late";
    if (comments_first) {
      WB1.Navigate(kThread);
      form->WB1_PageMessage(Comments(30, document));
      Arrive(0);
      EXPECT_TRUE(WB1.CallsOf("Reader.Collect").empty()) << "nothing more to ask";
    } else {
      Arrive(0);
      ASSERT_EQ(WB1.CallsOf("Reader.Collect").size(), 1u);
      form->WB1_PageMessage(Comments(30, document));
    }
    const reader::JsonValue args = Applied();
    EXPECT_EQ(args.Find("document")->AsString(), document);
    EXPECT_TRUE(args.Find("jump")->AsBool());
    EXPECT_TRUE(args.Find("reveal")->AsBool());
    EXPECT_EQ(OpenAt(args), 13);
    EXPECT_EQ(args.Find("decisions")->Find("fresh")->AsArray().size(), 18u);
    EXPECT_EQ(textURL.text, "新着 18 件　春の話");
    EXPECT_EQ(ReadTextLines(Folder() + "log/kunedo.log")[0], "012345,30");
    ASSERT_NE(form->ReaderModel(), nullptr);
    EXPECT_EQ(form->ReaderModel()->Count(), 30u);
  }
}

// The read log keeps "12" for a thread read up to 123, and "99" for one read to 990-999:
// the full count kept beside it says where to go on, as long as the log's figure is what
// that count leaves there.
TEST_F(ReaderWiringForm, AThreadPast99CommentsOpensAfterTheFullCountReadBefore) {
  const board::ThreadKey key{"kunedo", "012345"};
  // Read up to `read_to` (the log keeps its first two digits), the thread store keeping `kept`.
  const auto open_at = [&](int read_to, int now, int kept) {
    std::string log = "012345," + std::to_string(read_to).substr(0, 2) + "\r\n";
    for (int i = 1; i < 100; ++i) log += "100000,0\r\n";
    std::ofstream(Folder() + "log/kunedo.log", std::ios::binary) << log;
    form->Threads()->RecordRead(key, kept, "");
    const std::string url = "http://board.test/kunedo/012345_" + std::to_string(now) + ".html";
    WB1.calls.clear();
    WB1.Navigate(url);
    form->WB1_NavigateComplete2(url);
    form->WB1_PageMessage(Comments(now, "d" + std::to_string(now) + "-" + std::to_string(kept), false, url));
    const auto applies = WB1.CallsOf("Reader.Apply");
    if (applies.empty()) return 0;
    return OpenAt(reader::ParseJson(applies.back().argument).value_or(reader::JsonValue()));
  };
  EXPECT_EQ(open_at(123, 130, 123), 124);
  EXPECT_EQ(textURL.text.rfind("新着 7 件", 0), 0u) << textURL.text;
  EXPECT_EQ(txtLastCommentNo.text, "123");  // the full count, not the read log's "12"
  EXPECT_EQ(form->Threads()->Find(key)->read_count, 130);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "read_counts.txt")) << "the store keeps it now";
  EXPECT_EQ(open_at(995, 1000, 995), 996);
  EXPECT_EQ(open_at(990, 999, 990), 991);
  // Kept by a run that did not write the full count, the log's figure stands.
  EXPECT_EQ(open_at(123, 130, 99), 13);
  EXPECT_EQ(txtLastCommentNo.text, "12");
}

TEST_F(ReaderWiringForm, APageComeBackToKeepsItsPlaceAndMarksButFollowsTheHiddenList) {
  std::ofstream(Folder() + "hidden.txt", std::ios::binary) << "word:" << Utf8ToCp932("ひみつ") << "\r\n";
  Arrive(12);
  // The page cache's document, which shows 8 and 9 folded as they were.
  protocol::ReaderComments back = std::get<protocol::ReaderComments>(*protocol::Parse(Comments(30, "d1", true)));
  back.folded = {8, 9};
  form->WB1_PageMessage(protocol::Write(back));
  const reader::JsonValue args = Applied();
  EXPECT_FALSE(args.Find("jump")->AsBool());
  const reader::JsonValue* d = args.Find("decisions");
  ASSERT_EQ(d->Find("hide")->AsArray().size(), 1u);
  EXPECT_EQ(d->Find("show")->AsArray().size(), 1u);  // 9 no longer hides
  EXPECT_TRUE(d->Find("fresh")->AsArray().empty());
  EXPECT_TRUE(d->Find("anchors")->AsArray().empty());
  EXPECT_EQ(textURL.text, "春の話");  // no "新着" for a page already seen

  // A word from the context menu is only proposed: nothing is kept or applied until the
  // reader confirms, and then what the reader confirmed.
  WB1.calls.clear();
  form->ReaderHideSelection();
  ASSERT_EQ(WB1.calls.size(), 1u);
  EXPECT_EQ(WB1.calls[0].function, "Reader.Select");
  form->WB1_PageMessage(protocol::Write(protocol::ReaderSelection{kThread, " 本文\nあと"}));
  ASSERT_EQ(hide_asked.size(), 1u);
  EXPECT_EQ(hide_asked[0].first, reader::HideKind::Word);
  EXPECT_EQ(hide_asked[0].second, (reader::HideProposal{"本文", false}));
  EXPECT_EQ(WB1.calls.size(), 1u);
  EXPECT_EQ(Cp932ToUtf8(ReadFileBytes(Folder() + "hidden.txt")).find("本文"), std::string::npos);
  // The confirmation applies to the page in view, where it stands: only the comments whose
  // state changed.
  form->ReaderHideConfirmed(reader::HideKind::Word, " 本文 ");
  const reader::JsonValue again = Applied();
  EXPECT_FALSE(again.Find("jump")->AsBool());
  // Every comment but 5 and 8 says "本文"; 8 was hidden already.
  EXPECT_EQ(again.Find("decisions")->Find("hide")->AsArray().size(), 28u);
  EXPECT_NE(textURL.text.find("本文"), std::string::npos) << textURL.text;
  EXPECT_NE(Cp932ToUtf8(ReadFileBytes(Folder() + "hidden.txt")).find("本文"), std::string::npos);
}

// "この名前を非表示にする": the name is the program's reading of the label the script found
// under the pointer, taken by one menu only; "非表示の設定" opens with the selection typed in.
TEST_F(ReaderWiringForm, TheNameComesFromTheLabelUnderThePointerAndTheListTakesTheSelection) {
  Arrive(12);
  form->WB1_PageMessage(Comments(30));
  form->WB1_PageMessage(protocol::Write(protocol::ReaderPointed{kThread, "投稿番号 8　八番さん　2026/12/01"}));
  EXPECT_EQ(form->ReaderTakePointedName(), "八番さん");
  EXPECT_EQ(form->ReaderTakePointedName(), "") << "a menu the script said nothing of";
  form->WB1_PageMessage(protocol::Write(protocol::ReaderPointed{kThread, "12 ：太郎 ：2026/12/01 10:00"}));
  EXPECT_EQ(form->ReaderTakePointedName(), "太郎");
  form->WB1_PageMessage(protocol::Write(protocol::ReaderPointed{"http://board.test/kunedo/999999_3.html", "投稿番号 1　誰か"}));
  EXPECT_EQ(form->ReaderTakePointedName(), "") << "another page's label";

  form->ReaderHideName("八番さん");
  ASSERT_EQ(hide_asked.size(), 1u);
  EXPECT_EQ(hide_asked[0].first, reader::HideKind::Name);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "hidden.txt"));
  WB1.calls.clear();
  form->ReaderHideConfirmed(reader::HideKind::Name, "八番さん");
  EXPECT_EQ(textURL.text, "名前が「八番さん」の書き込みを非表示にしました");
  EXPECT_NE(Cp932ToUtf8(ReadFileBytes(Folder() + "hidden.txt")).find("name:八番さん"), std::string::npos);
  // Blank text kept by no route.
  form->ReaderHideConfirmed(reader::HideKind::Word, "\u3000 ");
  EXPECT_EQ(textURL.text, "語を入力してください");

  WB1.calls.clear();
  form->ReaderShowHideList(true);
  ASSERT_EQ(WB1.CallsOf("Reader.Select").size(), 1u);
  form->WB1_PageMessage(protocol::Write(protocol::ReaderSelection{kThread, " ひみつ\n"}));
  EXPECT_EQ(hide_list_shown, std::vector<std::string>{"ひみつ"});
  EXPECT_EQ(hide_asked.size(), 1u) << "opening the list hides nothing";
  form->ReaderShowHideList(false);
  EXPECT_EQ(hide_list_shown.back(), "");
}

TEST_F(ReaderWiringForm, AnswersForAnotherPageAndPagesThatAreNoThreadGetNothingButTheirShow) {
  Arrive(0);
  WB1.calls.clear();
  form->WB1_PageMessage(Comments(30, "d1", false, "http://board.test/kunedo/999999_3.html"));
  form->WB1_PageMessage("not json");
  form->WB1_PageMessage(R"({"type":"Reader.Nothing","url":")" + kThread + R"("})");
  EXPECT_TRUE(WB1.calls.empty());
  // The help page, held for the reader, is let go as it is.
  const std::string help = "http://sites.test/help/index.htm";
  WB1.Navigate(help);
  form->WB1_PageMessage(Comments(2, "h", false, help));
  ASSERT_EQ(WB1.calls.size(), 1u);
  const reader::JsonValue let_go = reader::ParseJson(WB1.calls[0].argument).value();
  EXPECT_TRUE(let_go.Find("reveal")->AsBool());
  EXPECT_FALSE(let_go.Find("jump")->AsBool());
  EXPECT_EQ(form->ReaderModel(), nullptr);
  // A script that failed is said on the status line.
  form->ReaderScriptFailed("Reader.Apply", "TypeError");
  EXPECT_EQ(textURL.text, "ページの補助機能が動きませんでした（Reader.Apply: TypeError）");
  form->WB1_PageMessage(protocol::Write(protocol::ReaderJump{false, 1, 0, 0, 0}));
  EXPECT_EQ(textURL.text, "この先に新着はありません");
}

TEST_F(ReaderWiringForm, APageTooBigForTheReaderIsSaidAndHasNoModel) {
  Arrive(12);
  form->WB1_PageMessage(protocol::Write(protocol::ReaderTooBig{kThread, 52000, 1.7e7}));
  EXPECT_EQ(form->ReaderModel(), nullptr);
  EXPECT_EQ(textURL.text.rfind("このページは大きすぎるため", 0), 0u) << textURL.text;
  EXPECT_NE(textURL.text.find("春の話"), std::string::npos) << textURL.text;
}

// A newer copy of the thread: the page holds the comments it lacks, and the model places
// them after the last; the status line counts them.
TEST_F(ReaderWiringForm, ANewerCopyOfTheThreadAddsOnlyWhatThePageLacks) {
  Arrive(30);
  form->WB1_PageMessage(Comments(30));
  WB1.calls.clear();
  form->ReaderStage("<html>…</html>");
  ASSERT_EQ(WB1.CallsOf("Reader.Stage").size(), 1u);
  protocol::ReaderComments staged;
  staged.url = kThread;
  staged.document = "d1";
  staged.staged = true;
  staged.comments = {{30, "投稿番号 30", "again"}, {31, "投稿番号 31", ">>5"}, {32, "投稿番号 32", "x"}};
  form->WB1_PageMessage(protocol::Write(staged));
  const reader::JsonValue args = Applied();
  EXPECT_FALSE(args.Find("jump")->AsBool());
  const reader::JsonValue* added = args.Find("decisions")->Find("added");
  ASSERT_EQ(added->AsArray().size(), 2u);
  EXPECT_EQ(added->AsArray()[0].Find("after")->AsNumber(), 30);
  EXPECT_EQ(added->AsArray()[1].Find("after")->AsNumber(), 31);
  EXPECT_EQ(args.Find("decisions")->Find("replies")->Find("5")->Find("count")->AsNumber(), 1);
  EXPECT_EQ(textURL.text.rfind("新着 2 件", 0), 0u) << textURL.text;
  EXPECT_EQ(form->ReaderModel()->Count(), 32u);
}

// The arrival's ask often crosses the comments the page is already sending: the page then
// only says so, and the program asks for them again, whole, only when it lacks them.
TEST_F(ReaderWiringForm, CommentsThatCrossedTheAskAreNotSentTwice) {
  Arrive(12);
  ASSERT_EQ(WB1.CallsOf("Reader.Collect").size(), 1u);
  form->WB1_PageMessage(Comments(30));
  form->WB1_PageMessage(protocol::Write(protocol::ReaderSent{kThread, "d1", 30}));
  EXPECT_EQ(WB1.CallsOf("Reader.Collect").size(), 1u) << "they are here";
  // Another document of the address (reloaded), or another page's word: asked again only
  // for the page in view.
  form->WB1_PageMessage(protocol::Write(protocol::ReaderSent{"http://board.test/kunedo/999999_3.html", "d9", 3}));
  EXPECT_EQ(WB1.CallsOf("Reader.Collect").size(), 1u);
  form->WB1_PageMessage(protocol::Write(protocol::ReaderSent{kThread, "d2", 30}));
  const auto asks = WB1.CallsOf("Reader.Collect");
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_NE(asks.back().argument.find("\"resend\":true"), std::string::npos) << asks.back().argument;
}

class ReaderPost : public ReaderWiringForm {
 protected:
  const std::string answer_ = "http://board.test/program/comment.php3";
  std::string FormPage() const { return "file://" + Folder() + "comment.htm"; }
  // The board's answer in the lower pane names the thread with 32 comments.
  void Answer(const std::vector<std::string>& links = {"http://board.test/kunedo/012345_32.html"}) {
    WB2.Navigate(answer_);
    form->WB2_NavigateComplete2(answer_);
    form->WB2_PageMessage(protocol::Write(protocol::PageLinks{answer_, links}));
  }
};

TEST_F(ReaderPost, APostOfOurFormTheBoardTookReloadsTheThreadAtTheReadersComment) {
  Arrive(30);
  form->WB1_PageMessage(Comments(30));
  form->WB2_FormTyped(FormPage(), "kunedo", "012345", "私の書き込み", true);
  form->WB2_PostEnded(true);
  Answer();
  EXPECT_EQ(WB2.CallsOf("Page.CollectLinks").size(), 1u);
  EXPECT_EQ(WB1.LocationURL(), "http://board.test/kunedo/012345_32.html");
  EXPECT_EQ(form->Threads()->Find(board::ThreadKey{"kunedo", "012345"})->own, std::vector<int>{32});
  EXPECT_FALSE(std::filesystem::exists(Folder() + "own_comments.txt")) << "the store keeps it now";

  // The thread arrives again: it opens at comment 32, marked as the reader's own.
  const std::string after = "http://board.test/kunedo/012345_32.html";
  form->WB1_NavigateComplete2(after);
  EXPECT_EQ(txtLastCommentNo.text, "30");
  EXPECT_EQ(ReadTextLines(Folder() + "log/kunedo.log")[0], "012345,32");
  WB1.calls.clear();
  form->WB1_PageMessage(Comments(32, "d2", false, after));
  ASSERT_FALSE(WB1.calls.empty());
  const reader::JsonValue args = reader::ParseJson(WB1.calls.back().argument).value();
  EXPECT_EQ(OpenAt(args), 32);
  EXPECT_EQ(args.Find("decisions")->Find("own")->AsArray().at(0).AsNumber(), 32);
  EXPECT_EQ(textURL.text, "新着 1 件　書き込みました（32 件目）　春の話");

  // A refused post names no thread: nothing moves.
  form->WB2_FormTyped(FormPage(), "kunedo", "012345", "もう一度", true);
  form->WB2_PostEnded(true);
  Answer({});
  EXPECT_EQ(WB1.LocationURL(), after);
}

// A page in the lower pane that goes to the board's comment script by itself (a companion
// site's, or a local page's own form) is no post of the reader's: nothing is recorded, the
// thread stays, and the status line claims no post.
TEST_F(ReaderPost, OnlyOurOwnFormsSubmitCountsAsAPost) {
  Arrive(30);
  form->WB1_PageMessage(Comments(30));
  textURL.text = "";
  Answer();  // no submit seen at all
  form->WB2_FormTyped("file:///tmp/elsewhere.htm", "kunedo", "012345", "よその書き込み", true);
  form->WB2_PostEnded(true);
  Answer();  // a submit, but of another page
  form->WB2_FormTyped(FormPage(), "kunedo", "012345", "失敗", true);
  form->WB2_PostEnded(false);
  Answer();  // our form's post, which the board did not take
  EXPECT_TRUE(WB2.CallsOf("Page.CollectLinks").empty());
  EXPECT_FALSE(std::filesystem::exists(Folder() + "own_comments.txt"));
  EXPECT_EQ(WB1.LocationURL(), kThread);
  EXPECT_EQ(textURL.text.find("書き込みました"), std::string::npos) << textURL.text;
}

}  // namespace
}  // namespace nobaru::testing
