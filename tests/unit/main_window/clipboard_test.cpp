/*
 * Checks the main window's clipboard and thread-number commands against the FormMainTest fixture's
 * fake clipboard, panes and text boxes. Each test seeds the fake clipboard or textMSGNo, calls a
 * form handler, then reads back clipboard.text, the WB1 address or the textURL status line.
 */
#include <vector>

#include "main_window/form_main_fixture.h"

namespace nobaru::testing {
namespace {

using Clipboard = FormMainTest;

TEST_F(Clipboard, CopyPutsTheShortenedAddressOfTheMainPane) {
  clipboard.text = "old";
  // The "_slink" part is dropped from a thread page's address, while a local page such as wb1.htm
  // below empties the clipboard instead of leaving "old".
  WB1.Navigate("http://board.test/kunedo/012345_slink_000004.html");
  form->cmdCopyUrl_Click();
  EXPECT_EQ(clipboard.text, "http://board.test/kunedo/012345_000004.html");

  WB1.Navigate(Folder() + "wb1.htm");
  form->cmdCopyUrl_Click();
  EXPECT_EQ(clipboard.text, "");
}

TEST_F(Clipboard, QuoteReplacesTheTextByItsQuotation) {
  clipboard.text = "一行目\r\n二行目";
  form->commandInyou_Click();
  // Each line gains a leading "\r>>", so the CRLF between the two lines becomes a lone carriage
  // return.
  EXPECT_EQ(clipboard.text, "\r>>一行目\r>>二行目");
}

TEST_F(Clipboard, AnUnreadableClipboardKeepsItsTextAndTheUserIsTold) {
  clipboard.text = "大事な文";
  clipboard.fail_read = true;
  form->commandInyou_Click();
  EXPECT_EQ(clipboard.text, "大事な文");
  EXPECT_NE(textURL.text.find("クリップボードを読めませんでした"), std::string::npos);
}

TEST_F(Clipboard, ThreadNumberToolsAlwaysUseKunedoAndTheBoxAsTyped) {
  // Room 5 is selected, yet the thread still opens under kunedo.
  form->RoomButton_Click(5);  // rimaso
  textMSGNo.SetText("012345");
  form->cmdShowSled_Click();
  EXPECT_EQ(WB1.LocationURL(), "http://board.test/kunedo/012345.html");
  EXPECT_EQ(textMSGNo.text, "012345");

  form->commandMSGNoClear_Click();
  EXPECT_EQ(textMSGNo.text, "");
}

TEST_F(Clipboard, ShowOpensOnlyAThreadNumberAndSaysSoOtherwise) {
  struct Case {
    std::string typed;
    std::string opened;  // empty: nothing opened
  };
  // Only the first case opens: its leading ASCII space and trailing full-width space are trimmed.
  // Empty, blank, address fragments, five or seven digits and a path are all refused.
  for (const Case& c : std::vector<Case>{{" 012345　", "http://board.test/kunedo/012345.html"},
                                         {"", ""},
                                         {" ", ""},
                                         {"http:/", ""},
                                         {"new_sl", ""},
                                         {"12345", ""},
                                         {"0123456", ""},
                                         {"../x/1", ""}}) {
    SCOPED_TRACE(c.typed);
    // History is reset for each case, so a size of one proves nothing was navigated.
    WB1.history = {"http://sites.test/help/index.htm"};
    WB1.index = 0;
    textURL.text = "";
    textMSGNo.SetText(c.typed);
    form->cmdShowSled_Click();
    if (c.opened.empty()) {
      EXPECT_EQ(WB1.history.size(), 1u);
      EXPECT_EQ(textURL.text, "スレッド番号（6桁の数字）を入れてから「表示」を押してください");
    } else {
      EXPECT_EQ(WB1.LocationURL(), c.opened);
      EXPECT_EQ(textURL.text, "");
    }
  }
}

}  // namespace
}  // namespace nobaru::testing
