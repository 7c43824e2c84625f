/*
 * Holds the hidden-list window's logic over the abstract controls. It shows the store's words and
 * names, turns add and remove clicks into store calls, and puts the store's answers in the message
 * label. The store's changed signal drives Refill, so the lists are redrawn after every change,
 * wherever it comes from. The destructor drops that connection because the store outlives the
 * window.
 */
#include "reader/hide_list_window.h"

namespace nobaru::reader {

HideListWindow::HideListWindow(HideListWindowControls controls, HideListStore& store)
    : c_(controls), store_(store) {
  store_changed_ = store_.signal_changed().connect([this] { Refill(); });
}

HideListWindow::~HideListWindow() { store_changed_.disconnect(); }

void HideListWindow::Form_Load() {
  Refill();
  // Shows the last Load's problem, or clears the label when there was none.
  Say(store_.LoadProblem());
}

void HideListWindow::Refill() {
  c_.lstWords.Clear();
  for (const std::string& w : store_.list().words) c_.lstWords.AddItem(w);
  c_.lstNames.Clear();
  for (const std::string& n : store_.list().names) c_.lstNames.AddItem(n);
}

void HideListWindow::cmdAddWord_Click() { Add(HideKind::Word, c_.txtWord); }
void HideListWindow::cmdAddName_Click() { Add(HideKind::Name, c_.txtName); }
void HideListWindow::cmdRemoveWord_Click(int selected) { Remove(HideKind::Word, c_.lstWords, selected); }
void HideListWindow::cmdRemoveName_Click(int selected) { Remove(HideKind::Name, c_.lstNames, selected); }

void HideListWindow::Add(HideKind kind, platform::TextBox& box) {
  const std::string typed = box.Text();
  // The box empties only when this call made the entry appear: a refused entry or a duplicate
  // stays typed. Checking before and after covers a failed Save, which returns a message even
  // though the entry was taken.
  const bool listed_before = store_.Has(kind, typed);
  const std::string problem = store_.Add(kind, typed);
  // Taken (even if only for this run): the box is free for the next one.
  if (!listed_before && store_.Has(kind, typed)) box.SetText("");
  Say(problem);
}

void HideListWindow::Remove(HideKind kind, platform::ListBox& list, int selected) {
  // selected may be -1 or no longer in range by the time the step runs, so it is checked against
  // the list as it is now.
  if (selected < 0 || selected >= list.ListCount()) {
    Say("削除する行を選んでください");
    return;
  }
  Say(store_.Remove(kind, list.Item(selected)));
}

void HideListWindow::Say(const std::string& message) { c_.lblMessage.SetCaption(message); }

}  // namespace nobaru::reader
