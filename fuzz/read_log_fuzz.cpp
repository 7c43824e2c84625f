// The read log from any file: its slots, a visit, and the file written back.
#include <set>
#include <string>

#include "board/read_log.h"
#include "core/cp932.h"
#include "core/failure.h"
#include "core/text_file.h"
#include "fuzz_support.h"

using namespace nobaru;
using namespace nobaru::board;
using nobaru::fuzz::Check;

namespace {
bool Same(const ReadLog& a, const ReadLog& b) {
  return a.slots == b.slots && a.replacement == b.replacement;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first line is the visit ("thread,count"), the rest the log file.
  const auto parts = fuzz::Parts(fuzz::Input(data, size), '\n', 2);
  const auto visit = fuzz::Parts(fuzz::AsText(parts[0]), ',', 2);
  const std::string path = fuzz::ScratchFile("kunedo.log", parts[1]);

  ReadLog log = LoadReadLog(path);
  Check(Same(log, ReadLogFromLines(ReadTextLines(path))), "the file reads as its lines");
  Check(log.replacement < kReadLogSlots, "the replacement slot is a slot");
  for (const ReadLogSlot& slot : log.slots) {
    Check(CharCount(slot.thread) <= 6, "a thread field has at most six characters", slot.thread);
    Check(CharCount(slot.count) <= 3, "a count field has at most three characters", slot.count);
  }

  // A visit changes exactly one slot, and the thread is then found there.
  const ReadLog before = log;
  const ReadLogVisit v = RecordVisit(log, visit[0], visit[1]);
  Check(v.slot < kReadLogSlots, "the visit lands in a slot");
  std::size_t changed = 0;
  for (std::size_t i = 0; i < kReadLogSlots; ++i) changed += !(log.slots[i] == before.slots[i]);
  Check(changed <= 1, "a visit changes one slot at most");
  Check(log.slots[v.slot] == (ReadLogSlot{visit[0], visit[1]}), "the visit is recorded");
  // One pass from the front: the first slot holding the thread or free takes the visit.
  std::size_t first = 0;
  while (first < kReadLogSlots && before.slots[first].thread != visit[0] &&
         before.slots[first].thread != kFreeSlotThread)
    ++first;
  if (first < kReadLogSlots) {
    Check(v.slot == first, "the first slot holding the thread or free is taken");
    Check(v.read_before == (before.slots[first].thread == visit[0]), "read before when found");
  } else {
    Check(v.slot == before.replacement && !v.read_before, "a full log replaces its chosen slot");
  }
  if (v.read_before)
    Check(v.previous_count == before.slots[v.slot].count, "the previous count is the slot's");

  // Saved and loaded, the log is what its lines say, as far as CP932 keeps them.
  SaveReadLog(path, log);
  std::vector<std::string> lines = ReadLogLines(log);
  Check(lines.size() == kReadLogSlots, "the log has 100 lines");
  for (std::string& line : lines) line = fuzz::ThroughFile(line);
  // A field holding a line end would make more lines than slots.
  bool one_line_each = true;
  for (const std::string& line : ReadLogLines(log))
    one_line_each &= line.find_first_of("\r\n") == std::string::npos;
  if (one_line_each)
    Check(Same(LoadReadLog(path), ReadLogFromLines(lines)), "the saved log loads as written");
  return 0;
}
