#include "platform/gtk/gio_desktop_notice.h"

#include <giomm/application.h>
#include <giomm/notification.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include <iostream>

namespace nobaru::platform::gtk {

bool GioDesktopNotice::WindowActive() const { return window_.is_active(); }

Glib::RefPtr<Gio::Application> GioDesktopNotice::Target(const std::string& text) {
  // A window away from the screen is no longer on its application's list.
  const Glib::RefPtr<Gio::Application> app =
      app_ ? app_ : Glib::RefPtr<Gio::Application>(window_.get_application());
  // Without the program's application (a window made alone) or a session bus there is no
  // one to hand the notice to; the window says it all the same.
  if (!app || !app->is_registered() || !app->get_dbus_connection()) {
    if (!told_unsent_)
      std::cerr << "nobaru: no desktop notice without a session bus: " << text << '\n';
    told_unsent_ = true;
    return {};
  }
  return app;
}

void GioDesktopNotice::NotifyThread(const std::string& room, const std::string& number, int at,
                                    const std::string& text) {
  const Glib::RefPtr<Gio::Application> app = Target(text);
  if (!app) return;
  const auto notice = Gio::Notification::create(text);
  notice->set_default_action_variant(
      std::string("app.") + kOpenThreadAction,
      Glib::Variant<Glib::ustring>::create(room + "/" + number + "/" + std::to_string(at)));
  app->send_notification("thread-" + room + "-" + number, notice);
  ++sent_;
}

void GioDesktopNotice::NotifyRoom(std::size_t room_row, const std::string& text) {
  const Glib::RefPtr<Gio::Application> app = Target(text);
  if (!app) return;
  const auto notice = Gio::Notification::create(text);
  notice->set_default_action_variant(std::string("app.") + kShowRoomAction,
                                     Glib::Variant<gint32>::create(static_cast<gint32>(room_row)));
  app->send_notification("room-" + std::to_string(room_row), notice);
  ++sent_;
}

}  // namespace nobaru::platform::gtk
