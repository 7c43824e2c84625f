#pragma once

// "非表示の設定": the small window that shows the hidden words and names and adds and
// removes them. Its logic reaches the widgets through the control interfaces only.

#include "platform/controls.h"
#include "reader/hide_list.h"

namespace nobaru::reader {

struct HideListWindowControls {
  platform::ListBox& lstWords;
  platform::ListBox& lstNames;
  platform::TextBox& txtWord;
  platform::TextBox& txtName;
  // Where the window says what went wrong with the list file.
  platform::Label& lblMessage;
};

class HideListWindow {
 public:
  // The store is the program's one list; it outlives the window.
  HideListWindow(HideListWindowControls controls, HideListStore& store);
  ~HideListWindow();
  HideListWindow(const HideListWindow&) = delete;
  HideListWindow& operator=(const HideListWindow&) = delete;

  // Fills the lists from the store; says so when the file could not be read.
  void Form_Load();
  // 追加: the typed entry joins its list and the box empties; a refused entry stays typed.
  void cmdAddWord_Click();
  void cmdAddName_Click();
  // 削除: the selected row (-1 for none) leaves its list.
  void cmdRemoveWord_Click(int selected);
  void cmdRemoveName_Click(int selected);

 private:
  // The store changed (here or from a page's menu): the lists show it again.
  void Refill();
  void Add(HideKind kind, platform::TextBox& box);
  void Remove(HideKind kind, platform::ListBox& list, int selected);
  void Say(const std::string& message);

  HideListWindowControls c_;
  HideListStore& store_;
  sigc::connection store_changed_;
};

}  // namespace nobaru::reader
