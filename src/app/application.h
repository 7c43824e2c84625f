#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "chat/form_chat.h"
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
  // `chat_ports` other than the fixed pair only for tests, which bind free ports.
  Application(Endpoints endpoints, main_window::FolderChoice folder,
              chat::ChatPorts chat_ports = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs until the last window has closed; the exit status.
  int Run(int argc, char* argv[]);
  // Makes the main window without running the loop: for tests, which run it themselves.
  void Start();
  // The windows the toolkit keeps the program running for.
  std::vector<Gtk::Window*> Windows() const { return toolkit_->get_windows(); }
  main_window::FormMainView* MainWindow() const { return main_.get(); }
  Gtk::Window* ChatWindow() const { return chat_.get(); }
  Gtk::Window* SetteiWindow() const { return settei_.get(); }

  // Closes the main window as its close box does; also before it stands (a signal at start).
  void CloseMain();
  // Closes every window as its close box does (logging out, Ctrl+C).
  void CloseAll();

  // Shows formSettei / formChat modeless without an owner, or brings the open one forward.
  void ShowSettei();
  void ShowChat();

  // Ends every wait under way.
  void CancelAll() { services_.CancelAll(); }

 private:
  using WindowFactory = std::function<std::unique_ptr<Gtk::Window>()>;
  void ShowSingle(std::unique_ptr<Gtk::Window>& slot, const WindowFactory& make);
  void MakeMainWindow();
  // A click on a room's desktop notice.
  void ShowRoom(const Glib::VariantBase& target);
  // A reply's notice was clicked: its thread opens at the reply.
  void OpenThread(const Glib::VariantBase& target);

  Endpoints endpoints_;
  main_window::FolderChoice folder_;
  Glib::RefPtr<Gtk::Application> toolkit_;
  platform::gtk::DesktopServices services_;
  std::unique_ptr<main_window::FormMainView> main_;
  std::unique_ptr<Gtk::Window> settei_, chat_;
  WindowFactory make_settei_, make_chat_;
  chat::ChatPorts chat_ports_;
  bool close_requested_ = false;
  // Lets work queued at the program-wide gate see that this program has gone.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace nobaru::app
