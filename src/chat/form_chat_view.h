#pragma once

#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chat/form_chat.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/gio_datagram_socket.h"
#include "platform/gtk/gtk_controls.h"

namespace nobaru::chat {

// formChat on the real toolkit: its controls from top to bottom, and every event routed
// through the program's event gate to FormChat's handlers. Closing releases the socket.
class FormChatView : public Gtk::Window {
 public:
  // `Path_Name` is the program folder (the main window's).
  FormChatView(std::string Path_Name, platform::gtk::DesktopServices& services,
               ChatPorts ports = {});
  ~FormChatView() override;

  FormChat& form() { return *form_; }
  platform::gtk::GioDatagramSocket& socket() { return Winsock_; }

  // The widgets, by the names the program gives them; tests reach them here.
  Gtk::Button& button(std::string_view name);
  Gtk::Entry& THost() { return THost_; }
  Gtk::Entry& TInput() { return TInput_; }
  Gtk::CheckButton& OSvr() { return OSvr_; }
  Gtk::ListBox& LB() { return LB_; }
  Gtk::Label& SB() { return SB_; }
  // The lines of LB.
  std::vector<std::string> Lines() const;

  // Moves the keyboard focus one step along the window's tab order (THost, OSvr, CBind,
  // CClose, LB, TInput, Command1, Command2); Tab and Shift+Tab come here.
  bool FocusNext(bool backward);
  // The control of the tab order that holds the focus, or "" when none does.
  std::string FocusedName() const;

 private:
  void Build();
  Gtk::Button& AddButton(std::string_view name, std::string_view caption);
  bool OnCloseRequest();

  platform::EventGate& gate_;
  platform::gtk::GioDatagramSocket Winsock_;
  Gtk::Grid grid_;
  Gtk::Label Label1_, Label2_, Label3_, Label4_, SB_;
  Gtk::Entry THost_, TInput_;
  Gtk::CheckButton OSvr_, osvr_group_;
  Gtk::Picture Image1_;
  Gtk::ScrolledWindow LB_scroll_;
  Gtk::ListBox LB_;
  std::map<std::string, std::unique_ptr<Gtk::Button>, std::less<>> buttons_;
  std::vector<std::pair<std::string, Gtk::Widget*>> tab_order_;

  std::unique_ptr<platform::gtk::EntryTextBox> THost_control_, TInput_control_;
  std::unique_ptr<platform::gtk::OptionControl> OSvr_control_;
  std::unique_ptr<platform::gtk::ButtonControl> CBind_control_;
  std::unique_ptr<platform::gtk::ListControl> LB_control_;
  std::unique_ptr<platform::gtk::StatusControl> SB_control_;
  std::unique_ptr<FormChat> form_;
};

}  // namespace nobaru::chat
