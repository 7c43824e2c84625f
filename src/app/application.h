#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "core/room_table.h"
#include "main_window/form_main_view.h"
#include "main_window/program_folder.h"
#include "platform/gtk/desktop_services.h"

namespace nobaru::app {

// The program: its three windows and what they share. The main window is made at start;
// the settings dialog and the chat window are made when first shown, one of each, and go
// when closed. The program ends when its last window has closed.
class Application {
 public:
  Application(Endpoints endpoints, main_window::FolderChoice folder);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs until the last window has closed; the exit status.
  int Run(int argc, char* argv[]);

  // Closes the main window as its close box does; also before it stands (a signal at start).
  void CloseMain();
  // Ends the program as logging out does: every window closes as its close box does, so
  // an open dialog cannot keep the program alive.
  void CloseAll();

  // Shows formSettei / formChat modeless without an owner, or brings the open one forward.
  void ShowSettei();
  void ShowChat();

  // Ends every wait under way.
  void CancelAll() { services_.CancelAll(); }

  // The windows while they stand, else null; tests drive them here.
  main_window::FormMainView* main_view() { return main_.get(); }
  Gtk::Window* settei_window() { return settei_.get(); }

 private:
  using WindowFactory = std::function<std::unique_ptr<Gtk::Window>()>;
  void ShowSingle(std::unique_ptr<Gtk::Window>& slot, const WindowFactory& make);
  void MakeMainWindow();

  Endpoints endpoints_;
  main_window::FolderChoice folder_;
  Glib::RefPtr<Gtk::Application> toolkit_;
  platform::gtk::DesktopServices services_;
  std::unique_ptr<main_window::FormMainView> main_;
  std::unique_ptr<Gtk::Window> settei_, chat_;
  WindowFactory make_settei_, make_chat_;
  bool close_requested_ = false;
};

}  // namespace nobaru::app
