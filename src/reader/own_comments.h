#pragma once

// The numbers of the comments the reader posted, per thread, kept in "own_comments.txt"
// in the program folder: CP932, CR LF, one thread a line, "room,thread,n,n,…".

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nobaru::reader {

inline constexpr const char* kOwnCommentsFileName = "own_comments.txt";
// Threads remembered; the one longest untouched goes first.
inline constexpr std::size_t kOwnCommentsThreads = 500;

struct OwnThread {
  std::string room;          // the room's key, "pelo"
  std::string thread;        // the six-digit thread number
  std::vector<int> numbers;  // ascending, each once
  bool operator==(const OwnThread&) const = default;
};

// Lines that are not "room,thread,numbers" are dropped; so are numbers that are not.
std::vector<OwnThread> OwnThreadsFromLines(const std::vector<std::string>& lines);
std::vector<std::string> OwnThreadsLines(const std::vector<OwnThread>& threads);

// The reader's comments in one thread; none when the file is missing. Throws Failure
// when it is there but cannot be read.
std::vector<int> LoadOwnComments(const std::string& path, std::string_view room,
                                 std::string_view thread);

// The numbers kept for one thread in a file of such lines; none when the file is missing.
// Throws Failure when it is there but cannot be read.
std::vector<int> LoadThreadNumbers(const std::string& path, std::string_view room,
                                   std::string_view thread);

// Lets `change` edit one thread's numbers (kept ascending, each once, all above 0); the
// thread moves to the end of the file, or leaves it when no number is left, and only the
// last `keep` threads stay. Throws Failure, and leaves the file as it was, when it cannot
// be read or written, or `room` or `thread` could not stand in such a line.
void ChangeThreadNumbers(const std::string& path, std::string_view room, std::string_view thread,
                         const std::function<void(std::vector<int>&)>& change, std::size_t keep);

// Records comment `number` as the reader's; the thread moves to the end of the file.
// Throws Failure, and leaves the file as it was, when it cannot be read or written.
void AddOwnComment(const std::string& path, std::string_view room, std::string_view thread,
                   int number);

}  // namespace nobaru::reader
