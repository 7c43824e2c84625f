#pragma once

#include <gtkmm.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/event_gate.h"
#include "platform/gtk/gtk_controls.h"
#include "settings_dialog/form_settei.h"

namespace nobaru::settings_dialog {

// formSettei on the real toolkit: a window of its own (no owner, modeless), the controls
// on the main window's twip grid, and every event through the program's event gate.
// Closing only hides it; its owner destroys it afterwards.
class FormSetteiView : public Gtk::Window {
 public:
  // `program_folder` is the main window's Path_Name; `shown_last_access` the date its
  // textLast_Access shows (FormSetteiServices).
  FormSetteiView(platform::EventGate& gate, std::string program_folder,
                 std::function<std::string()> shown_last_access = {});
  ~FormSetteiView() override;

  FormSettei& form() { return *form_; }

  // The widgets, by the names the program gives them; tests reach them here.
  Gtk::Button& button(std::string_view name);
  Gtk::Entry& entry(std::string_view name);
  Gtk::Label& label(std::string_view name);
  Gtk::Frame& frame(std::string_view name);
  // In RoomTable order: chkPelo … chkRimaso.
  Gtk::CheckButton& check(std::size_t row) { return checks_[row]; }

 private:
  void Build();
  // Runs a handler through the gate, unless the dialog has gone by the time it is due.
  void Post(void (FormSettei::*handler)());

  platform::EventGate& gate_;
  Gtk::ScrolledWindow viewport_;
  Gtk::Fixed fixed_;
  std::map<std::string, std::unique_ptr<Gtk::Frame>, std::less<>> frames_;
  std::map<std::string, std::unique_ptr<Gtk::Fixed>, std::less<>> frame_areas_;
  std::map<std::string, std::unique_ptr<Gtk::Button>, std::less<>> buttons_;
  std::map<std::string, std::unique_ptr<Gtk::Entry>, std::less<>> entries_;
  std::map<std::string, std::unique_ptr<Gtk::Label>, std::less<>> labels_;
  std::array<Gtk::CheckButton, kRoomCount> checks_;

  // Adapters the logic talks to.
  std::map<std::string, std::unique_ptr<platform::gtk::EntryTextBox>, std::less<>> text_boxes_;
  std::array<std::unique_ptr<platform::gtk::CheckControl>, kRoomCount> check_controls_;
  std::unique_ptr<platform::gtk::LabelControl> message_control_;

  std::shared_ptr<FormSettei> form_;
};

}  // namespace nobaru::settings_dialog
