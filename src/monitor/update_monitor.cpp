/*
 * Implements the monitor's rules: a room's fingerprint from its search page, text passed through
 * CP932 as the log would hold it, the tick cycle over MonitorSlots, and reading and writing the
 * eight-line log. Reading tolerates a missing or short file; writing leaves failures to the
 * caller.
 */
#include "monitor/update_monitor.h"

#include <vector>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/room_table.h"
#include "core/text_file.h"

namespace nobaru::monitor {

namespace {
constexpr std::string_view kMatchMark = "●";
// Counted in characters, not bytes.
constexpr std::size_t kFingerprintChars = 20;
// The counter value after which the cycle wraps back to 0.
constexpr std::int16_t kLastIdleSlot = 8;
}  // namespace

std::string Fingerprint(std::string_view page) {
  // UTF-8 never puts a character's bytes inside another's, so a byte search finds the
  // first "●" exactly.
  const std::size_t mark = page.find(kMatchMark);
  // With no mark the fingerprint is taken from the start of the page.
  std::string print =
      CharSubstr(page.substr(mark == std::string_view::npos ? 0 : mark), 0, kFingerprintChars);
  const std::size_t line_end = print.find_first_of("\r\n");
  if (line_end != std::string::npos) print.resize(line_end);
  return print;
}

std::string AsLogged(std::string_view text) { return Cp932ToUtf8(Utf8ToCp932(text)); }

TickPlan PlanTick(std::int16_t update_counter) {
  TickPlan plan;
  // The last matching row wins; a counter no room holds leaves room_row -1, an idle tick.
  for (std::size_t row = 0; row < kRoomCount; ++row)
    if (RoomTable[row].MonitorSlot == update_counter) plan.room_row = static_cast<int>(row);
  // After the last idle tick the increment brings the cycle back to pelo.
  const std::int16_t counter = update_counter == kLastIdleSlot ? -1 : update_counter;
  plan.next_counter = static_cast<std::int16_t>(counter + 1);
  return plan;
}

UpdateSlots ReadUpdateLog(const std::string& path) {
  std::vector<std::string> lines;
  // A read failure is swallowed: the slots stay empty, as with no log.
  TryStep([&] { lines = ReadTextLines(path); });
  UpdateSlots slots;
  for (std::size_t i = 0; i < kUpdateLogLines && i < lines.size(); ++i)
    if (lines[i] != path) slots[i] = lines[i];
  return slots;
}

void WriteUpdateLog(const std::string& path, const UpdateSlots& slots) {
  // The slots are written as lines in slot order.
  WriteTextLines(path, std::vector<std::string>(slots.begin(), slots.end()));
}

}  // namespace nobaru::monitor
