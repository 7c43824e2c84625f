#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "platform/desktop_notice.h"

#include <glibmm/refptr.h>

namespace Gio {
class Application;
}
namespace Gtk {
class Window;
}

namespace nobaru::platform::gtk {

// Desktop notices through the application's GNotification: the desktop shows them its own
// way, and its notification settings for the program's app id turn them off.
class GioDesktopNotice : public DesktopNotice {
 public:
  // The application action a notice's click runs, with the room row (int32) as its target.
  static constexpr const char* kShowRoomAction = "show-room";
  // The action a reply's notice runs, with "room/number/comment" as its target.
  static constexpr const char* kOpenThreadAction = "open-thread";

  // `window` is the main window; the notices go through the application it belongs to.
  explicit GioDesktopNotice(Gtk::Window& window) : window_(window) {}

  // The application the notices go through; without one, the window's.
  void SetApplication(Glib::RefPtr<Gio::Application> app) { app_ = std::move(app); }

  bool WindowActive() const override;
  void NotifyRoom(std::size_t room_row, const std::string& text) override;
  void NotifyThread(const std::string& room, const std::string& number, int at,
                    const std::string& text) override;

  // How many notices were handed to the desktop.
  int Sent() const { return sent_; }

 private:
  Gtk::Window& window_;
  Glib::RefPtr<Gio::Application> app_;
  // The application to hand a notice to; none (said once) without a session bus.
  Glib::RefPtr<Gio::Application> Target(const std::string& text);
  int sent_ = 0;
  bool told_unsent_ = false;
};

}  // namespace nobaru::platform::gtk
