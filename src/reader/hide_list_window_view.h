#pragma once

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/event_gate.h"
#include "platform/gtk/gtk_controls.h"
#include "reader/hide_list_window.h"

namespace nobaru::reader {

// "非表示の設定" on the real toolkit: a small window of its own, every event through the
// program's event gate. Closing only hides it; present() shows it again. Its owner hears
// of changes through the store's signal_changed().
class HideListWindowView : public Gtk::Window {
 public:
  HideListWindowView(platform::EventGate& gate, HideListStore& store);
  ~HideListWindowView() override;

  HideListWindow& form() { return *form_; }

  // One list column's widget names and captions.
  struct ColumnLayout;

  // The widgets, by the names the program gives them; tests reach them here.
  Gtk::Button& button(std::string_view name);
  Gtk::Entry& entry(std::string_view name);
  Gtk::ListBox& list(std::string_view name);
  Gtk::Label& message() { return message_; }

 private:
  // Runs a step through the gate, unless the window has gone by the time it is due.
  void Post(std::function<void(HideListWindow&)> step);
  Gtk::Widget& Column(const ColumnLayout& column);

  platform::EventGate& gate_;
  Gtk::Box outer_{Gtk::Orientation::VERTICAL};
  Gtk::Box columns_{Gtk::Orientation::HORIZONTAL};
  Gtk::Label message_;
  Gtk::Box buttons_row_{Gtk::Orientation::HORIZONTAL};
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;
  std::map<std::string, Gtk::Button*, std::less<>> buttons_;
  std::map<std::string, Gtk::Entry*, std::less<>> entries_;
  std::map<std::string, Gtk::ListBox*, std::less<>> lists_;

  std::unique_ptr<platform::gtk::ListControl> words_control_, names_control_;
  std::unique_ptr<platform::gtk::EntryTextBox> word_box_, name_box_;
  std::unique_ptr<platform::gtk::LabelControl> message_control_;
  std::shared_ptr<HideListWindow> form_;
};

}  // namespace nobaru::reader
