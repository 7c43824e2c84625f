// What the reader typed into the comment form outlives a post that fails, the pane's
// history and a restart, and goes once the board has accepted it.
#include <filesystem>
#include <fstream>

#include "board/draft_store.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_fixture.h"

namespace nobaru::testing {
namespace {

const std::string kThread = "http://board.test/kunedo/012345_12.html";

class Drafts : public FormMainTest {
 protected:
  void SetUp() override {
    form->Form_Load();
    WB1.received[kThread] = Utf8ToCp932("<html>投稿番号 1</html>");
  }
  void OpenThread() {
    WB1.Navigate(kThread);
    form->WB1_NavigateComplete2(kThread);
    WB1.DeliverPageReads();  // the form follows from the page's bytes
  }
  std::optional<std::string> Kept() const {
    return board::DraftStore(Folder() + "draft/").Load("kunedo", "012345");
  }
};

TEST_F(Drafts, AFailedPostKeepsTheTextForTheFormShownAgain) {
  OpenThread();
  EXPECT_EQ(WB2.drafts, "[]");
  form->WB2_FormTyped("kunedo", "012345", "書きかけ", false);
  form->WB2_FormTyped("kunedo", "012345", "書き上げた文", true);
  form->WB2_PostEnded(false);
  EXPECT_EQ(Kept(), "書き上げた文");
  EXPECT_EQ(textURL.text,
            "投稿できませんでした。書いたコメントは残してあります（コメント欄を開き直すと戻ります）");
  // The pane has it for the form, whether it comes back through the history or is made anew.
  EXPECT_EQ(WB2.drafts, R"([["kunedo","012345","書き上げた文"]])");

  // A restart: the form made for the thread again comes with it.
  WB2.drafts = "[]";
  form = std::make_unique<main_window::FormMain>(
      Controls(), Services(), endpoints_, main_window::FolderChoice{Folder().substr(0, Folder().size() - 1), "", "", ""});
  form->Form_Load();
  OpenThread();
  EXPECT_EQ(WB2.drafts, R"([["kunedo","012345","書き上げた文"]])");

  // Posted again, accepted: gone from the folder and from the pane.
  form->WB2_FormTyped("kunedo", "012345", "書き上げた文", true);
  form->WB2_PostEnded(true);
  EXPECT_EQ(Kept(), std::nullopt);
  EXPECT_EQ(WB2.drafts, "[]");
  EXPECT_EQ(textURL.text, "コメントを送りました");
  // A later answer of another page's form is none of ours.
  textURL.text = "";
  form->WB2_PostEnded(false);
  EXPECT_EQ(textURL.text, "");
}

TEST_F(Drafts, OnlyARoomOfTheTableAndARealThreadNameADraft) {
  OpenThread();
  form->WB2_FormTyped("../../x", "012345", "a", true);
  form->WB2_FormTyped("kunedo", "new_sl", "a", true);
  form->WB2_FormTyped("nowhere", "012345", "a", true);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "draft"));
  form->WB2_PostEnded(false);
  EXPECT_EQ(textURL.text, "") << "no post of ours was under way";
}

TEST_F(Drafts, ADraftThatCannotBeSavedIsSaidAndSoIsItsFailedPost) {
  OpenThread();
  std::ofstream(Folder() + "draft") << "a file where the folder should be";
  form->WB2_FormTyped("kunedo", "012345", "消えそうな文", true);
  EXPECT_EQ(textURL.text, "書きかけのコメントを保存できませんでした");
  form->WB2_PostEnded(false);
  EXPECT_EQ(textURL.text, "投稿できませんでした。書いたコメントを保存できませんでした");
}

}  // namespace
}  // namespace nobaru::testing
