#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

#include "store/page_archive.h"

namespace nobaru::main_window {

// "ログ検索": every comment of the pages read, searched as the reader types; hits newest
// first, Enter (or a double click) opens the thread at the comment. The store's size and
// dropping what is older than a date live here too. Closing only hides it.
class LogSearchWindowView : public Gtk::Window {
 public:
  using Open = std::function<void(const board::ThreadKey&, int no)>;
  LogSearchWindowView(store::PageArchive& archive, Open open);

  void FocusQuery();

  // Tests reach the widgets by these.
  Gtk::SearchEntry& query() { return query_; }
  Gtk::DropDown& room() { return room_; }
  Gtk::Entry& name() { return name_; }
  Gtk::Entry& from() { return from_; }
  Gtk::Entry& to() { return to_; }
  Gtk::ListBox& results() { return results_; }
  Gtk::Label& status() { return status_; }
  Gtk::Label& size() { return size_; }
  Gtk::Entry& drop_before() { return drop_before_; }
  Gtk::Button& drop() { return drop_; }
  const std::vector<store::CommentHit>& hits() const { return hits_; }
  // Searches answered since the window was made (tests wait on it).
  int answers() const { return answers_; }

 private:
  void Ask();
  void Show(const store::SearchAnswer& answer);
  void Measure();
  void Drop();

  store::PageArchive& archive_;
  Open open_;
  std::vector<store::CommentHit> hits_;
  std::string shown_query_;
  int answers_ = 0;
  Gtk::Box outer_{Gtk::Orientation::VERTICAL};
  Gtk::SearchEntry query_;
  Gtk::Box filters_{Gtk::Orientation::HORIZONTAL};
  Gtk::DropDown room_;
  Gtk::Entry name_, from_, to_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox results_;
  Gtk::Label status_;
  Gtk::Box store_row_{Gtk::Orientation::HORIZONTAL};
  Gtk::Label size_;
  Gtk::Entry drop_before_;
  Gtk::Button drop_{"この日より前を削除"};
};

}  // namespace nobaru::main_window
