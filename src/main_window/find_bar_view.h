#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitFindController WebKitFindController;

namespace nobaru::main_window {

// Find in page over one pane at a time: the text, the count of matches, next and previous.
// Japanese input goes through the entry's input method like any text box.
class FindBar : public Gtk::Box {
 public:
  FindBar();
  ~FindBar() override;

  // Shows the bar for `view` and puts the focus in its entry, the text selected.
  void Open(WebKitWebView* view);
  // Hides the bar, ends the highlighting and gives the focus back to the pane.
  void Close();
  bool IsOpen() const { return view_ != nullptr; }
  WebKitWebView* Target() const { return view_; }
  void Next();
  void Previous();

  // What the bar says now ("3 件", "見つかりません"); tests read it.
  std::string Status() const { return status_.get_text(); }
  Gtk::SearchEntry& entry() { return entry_; }

 private:
  void Search();
  void ShowCount(std::optional<unsigned> matches);
  void Disconnect();
  static void OnCounted(WebKitFindController*, unsigned count, gpointer self);
  static void OnFailed(WebKitFindController*, gpointer self);

  Gtk::Label caption_;
  Gtk::SearchEntry entry_;
  Gtk::Button previous_, next_, close_;
  Gtk::Label status_;
  WebKitWebView* view_ = nullptr;
  std::string searched_;
};

}  // namespace nobaru::main_window
