#include "main_window/form_main_fixture.h"

namespace nobaru::testing {
namespace {

using Clipboard = FormMainTest;

TEST_F(Clipboard, CopyPutsTheShortenedAddressOfTheMainPane) {
  clipboard.text = "old";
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
  form->RoomButton_Click(5);  // rimaso
  textMSGNo.SetText("012345");
  form->cmdShowSled_Click();
  EXPECT_EQ(WB1.LocationURL(), "http://board.test/kunedo/012345.html");
  EXPECT_EQ(textMSGNo.text, "012345");

  form->commandMSGNoClear_Click();
  EXPECT_EQ(textMSGNo.text, "");
  form->cmdShowSled_Click();
  EXPECT_EQ(WB1.LocationURL(), "http://board.test/kunedo/.html");
}

}  // namespace
}  // namespace nobaru::testing
