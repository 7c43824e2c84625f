/*
 * Drives the main window's navigation buttons and load notices against in-memory panes and text
 * boxes, after checking the progress-bar arithmetic on its own. The Navigation fixture loads the
 * form and fills the three count boxes with "12", so a box still at "12" shows that a step left it
 * alone, and a " " shows that a step cleared it.
 */
#include "main_window/form_main_fixture.h"

namespace nobaru::testing {
namespace {

TEST(Progress, Rounding) {
  struct Case {
    std::int32_t progress, max;
    int bar;
  };
  // The expected bars stay in 0..99, and a half goes to the even neighbour: 1/200 is 0.5 and gives
  // 0, 3/200 is 1.5 and gives 2, 197/200 is 98.5 and gives 98; a zero max, a negative progress and
  // 2147483647 over 1 all stay in range.
  const Case cases[] = {{50, 100, 50},      {99, 100, 99}, {199, 200, 99},     {1, 0, 0},
                        {-1, 10000, 0},     {1, 200, 0},   {3, 200, 2},        {197, 200, 98},
                        {-1, 100, 0},       {-50, 100, 0}, {10000, 10000, 99}, {5000, 10000, 50},
                        {2147483647, 1, 99}};
  for (const auto& c : cases)
    EXPECT_EQ(main_window::ProgressValue(c.progress, c.max), c.bar) << c.progress << "/" << c.max;
}

class Navigation : public FormMainTest {
 protected:
  void SetUp() override {
    form->Form_Load();
    for (auto* box : {&textMSGNo, &txtLastCommentNo, &txtAllComment}) box->text = "12";
  }
};

TEST_F(Navigation, BackRightAfterStartUpMovesNothing) {
  form->commandBack_Click();
  EXPECT_EQ(WB1.index, 0);
  EXPECT_EQ(textMSGNo.text, "12");
  EXPECT_EQ(txtAllComment.text, "12");
}

// Only WB1 has a page to go back to, so WB2 stays at index 0 and no count box is cleared.
TEST_F(Navigation, BackWithHistoryOnlyInTheMainPaneMovesItAlone) {
  WB1.Navigate("http://board.test/kunedo/012345_12.html");
  form->commandBack_Click();
  EXPECT_EQ(WB1.LocationURL(), "http://sites.test/help/index.htm");
  EXPECT_EQ(WB2.index, 0);
  EXPECT_EQ(textMSGNo.text, "12");
  EXPECT_EQ(txtLastCommentNo.text, "12");
  EXPECT_EQ(txtAllComment.text, "12");
}

TEST_F(Navigation, BackAndForwardInBothPanes) {
  WB1.Navigate("http://board.test/kunedo/012345_12.html");
  WB2.Navigate("file:///tmp/comment.htm");
  form->commandBack_Click();
  EXPECT_EQ(WB1.index, 0);
  EXPECT_EQ(WB2.index, 0);
  EXPECT_EQ(textMSGNo.text, " ");
  EXPECT_EQ(txtLastCommentNo.text, " ");
  EXPECT_EQ(txtAllComment.text, " ");

  // The boxes are refilled with "7" so the forward step can be told apart: it clears only
  // txtAllComment.
  textMSGNo.text = txtLastCommentNo.text = txtAllComment.text = "7";
  form->commandForward_Click();
  EXPECT_EQ(WB1.index, 1);
  EXPECT_EQ(WB2.index, 1);
  EXPECT_EQ(txtAllComment.text, " ");
  EXPECT_EQ(textMSGNo.text, "7");
  EXPECT_EQ(txtLastCommentNo.text, "7");
}

// Each pane is refreshed and stopped once, and, as with going back in both panes, the total box is
// blanked while the message number stays.
TEST_F(Navigation, RefreshAndStopActOnBothPanes) {
  form->commandUpdate_Click();
  form->commandStop_Click();
  EXPECT_EQ(WB1.refreshes + WB2.refreshes, 2);
  EXPECT_EQ(WB1.stops + WB2.stops, 2);
  EXPECT_EQ(txtAllComment.text, " ");
  EXPECT_EQ(textMSGNo.text, "12");
}

// A load that goes on shows what it loads; a stop says it stopped; an arrival puts back
// what the line said before the waiting text, but never over a text put there since.
TEST_F(Navigation, AWaitShowsAndAStopSaysSo) {
  // WB1 is not loading, so its waiting notice comes too late and leaves the line as it was.
  textURL.text = "前の表示";
  form->WB1_LoadWaiting("http://board.test/kunedo/012345_3.html");
  EXPECT_EQ(textURL.text, "前の表示") << "the page had arrived before the notice";

  WB1.loading = true;
  form->WB1_LoadWaiting("http://board.test/kunedo/012345_3.html");
  EXPECT_EQ(textURL.text, "読み込み中です… http://board.test/kunedo/012345_3.html");
  EXPECT_GT(ProgressBar1.Value(), 0);
  form->commandStop_Click();
  EXPECT_EQ(textURL.text, "読み込みを中止しました");
  EXPECT_FALSE(WB1.loading);
  // The stop's message replaced the waiting text, so it still stands after the arrival.
  form->PaneArrived();
  EXPECT_EQ(textURL.text, "読み込みを中止しました");

  // The list refused while the lower pane was slow to show its page: still said after.
  textURL.text = "リストのページが大きすぎます（16MB超）（前回のリストを表示しています）";
  WB2.loading = true;
  form->WB2_LoadWaiting("http://sites.test/home/wb2_default.htm");
  EXPECT_EQ(textURL.text, "下の欄に読み込み中です… http://sites.test/home/wb2_default.htm");
  WB1.loading = true;
  form->WB1_LoadWaiting("file:///home/u/wb1.htm");
  // WB2 is still loading, so WB1's arrival shows the lower pane's load in place of the saved line;
  // the saved line comes back only once both panes are done.
  WB1.loading = false;
  form->PaneArrived();
  EXPECT_EQ(textURL.text, "読み込み中です… file:///home/u/wb1.htm") << "the lower pane still loads";
  WB2.loading = false;
  form->PaneArrived();
  EXPECT_EQ(textURL.text, "リストのページが大きすぎます（16MB超）（前回のリストを表示しています）");

  // A page the pane gave up is said in its place.
  form->WB1_PageAbandoned("file:///home/u/wb1.htm", "ページが大きすぎて、時間内に表示できませんでした。");
  EXPECT_EQ(textURL.text,
            "リストを表示できませんでした（ページが大きすぎて、時間内に表示できませんでした。）");

  WB1.loading = true;
  form->WB1_LoadWaiting("http://board.test/");
  textURL.text = "スレッドの題";
  WB1.loading = false;
  form->PaneArrived();
  EXPECT_EQ(textURL.text, "スレッドの題");

  // Nothing loading: a stop has nothing to say.
  textURL.text = "そのまま";
  form->commandStop_Click();
  EXPECT_EQ(textURL.text, "そのまま");
}

}  // namespace
}  // namespace nobaru::testing
