#pragma once

// The update monitor's rules: which room a tick examines, the room's fingerprint, and
// the update log that keeps the fingerprints between ticks.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nobaru::monitor {

// Relative to the program folder.
inline constexpr std::string_view kUpdateLogName = "log/update.log";
inline constexpr std::size_t kUpdateLogLines = 8;

// Slot s holds the fingerprint of the room whose MonitorSlot is s; 3 and 4 belong to none.
using UpdateSlots = std::array<std::string, kUpdateLogLines>;

// The 20 characters from the first "●" (from the start when there is none), fewer where
// the page ends sooner, cut at the first CR or LF so the log keeps one line per slot.
std::string Fingerprint(std::string_view page);

// Text the way the CP932 log gives it back: a character CP932 cannot hold comes back as
// "?", so comparing the raw text with the stored one would see a change every time.
std::string AsLogged(std::string_view text);

// What one tick does for a value of update_counter.
struct TickPlan {
  int room_row = -1;  // the RoomTable row to examine; -1 for none
  std::int16_t next_counter = 0;
};
TickPlan PlanTick(std::int16_t update_counter);

// The eight slots of the log at `path`. A slot never stored is empty: a line the file
// does not have (no log yet, or a short one), or one holding the log's own path, which
// earlier releases wrote in place of a missing fingerprint.
UpdateSlots ReadUpdateLog(const std::string& path);

// Rewrites the whole log: eight CP932 lines ended by CR LF, replaced atomically.
// Throws Failure and leaves the old file intact when it cannot.
void WriteUpdateLog(const std::string& path, const UpdateSlots& slots);

}  // namespace nobaru::monitor
