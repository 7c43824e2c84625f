#include "app/start_message.h"

#include <gtkmm.h>
#include <gtkmm/init.h>

#include "core/version.h"
#include "platform/gtk/gtk_controls.h"

namespace nobaru::app {

namespace {

class StartMessageWindow : public Gtk::Window {
 public:
  explicit StartMessageWindow(const std::string& text) : box_(Gtk::Orientation::VERTICAL, 12) {
    set_title("のばる");
    set_resizable(false);
    set_hide_on_close(true);  // the caller owns the window and waits for it to hide
    label_.set_text(text);
    label_.set_wrap(true);
    label_.set_max_width_chars(48);
    label_.set_selectable(true);
    ok_.set_label("OK");
    ok_.set_halign(Gtk::Align::END);
    ok_.signal_clicked().connect([this] { close(); });
    platform::gtk::SetAccessibleName(ok_, "閉じる");
    box_.set_margin(18);
    box_.append(label_);
    box_.append(ok_);
    set_child(box_);
    set_default_widget(ok_);
    ok_.grab_focus();
  }

 private:
  Gtk::Box box_;
  Gtk::Label label_;
  Gtk::Button ok_;
};

}  // namespace

void ShowStartMessage(const std::string& text) {
  // A plain window and loop: the message must show also where the session bus is missing.
  if (!g_get_prgname()) g_set_prgname("nobaru");
  if (!gtk_init_check()) return;
  Gtk::init_gtkmm_internals();
  Gtk::Window::set_default_icon_name(kAppId);
  auto loop = Glib::MainLoop::create();
  StartMessageWindow window(text);
  window.signal_hide().connect([&loop] { loop->quit(); });
  window.present();
  loop->run();
}

}  // namespace nobaru::app
