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
  // The form's page as the lower pane shows it.
  std::string FormPage() const { return "file://" + Folder() + "comment.htm"; }
  // The form page arrives in the lower pane: what its box is handed back.
  std::string FormGets() {
    WB2.Navigate(FormPage());
    form->WB2_NavigateComplete2(FormPage());
    const auto fills = WB2.CallsOf("Form.Fill");
    return fills.empty() || fills.back().page != FormPage() ? "none" : fills.back().argument;
  }
  void Typed(const std::string& text, bool sending) {
    form->WB2_FormTyped(FormPage(), "kunedo", "012345", text, sending);
  }
};

TEST_F(Drafts, AFailedPostKeepsTheTextForTheFormShownAgain) {
  OpenThread();
  EXPECT_EQ(FormGets(), R"({"drafts":[]})");
  Typed("書きかけ", false);
  Typed("書き上げた文", true);
  form->WB2_PostEnded(false);
  EXPECT_EQ(Kept(), "書き上げた文");
  EXPECT_EQ(textURL.text,
            "投稿できませんでした。書いたコメントは残してあります（コメント欄を開き直すと戻ります）");
  // The form gets it, whether it comes back through the history or is made anew.
  EXPECT_EQ(FormGets(), R"({"drafts":[["kunedo","012345","書き上げた文"]]})");

  // A restart: the form made for the thread again comes with it.
  form = std::make_unique<main_window::FormMain>(
      Controls(), Services(), endpoints_, main_window::FolderChoice{Folder().substr(0, Folder().size() - 1), "", "", ""});
  form->Form_Load();
  OpenThread();
  EXPECT_EQ(FormGets(), R"({"drafts":[["kunedo","012345","書き上げた文"]]})");

  // Posted again, accepted: gone from the folder, and the form comes back empty.
  Typed("書き上げた文", true);
  form->WB2_PostEnded(true);
  EXPECT_EQ(Kept(), std::nullopt);
  EXPECT_EQ(FormGets(), R"({"drafts":[]})");
  EXPECT_EQ(textURL.text, "コメントを送りました");
  // A later answer of another page's form is none of ours.
  textURL.text = "";
  form->WB2_PostEnded(false);
  EXPECT_EQ(textURL.text, "");
}

TEST_F(Drafts, OnlyARoomOfTheTableAndARealThreadNameADraft) {
  OpenThread();
  form->WB2_FormTyped(FormPage(), "../../x", "012345", "a", true);
  form->WB2_FormTyped(FormPage(), "kunedo", "new_sl", "a", true);
  form->WB2_FormTyped(FormPage(), "nowhere", "012345", "a", true);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "draft"));
  form->WB2_PostEnded(false);
  EXPECT_EQ(textURL.text, "") << "no post of ours was under way";
}

TEST_F(Drafts, ADraftThatCannotBeSavedIsSaidAndSoIsItsFailedPost) {
  OpenThread();
  std::ofstream(Folder() + "draft") << "a file where the folder should be";
  Typed("消えそうな文", true);
  EXPECT_EQ(textURL.text, "書きかけのコメントを保存できませんでした");
  form->WB2_PostEnded(false);
  EXPECT_EQ(textURL.text, "投稿できませんでした。書いたコメントを保存できませんでした");
}

}  // namespace
}  // namespace nobaru::testing
