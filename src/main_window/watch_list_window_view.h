#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "main_window/watch_list.h"

namespace nobaru::main_window {

// "お気に入りのスレッド": the watched threads of every room in a small window of its own,
// beside the main window. Closing only hides it; present() shows it again.
class WatchListWindowView : public Gtk::Window {
 public:
  struct Commands {
    std::function<std::vector<WatchRow>()> rows;            // read when redrawn
    std::function<void(const board::ThreadKey&, int at)> open;  // in the main pane
    std::function<void(const board::ThreadKey&)> remove;
    std::function<void()> next_unread;
  };
  explicit WatchListWindowView(Commands commands);
  ~WatchListWindowView() override;

  // Reads the rows again, keeping the selected thread selected.
  void Refresh();

  // Tests reach the widgets by these names.
  Gtk::Button& button(std::string_view name);
  Gtk::ListBox& list() { return list_; }
  Gtk::Label& message() { return message_; }
  const std::vector<WatchRow>& rows() const { return rows_; }

 private:
  const WatchRow* Selected() const;
  void OpenSelected();
  void RemoveSelected();

  Commands commands_;
  std::vector<WatchRow> rows_;
  Gtk::Box outer_{Gtk::Orientation::VERTICAL};
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox list_;
  Gtk::Label message_;
  Gtk::Box buttons_row_{Gtk::Orientation::HORIZONTAL};
  std::vector<std::unique_ptr<Gtk::Button>> buttons_;
};

}  // namespace nobaru::main_window
