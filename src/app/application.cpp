#include "app/application.h"

#include "board/thread_key.h"
#include "chat/form_chat_view.h"
#include "core/settings_file.h"
#include "core/version.h"
#include "settings_dialog/form_settei_view.h"

namespace nobaru::app {

namespace {
// A process runs one program; only tests make several. GLib keeps the first one's object
// on the session bus for as long as the process lives, so later ones take ids of their own.
std::string ApplicationId() {
  static int made = 0;
  ++made;
  return made == 1 ? std::string(kAppId) : kAppId + std::string(".instance") + std::to_string(made);
}
}  // namespace

Application::Application(Endpoints endpoints, main_window::FolderChoice folder,
                         chat::ChatPorts chat_ports)
    : endpoints_(std::move(endpoints)),
      folder_(std::move(folder)),
      toolkit_(Gtk::Application::create(ApplicationId(), Gio::Application::Flags::NON_UNIQUE)),
      services_(platform::ProgramGate()),
      chat_ports_(chat_ports) {
  toolkit_->signal_activate().connect([this] { MakeMainWindow(); });
  auto show_room = Gio::SimpleAction::create(platform::gtk::GioDesktopNotice::kShowRoomAction,
                                             Glib::VARIANT_TYPE_INT32);
  show_room->signal_activate().connect([this](const Glib::VariantBase& t) { ShowRoom(t); });
  toolkit_->add_action(show_room);
  auto open_thread = Gio::SimpleAction::create(
      platform::gtk::GioDesktopNotice::kOpenThreadAction, Glib::VARIANT_TYPE_STRING);
  open_thread->signal_activate().connect([this](const Glib::VariantBase& t) { OpenThread(t); });
  toolkit_->add_action(open_thread);
  // The chat reads its name from the main window's folder; it outlives the main window.
  make_chat_ = [this]() -> std::unique_ptr<Gtk::Window> {
    return std::make_unique<chat::FormChatView>(main_ ? main_->form().Path_Name : std::string(),
                                                services_, chat_ports_);
  };
  make_settei_ = [this]() -> std::unique_ptr<Gtk::Window> {
    // The main window has found the program folder at its load, before any click.
    return std::make_unique<settings_dialog::FormSetteiView>(
        services_.gate, main_ ? main_->form().Path_Name : std::string(), [this] {
          return main_ ? main_->form().LastAccessShown()
                       : LastAccessText(FirstStartLastAccess(LocalNow()));
        });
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
  main_->desktop_notice().SetApplication(toolkit_);
  main_->present();
  if (close_requested_) main_->close();
}

void Application::ShowRoom(const Glib::VariantBase& target) {
  // The target can come from any peer on the session bus: only a row of the table counts.
  if (!target.is_of_type(Glib::VARIANT_TYPE_INT32)) return;
  const gint32 row = Glib::VariantBase::cast_dynamic<Glib::Variant<gint32>>(target).get();
  if (row < 0 || row >= static_cast<gint32>(kRoomCount)) return;
  if (!main_ || main_->Closing()) return;
  // A window away from the screen has left the toolkit's list; it is back on it now.
  if (!main_->get_application()) toolkit_->add_window(*main_);
  main_->present();
  // As the room's button and then リスト do: the notice was about what is new there.
  services_.gate.Post([this, row, life = std::weak_ptr<int>(life_)] {
    if (!life.expired() && main_ && !main_->Closing())
      main_->form().RoomButton_Click(static_cast<std::size_t>(row));
  });
  services_.gate.Post([this, life = std::weak_ptr<int>(life_)] {
    if (!life.expired() && main_ && !main_->Closing()) main_->form().cmdList_Click();
  });
}

void Application::OpenThread(const Glib::VariantBase& target) {
  // "room/number/comment", from any peer on the session bus: only a real thread counts.
  if (!target.is_of_type(Glib::VARIANT_TYPE_STRING)) return;
  const std::string text = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(target).get();
  const std::size_t first = text.find('/'), second = text.find('/', first + 1);
  if (first == std::string::npos || second == std::string::npos) return;
  const auto key = board::ThreadKey::Make(text.substr(0, first), text.substr(first + 1, second - first - 1));
  const std::string at_text = text.substr(second + 1);
  if (!key || at_text.empty() || at_text.size() > 6 ||
      at_text.find_first_not_of("0123456789") != std::string::npos)
    return;
  const int at = std::stoi(at_text);
  if (!main_ || main_->Closing()) return;
  if (!main_->get_application()) toolkit_->add_window(*main_);
  main_->present();
  services_.gate.Post([this, key = *key, at, life = std::weak_ptr<int>(life_)] {
    if (!life.expired() && main_ && !main_->Closing()) main_->form().OpenWatched(key, at);
  });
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
  // Closed a moment ago and only waiting to go: showing it again means a fresh one.
  if (slot && !slot->get_visible()) slot.reset();
  if (!slot) {
    if (!make) return;
    slot = make();
    toolkit_->add_window(*slot);
    Gtk::Window* window = slot.get();
    // Coming back from it to the main window re-reads the settings it may have saved.
    window->property_is_active().signal_changed().connect([this, window] {
      if (window->is_active() && main_) main_->NoteOwnWindowActivated();
    });
    window->signal_hide().connect([this, &slot, window] {
      if (main_ && main_->is_visible()) main_->OwnWindowClosed();
      // Not from inside its own signal: the window goes once the toolkit is done with it,
      // and not under a handler of its own that waits in a nested loop.
      // Both steps end quietly when the program has gone in between (tests end early).
      Glib::signal_idle().connect_once(sigc::track_object(
          [this, &slot, window] {
            services_.gate.Post([&slot, window, life = std::weak_ptr<int>(life_)] {
              if (!life.expired() && slot.get() == window) slot.reset();
            });
          },
          *window));
    });
  }
  slot->present();
}

}  // namespace nobaru::app
