// The update monitor's fingerprint of a page and its log of them, from any bytes.
#include <string>

#include "core/cp932.h"
#include "core/room_table.h"
#include "core/text_file.h"
#include "core/utf8.h"
#include "fuzz_support.h"
#include "monitor/search_request.h"
#include "monitor/update_monitor.h"

using namespace nobaru;
using namespace nobaru::monitor;
using nobaru::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A page (up to the first NUL), then the log file.
  const auto parts = fuzz::Parts(fuzz::Input(data, size), '\0', 2);
  const std::string page = fuzz::AsText(parts[0]);

  const std::string print = Fingerprint(page);
  Check(CharCount(print) <= 20, "a fingerprint has at most 20 characters", print);
  Check(print.find_first_of("\r\n") == std::string::npos, "a fingerprint is one line", print);
  const std::size_t mark = page.find("●");
  Check(page.find(print, mark == std::string::npos ? 0 : mark) ==
            (mark == std::string::npos ? 0 : mark),
        "the fingerprint is the text from the first mark", print);
  Check(Fingerprint(parts[0]).size() <= parts[0].size(), "raw bytes give no more than they hold");
  const std::string logged = AsLogged(print);
  Check(AsLogged(logged) == logged, "what the log gives back it keeps");

  // The tick's search address takes its dates as typed: a short or odd text gives
  // shorter pieces, never a fault, and the address stays text.
  const std::string url =
      SearchRequest("http://127.0.0.1:8931/", SearchFragmentFor(page), page, print);
  Check(url.rfind("http://127.0.0.1:8931/program/search_exec.php3?", 0) == 0, "search address");
  Check(IsValidUtf8(url), "the search address is text", url);

  const std::string path = fuzz::ScratchFile("update.log", parts[1]);
  const UpdateSlots slots = ReadUpdateLog(path);
  const std::vector<std::string> lines = ReadTextLines(path);
  // A slot never stored is empty, whether its line is missing or holds the log's own path
  // (as earlier releases filled it): nothing to compare a first answer with.
  for (std::size_t i = 0; i < kUpdateLogLines; ++i) {
    const std::string expected = i < lines.size() && lines[i] != path ? lines[i] : "";
    Check(slots[i] == expected, "a slot reads as its line, a slot never stored as empty",
          slots[i]);
  }

  // A page seen again is no change: its fingerprint comes back from the log as stored.
  const int16_t counter = size ? static_cast<int16_t>(data[0] % 12) - 1 : 0;
  const TickPlan plan = PlanTick(counter);
  Check(plan.room_row >= -1 && plan.room_row < static_cast<int>(kRoomCount), "a room or none");
  UpdateSlots next = slots;
  if (plan.room_row >= 0) {
    const auto slot = static_cast<std::size_t>(RoomTable[plan.room_row].MonitorSlot);
    Check(slot < kUpdateLogLines, "a room's slot is a line of the log");
    next[slot] = logged;
  }
  WriteUpdateLog(path, next);
  const UpdateSlots again = ReadUpdateLog(path);
  for (std::size_t i = 0; i < kUpdateLogLines; ++i)
    Check(again[i] == AsLogged(next[i]), "the log reads back as written", next[i]);
  return 0;
}
