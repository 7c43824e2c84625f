// Saved pages in the window: each thread page shown is kept with its comments, a page the
// board does not serve opens from its copy (nothing recorded, no comment form), a list the
// board does not serve offers the threads kept; and the texts the window makes of them.
#include <fstream>
#include <sstream>

#include "main_window/form_main_fixture.h"
#include "main_window/saved_pages.h"
#include "reader/page_protocol.h"

namespace nobaru::testing {
namespace {

const std::string kThread = "http://board.test/kunedo/012345_30.html";
const board::ThreadKey kKey{"kunedo", "012345"};

TEST(SavedPagesText, TheBarTheDatesAndTheHitsAreSaidAsTheReaderReadsThem) {
  EXPECT_EQ(main_window::SavedCopyBar({2026, 12, 3, 9, 5, 59}),
            "ボードに接続できないため、2026/12/03 09:05 に保存したページを表示しています");
  struct Case {
    std::string text;
    bool end;
    std::optional<std::int64_t> bound;
  } cases[] = {{"2026/12/1", false, 20261201000000}, {"2026-12-01", true, 20261201235959},
               {" 2026/1/31 ", true, 20260131235959}, {"2026/13/01", false, std::nullopt},
               {"2026/12-01", false, std::nullopt},   {"12/01", false, std::nullopt},
               {"2026/12/01 x", false, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(main_window::DateBound(c.text, c.end), c.bound) << c.text;

  store::CommentHit hit{kKey, "バスの話", 7, "名無し<b>", "2026/12/13 19:05", "朝の<バス>が\n遅れた"};
  EXPECT_EQ(main_window::HitHeading(hit), "クネ熱　バスの話　7　名無し<b>　2026/12/13 19:05");
  // The words found are marked, and the board's text never becomes markup.
  EXPECT_EQ(main_window::HitMarkup(hit, "バス"),
            "朝の&lt;<span background=\"#ffe066\" weight=\"bold\">バス</span>&gt;が\n遅れた");

  const std::string page = main_window::OfferedThreadsPage(
      "掲示板に接続できません",
      {{kKey, "<script>", kThread, 1000, 0, true}, {{"pelo", "000001"}, "", "", 0, 12, false}},
      "http://board.test/", "wb1.htm");
  EXPECT_NE(page.find("href=\"" + kThread + "\""), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("href=\"http://board.test/pelo/000001_12.html\""), std::string::npos);
  EXPECT_NE(page.find("href=\"wb1.htm\""), std::string::npos);
}

class SavedPagesForm : public FormMainTest {
 protected:
  void SetUp() override {
    form->Form_Load();
    ASSERT_NE(form->Archive(), nullptr);
  }
  static std::string Comments(const std::string& url) {
    reader::protocol::ReaderComments m;
    m.url = url;
    m.document = "d1";
    m.navigation = "navigate";
    for (int i = 1; i <= 30; ++i)
      m.comments.push_back({i,
                            "投稿番号 " + std::to_string(i) + "　名無し" + std::to_string(i) +
                                "　2026/12/13 19:" + std::to_string(10 + i),
                            i == 12 ? "駅の時刻表が\n変わったらしい" : "本文 " + std::to_string(i)});
    return reader::protocol::Write(m);
  }
  // The thread read on the board: its page, its bytes read for the form, its comments.
  void ReadOnBoard() {
    WB1.Navigate(kThread);
    WB1.title = "駅の話";
    WB1.received[kThread] = "<html>投稿番号 1 \x82\xa0</html>";
    form->WB1_NavigateComplete2(kThread);
    WB1.DeliverPageReads();
    form->WB1_PageMessage(Comments(kThread));
  }
  std::string ReadLog() {
    std::ifstream in(Folder() + "log/kunedo.log", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  store::SearchAnswer Search(const std::string& text) {
    store::SearchAnswer out;
    store::CommentQuery q;
    q.text = text;
    form->Archive()->Search(q, [&](const store::SearchAnswer& a) { out = a; });
    return out;
  }
};

TEST_F(SavedPagesForm, APageReadIsSavedWithItsCommentsAndOpensFromTheCopyWhenTheBoardIsDown) {
  ReadOnBoard();
  const std::optional<store::SavedPage> saved = form->Archive()->Find(kKey);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->bytes, WB1.received[kThread]) << "the bytes as the board served them";
  EXPECT_EQ(saved->title, "駅の話");
  const store::SearchAnswer found = Search("駅");
  ASSERT_EQ(found.hits.size(), 1u) << found.problem;
  EXPECT_EQ(found.hits[0].no, 12);
  EXPECT_EQ(found.hits[0].name, "名無し12");

  // The board is down: the pane's error page arrives for the thread.
  const std::string log_before = ReadLog();
  const std::size_t calls_before = WB1.calls.size();
  WB2.history.clear();
  WB2.index = -1;
  WB1.failure_in_view = true;
  WB1.Navigate(kThread);
  form->WB1_NavigateComplete2(kThread);
  EXPECT_EQ(WB1.shown_saved, saved->bytes);
  EXPECT_EQ(WB1.shown_charset, "Shift_JIS");
  // The copy arrives at the same address.
  WB1.failure_in_view = false;
  form->WB1_NavigateComplete2(kThread);
  EXPECT_TRUE(form->ShowingSavedCopy());
  EXPECT_NE(textURL.Text().find("に保存したページを表示しています"), std::string::npos);
  EXPECT_EQ(ReadLog(), log_before) << "nothing of the copy goes into the read log";
  EXPECT_TRUE(WB1.page_reads.empty()) << "no comment form is made from the copy";
  ASSERT_NE(WB2.LocationURL().find("saved_page.htm"), std::string::npos);
  EXPECT_NE(WB2.shown_html.find("ボードに接続できるようになってから"), std::string::npos);
  // The reader layer works on it, opening where the reader left off.
  ASSERT_EQ(WB1.calls.size(), calls_before + 1);
  EXPECT_EQ(WB1.calls.back().function, "Reader.Collect");
  form->WB1_PageMessage(Comments(kThread));
  EXPECT_EQ(WB1.calls.back().function, "Reader.Apply");
  EXPECT_EQ(txtLastCommentNo.Text(), "30");

  // Trying again reaches the board: the next page is the board's, and the bar goes.
  form->cmdRetrySaved_Click();
  EXPECT_EQ(WB1.LocationURL(), kThread);
  form->WB1_NavigateComplete2(kThread);
  EXPECT_FALSE(form->ShowingSavedCopy());
  EXPECT_EQ(WB1.page_reads.size(), 1u) << "the board's page gets its comment form again";
}

TEST_F(SavedPagesForm, APageTheBoardDoesNotAnswerIsReplacedByItsCopyBeforeAnyErrorPage) {
  ReadOnBoard();
  const std::string bytes = WB1.received[kThread];
  const std::string log_before = ReadLog();
  // Asked as the load fails, with no error page in view yet.
  WB1.Navigate(kThread);
  EXPECT_TRUE(form->WB1_LoadFailed(kThread));
  EXPECT_EQ(WB1.shown_saved, bytes);
  form->WB1_NavigateComplete2(kThread);
  EXPECT_TRUE(form->ShowingSavedCopy());
  EXPECT_NE(textURL.Text().find("に保存したページを表示しています"), std::string::npos);
  EXPECT_EQ(ReadLog(), log_before);
  // Another thread, never saved, and a page off the board: the error page.
  EXPECT_FALSE(form->WB1_LoadFailed("http://board.test/kunedo/099999_3.html"));
  EXPECT_FALSE(form->WB1_LoadFailed("http://elsewhere.test/page.html"));
}

TEST_F(SavedPagesForm, AThreadNeverSavedShowsTheErrorPageAsBefore) {
  WB1.failure_in_view = true;
  WB1.Navigate(kThread);
  form->WB1_NavigateComplete2(kThread);
  EXPECT_TRUE(WB1.shown_saved.empty());
  EXPECT_FALSE(form->ShowingSavedCopy());
  EXPECT_EQ(textMSGNo.Text(), "012345");
}

TEST_F(SavedPagesForm, AListTheBoardDoesNotServeOffersTheThreadsKept) {
  ReadOnBoard();
  form->cmdList_Click();  // the fake board answers nothing
  EXPECT_NE(WB1.LocationURL().find("saved_threads.htm"), std::string::npos);
  EXPECT_NE(WB1.shown_html.find(kThread), std::string::npos);
  EXPECT_NE(WB1.shown_html.find("駅の話"), std::string::npos);
  EXPECT_NE(textURL.Text().find("掲示板に接続できません"), std::string::npos);

  // With a list shown before, that list stays the answer, as without a store.
  std::ofstream(Folder() + "wb1.htm", std::ios::binary) << "<html>前のリスト</html>";
  form->cmdList_Click();
  EXPECT_EQ(WB1.LocationURL().find("saved_threads.htm"), std::string::npos) << WB1.LocationURL();
  EXPECT_NE(WB1.LocationURL().find("wb1.htm"), std::string::npos) << WB1.LocationURL();
  EXPECT_NE(textURL.Text().find("前回のリストを表示しています"), std::string::npos) << textURL.Text();
}

}  // namespace
}  // namespace nobaru::testing
