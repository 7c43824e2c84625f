#pragma once

// The per-room read log: 100 slots of (thread number, comment count), one line each,
// "NNNNNN,C" in CP932 with CR LF. It is the client's only memory of which threads the
// user has read and up to which comment.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nobaru::board {

inline constexpr std::size_t kReadLogSlots = 100;
// The thread field of a free slot; too large to ever be chosen for replacement.
inline constexpr std::string_view kFreeSlotThread = "100000";
inline constexpr std::string_view kFreeSlotCount = "0";

struct ReadLogSlot {
  std::string thread;  // the first six characters of the line
  std::string count;   // at most three characters from the eighth on
  bool operator==(const ReadLogSlot&) const = default;
};

struct ReadLog {
  std::array<ReadLogSlot, kReadLogSlots> slots;
  // The slot that a new thread takes when the log is full: the first slot with the
  // smallest thread number below 30000, else the last slot whose thread field is not a
  // number, else slot 0.
  std::size_t replacement = 0;
};

// The log from its lines (UTF-8). Missing lines are free slots; lines past the 100th
// are not read.
ReadLog ReadLogFromLines(const std::vector<std::string>& lines);

// The 100 lines to write: thread field, ",", count field, as they stand.
std::vector<std::string> ReadLogLines(const ReadLog& log);

struct ReadLogVisit {
  std::size_t slot = 0;
  bool read_before = false;
  std::string previous_count;  // the count recorded at the previous visit, when read before
};

// Records that `thread` was seen with `count` comments in the first slot, front to back,
// that holds the thread or is free (so a free slot ahead of the thread's own takes the
// visit), else in the replacement slot. Exactly one slot changes.
ReadLogVisit RecordVisit(ReadLog& log, const std::string& thread, const std::string& count);

// Reads the log file. A missing file reads as a log of free slots (writing it back then
// creates it). Throws Failure when the file is there but cannot be read.
ReadLog LoadReadLog(const std::string& path);

// Writes all 100 lines, replacing the file atomically; throws Failure (and leaves the
// old file as it was) when it cannot.
void SaveReadLog(const std::string& path, const ReadLog& log);

}  // namespace nobaru::board
