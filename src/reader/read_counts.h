#pragma once

// How far the reader had read each thread, in full. A read log's count field holds only
// the first two digits of a count past 99 (it is cut from the page's address), so the full
// count seen at each visit is kept beside it in "read_counts.txt", in the lines of
// own_comments.txt: "room,thread,count".

#include <cstddef>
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

// Where a visit leaves the reader's place in a thread.
struct VisitPlace {
  int read_up_to = 0;      // the full count the thread counts as read up to now
  bool from_page = false;  // the page's count: the read log and read_counts.txt take it
};

// A page that is the whole thread, or a thread not read before, places the reader at the
// page's count, as the read log always had it. Any other page (one comment's own page, the
// thread by its number alone) never lowers the place read before (`read_before`, in full).
VisitPlace PlaceAfterVisit(bool whole_thread, std::optional<int> read_before, int page_count);

// The full count remembered for a thread; none when the file or the thread is missing.
// Throws Failure when the file is there but cannot be read.
std::optional<int> LoadReadCount(const std::string& path, std::string_view room,
                                 std::string_view thread);

// Remembers `count` as the thread's full count (0 forgets it). Throws Failure, and leaves
// the file as it was, when it cannot be read or written.
void RecordReadCount(const std::string& path, std::string_view room, std::string_view thread,
                     int count);

}  // namespace nobaru::reader
