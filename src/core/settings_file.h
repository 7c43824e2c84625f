#pragma once

#include <array>
#include <string>
#include <variant>

#include "core/date_time.h"
#include "core/room_table.h"

namespace nobaru {

// `last_access` holds either the text as read or typed, or the date-time set at closing.
using LastAccess = std::variant<std::string, DateTime>;

// The text a LastAccess is written and shown as.
std::string LastAccessText(const LastAccess& value);

// The last access of a user who has none yet: a week back, so that the first list shows
// the recent threads (with no date the board's search answers with an error).
DateTime FirstStartLastAccess(const DateTime& now);

// What last_access holds after a read of the file gave `read` while `held` was held: a
// blank line 5 has no date for the search, so the held value stays, or the first-start
// date when that is blank too.
LastAccess UsableLastAccess(const LastAccess& read, const LastAccess& held, const DateTime& now);

// The eleven values of "nobaru.ini", in line order.
struct SettingsValues {
  std::string handle;
  std::string pass;
  std::string mail;
  std::string homepage;
  LastAccess last_access;
  std::array<std::string, kRoomCount> flags;  // ValuePelo .. ValueRimaso, text as read
};

inline constexpr const char* kSettingsFileName = "nobaru.ini";

// The identity shown and written where the file holds none yet.
inline constexpr const char* kDefaultHandle = "変更してください";
inline constexpr const char* kDefaultPass = "要設定";
inline constexpr const char* kDefaultMail = "メールアドレス";
inline constexpr const char* kDefaultHomepage = "任意です";

// Reads the file into `values` line by line. Throws Failure when the file is missing
// or ends before its eleventh line; the values read before that keep their new text.
// Lines after the eleventh are ignored.
void ReadSettingsFile(const std::string& path, SettingsValues& values);

// Writes the eleven lines (CP932, CR LF) atomically with mode 0600: the file holds the
// deletion password.
void WriteSettingsFile(const std::string& path, const SettingsValues& values);

}  // namespace nobaru
