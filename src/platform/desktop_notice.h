#pragma once

#include <cstddef>
#include <string>

namespace nobaru::platform {

// Notices on the desktop, for news the user may miss while working in another window.
class DesktopNotice {
 public:
  virtual ~DesktopNotice() = default;

  // Whether the main window is the active window: the user sees its lamps already.
  virtual bool WindowActive() const = 0;
  // Shows `text`; clicking it brings the main window forward with RoomTable row `room_row`
  // made current. A later notice for the same room replaces the earlier one.
  virtual void NotifyRoom(std::size_t room_row, const std::string& text) = 0;
  // Shows `text`; clicking it brings the main window forward and opens the thread (a room
  // key and a thread number) at comment `at`. A later notice for the thread replaces it.
  virtual void NotifyThread(const std::string& room, const std::string& number, int at,
                            const std::string& text) = 0;
};

}  // namespace nobaru::platform
