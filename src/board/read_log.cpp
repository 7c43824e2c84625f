/*
 * Turns a room's read-log lines into 100 fixed slots and back, records visits in them, and loads
 * and saves the file through the text-file helpers. ReadLogFromLines also picks the replacement
 * slot that RecordVisit overwrites when no slot holds the thread and none is free. That choice is
 * made when the log is built, and RecordVisit never changes it. Fields are cut by character, not
 * by byte, and are written back as they stand.
 */
#include "board/read_log.h"

#include <filesystem>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/text_file.h"

namespace nobaru::board {

namespace {

// Thread numbers from here on never take part in the choice of the slot to replace.
constexpr long kReplacementCeiling = 30000;

// The field's value when it is all decimal digits; -1 otherwise.
long NumberValue(std::string_view field) {
  if (field.empty()) return -1;
  long value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

ReadLog ReadLogFromLines(const std::vector<std::string>& lines) {
  ReadLog log;
  // Starts at 30000, so only thread numbers below it compete; the strict "<" keeps the first of
  // equal numbers, and a free slot's "100000" never competes.
  long smallest = kReplacementCeiling;
  for (std::size_t i = 0; i < kReadLogSlots; ++i) {
    ReadLogSlot& slot = log.slots[i];
    if (i < lines.size()) {
      // Characters 1-6 and 8-10; the seventh, normally ",", is not checked. "012345,7" gives
      // "012345" and "7".
      slot.thread = CharSubstr(lines[i], 0, 6);
      slot.count = CharSubstr(lines[i], 7, 3);
    } else {
      slot.thread = kFreeSlotThread;
      slot.count = kFreeSlotCount;
    }
    const long number = NumberValue(slot.thread);
    if (number < 0) {
      // Whichever slot was set last wins. Threads 500, "ab", 600 give slot 1, because 600 is not
      // below 500.
      log.replacement = i;  // a field that is no number can always be given away
    } else if (number < smallest) {
      smallest = number;
      log.replacement = i;
    }
  }
  return log;
}

std::vector<std::string> ReadLogLines(const ReadLog& log) {
  std::vector<std::string> lines;
  lines.reserve(kReadLogSlots);
  for (const ReadLogSlot& slot : log.slots) lines.push_back(slot.thread + "," + slot.count);
  return lines;
}

ReadLogVisit RecordVisit(ReadLog& log, const std::string& thread, const std::string& count) {
  for (std::size_t i = 0; i < kReadLogSlots; ++i) {
    ReadLogSlot& slot = log.slots[i];
    // Threads match by exact text, so "012345" and "12345" are different threads.
    if (slot.thread == thread) {
      ReadLogVisit visit{i, true, slot.count};
      slot.count = count;
      return visit;
    }
    if (slot.thread == kFreeSlotThread) {
      slot = {thread, count};
      return {i, false, {}};
    }
  }
  // Reached only when every slot holds another thread.
  log.slots[log.replacement] = {thread, count};
  return {log.replacement, false, {}};
}

ReadLog LoadReadLog(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Checked before ec, because a missing path also sets ec.
  if (status.type() == std::filesystem::file_type::not_found) return ReadLogFromLines({});
  if (ec) throw Failure("cannot look at " + path + ": " + ec.message());
  if (status.type() != std::filesystem::file_type::regular) throw Failure(path + " is no file");
  return ReadLogFromLines(ReadTextLines(path));
}

void SaveReadLog(const std::string& path, const ReadLog& log) {
  // Lines are written with Unmappable::Question for characters the file's encoding cannot hold.
  WriteTextLines(path, ReadLogLines(log), Unmappable::Question);
}

}  // namespace nobaru::board
