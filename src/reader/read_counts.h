#pragma once

// How far the reader had read each thread, in full. A read log's count field holds only
// the first two digits of a count past 99 (it is cut from the page's address), so the full
// count seen at each visit is kept beside it in "read_counts.txt", in the lines of
// own_comments.txt: "room,thread,count".

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nobaru::reader {

inline constexpr const char* kReadCountsFileName = "read_counts.txt";
// As many threads as the six rooms' read logs hold.
inline constexpr std::size_t kReadCountsThreads = 600;

// What a read log keeps of a full count: the count itself up to 99, the first two of its
// digits from 100 on.
int LoggedCount(int full);

// The count to read on from: the full count remembered for the thread when the read log's
// figure is what that count leaves in it (both written at the last visit), else the log's.
int ReadUpTo(std::optional<int> remembered, int logged);

// The full count remembered for a thread; none when the file or the thread is missing.
// Throws Failure when the file is there but cannot be read.
std::optional<int> LoadReadCount(const std::string& path, std::string_view room,
                                 std::string_view thread);

// The full counts remembered for the threads of one room, by thread number; none when
// the file is missing. Throws Failure when it is there but cannot be read.
std::map<std::string, int, std::less<>> LoadReadCounts(const std::string& path,
                                                       std::string_view room);

// Remembers `count` as the thread's full count (0 forgets it). Throws Failure, and leaves
// the file as it was, when it cannot be read or written.
void RecordReadCount(const std::string& path, std::string_view room, std::string_view thread,
                     int count);

}  // namespace nobaru::reader
