/*
 * HideListWindow shows the store's NG words and names in two list boxes and adds or removes
 * entries through the store from its click handlers, writing any refusal or load problem into the
 * message label. Form_Load fills the lists; after it the window also follows changes made to the
 * store elsewhere, until the window is destroyed. The tests drive fake controls and then read
 * their fields, and reread the file to check what was saved.
 */
#include "reader/hide_list_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "doubles/fakes.h"
#include "reader/scratch_folder.h"

namespace nobaru::reader {
namespace {

namespace fs = std::filesystem;

class HideListWindowTest : public ScratchFolder {
 protected:
  // The store's file sits in the scratch folder, and each test calls Load before building the
  // window.
  HideListStore store_{File(kHideListFileName)};
  fakes::ListBox words_, names_;
  fakes::TextBox word_, name_;
  fakes::Label message_;
  // The window is built on the fixture's fakes, so the tests read back what it wrote into them.
  HideListWindowControls Controls() { return {words_, names_, word_, name_, message_}; }
};

TEST_F(HideListWindowTest, AddsAndRemovesAndFollowsTheStore) {
  store_.Load();
  HideListWindow window(Controls(), store_);
  window.Form_Load();
  EXPECT_TRUE(words_.items.empty());
  EXPECT_EQ(message_.caption, "");

  word_.text = "スパム";
  // On success the entry shows in the list, the box is emptied and the message cleared.
  window.cmdAddWord_Click();
  EXPECT_EQ(words_.items, (std::vector<std::string>{"スパム"}));
  EXPECT_EQ(word_.text, "");
  EXPECT_EQ(message_.caption, "");

  // Refused: the typed text stays for mending, and the window says why.
  word_.text = "ｽﾊﾟﾑ";
  // The half-width form folds to the word already there, so the store refuses it.
  window.cmdAddWord_Click();
  EXPECT_EQ(word_.text, "ｽﾊﾟﾑ");
  EXPECT_NE(message_.caption, "");

  name_.text = "荒らし";
  window.cmdAddName_Click();
  EXPECT_EQ(names_.items, (std::vector<std::string>{"荒らし"}));

  // A word added from a page's menu shows at once.
  store_.Add(HideKind::Word, "宣伝");
  EXPECT_EQ(words_.items, (std::vector<std::string>{"スパム", "宣伝"}));

  // -1 stands for no selected row, which is answered in the message, not removed.
  window.cmdRemoveWord_Click(-1);
  EXPECT_EQ(message_.caption, "削除する行を選んでください");
  window.cmdRemoveWord_Click(0);
  EXPECT_EQ(words_.items, (std::vector<std::string>{"宣伝"}));
  window.cmdRemoveName_Click(0);
  EXPECT_TRUE(names_.items.empty());
  EXPECT_EQ(message_.caption, "");

  // A fresh store reading the file shows the removals were saved, not only shown.
  HideListStore reread((dir_ / kHideListFileName).string());
  reread.Load();
  EXPECT_EQ(reread.list().words, (std::vector<std::string>{"宣伝"}));
}

TEST_F(HideListWindowTest, SaysWhenTheFileCouldNotBeRead) {
  // A folder where the file should be makes Load fail, and Form_Load must show that problem.
  fs::create_directories(dir_ / kHideListFileName);
  store_.Load();
  HideListWindow window(Controls(), store_);
  window.Form_Load();
  EXPECT_EQ(message_.caption, store_.LoadProblem());
  EXPECT_NE(message_.caption, "");
  word_.text = "x";
  window.cmdAddWord_Click();
  // The entry works for this run, but the message still warns, since the file is not written.
  EXPECT_EQ(words_.items, (std::vector<std::string>{"x"}));  // in effect for this run
  EXPECT_NE(message_.caption, "");
}

TEST_F(HideListWindowTest, AGoneWindowHearsNoMore) {
  store_.Load();
  {
    HideListWindow window(Controls(), store_);
    window.Form_Load();
  }
  words_.items = {"untouched"};
  // The window is already gone here, so the store's change signal must no longer reach its list
  // box.
  store_.Add(HideKind::Word, "later");
  EXPECT_EQ(words_.items, (std::vector<std::string>{"untouched"}));
}

}  // namespace
}  // namespace nobaru::reader
