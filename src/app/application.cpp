#include "app/application.h"

#include "chat/form_chat_view.h"

namespace nobaru::app {

Application::Application(Endpoints endpoints, main_window::FolderChoice folder,
                         chat::ChatPorts chat_ports)
    : endpoints_(std::move(endpoints)),
      folder_(std::move(folder)),
      toolkit_(Gtk::Application::create("jp.nobaru.client", Gio::Application::Flags::NON_UNIQUE)),
      services_(platform::ProgramGate()),
      chat_ports_(chat_ports) {
  toolkit_->signal_activate().connect([this] { MakeMainWindow(); });
  // The chat reads its name from the main window's folder; it outlives the main window.
  make_chat_ = [this]() -> std::unique_ptr<Gtk::Window> {
    return std::make_unique<chat::FormChatView>(main_ ? main_->form().Path_Name : std::string(),
                                                services_, chat_ports_);
  };
}

Application::~Application() {
  CancelAll();
  settei_.reset();
  chat_.reset();
  main_.reset();
}

int Application::Run(int argc, char* argv[]) { return toolkit_->run(argc, argv); }

void Application::Start() {
  toolkit_->register_application();
  toolkit_->activate();
}

void Application::MakeMainWindow() {
  if (main_) return;
  main_ = std::make_unique<main_window::FormMainView>(
      endpoints_, folder_, services_, [this] { ShowSettei(); }, [this] { ShowChat(); });
  toolkit_->add_window(*main_);
  main_->present();
  if (close_requested_) main_->close();
}

void Application::CloseMain() {
  close_requested_ = true;
  if (main_) main_->close();
}

void Application::CloseAll() {
  CloseMain();
  // As their close boxes do: the program ends when the last one has gone.
  if (settei_) settei_->close();
  if (chat_) chat_->close();
}

void Application::ShowSettei() { ShowSingle(settei_, make_settei_); }
void Application::ShowChat() { ShowSingle(chat_, make_chat_); }

void Application::ShowSingle(std::unique_ptr<Gtk::Window>& slot, const WindowFactory& make) {
  if (!slot) {
    if (!make) return;
    slot = make();
    toolkit_->add_window(*slot);
    Gtk::Window* window = slot.get();
    // Coming back from it to the main window re-reads the settings it may have saved.
    window->property_is_active().signal_changed().connect([this, window] {
      if (window->is_active() && main_) main_->NoteOwnWindowActivated();
    });
    window->signal_hide().connect([this, &slot] {
      if (main_ && main_->is_visible()) main_->OwnWindowClosed();
      // Not from inside its own signal: the window goes once the toolkit is done with it,
      // and not under a handler of its own that waits in a nested loop.
      Glib::signal_idle().connect_once(
          [this, &slot] { services_.gate.Post([&slot] { slot.reset(); }); });
    });
  }
  slot->present();
}

}  // namespace nobaru::app
