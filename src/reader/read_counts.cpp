/*
 * Reconciles the read log's shortened counts with full counts kept per room and thread.
 * LoggedCount shortens a count the way the log does, and ReadUpTo trusts a remembered count only
 * while it still shortens to the log's figure. Recording replaces the thread's stored numbers with
 * one.
 */
#include "reader/read_counts.h"

#include <vector>

#include "reader/own_comments.h"

namespace nobaru::reader {

// Divides by ten until two digits remain: 1234 gives 123, then 12.
int LoggedCount(int full) {
  while (full > 99) full /= 10;
  return full;
}

int ReadUpTo(std::optional<int> remembered, int logged) {
  if (remembered && LoggedCount(*remembered) == logged) return *remembered;
  return logged;
}

VisitPlace PlaceAfterVisit(bool whole_thread, std::optional<int> read_before, int page_count) {
  if (whole_thread || !read_before || page_count >= *read_before) return {page_count, true};
  return {*read_before, false};
}

std::optional<int> LoadReadCount(const std::string& path, std::string_view room,
                                 std::string_view thread) {
  const std::vector<int> numbers = LoadThreadNumbers(path, room, thread);
  if (numbers.empty()) return std::nullopt;
  return numbers.back();
}

void RecordReadCount(const std::string& path, std::string_view room, std::string_view thread,
                     int count) {
  ChangeThreadNumbers(
      path, room, thread, [count](std::vector<int>& numbers) { numbers.assign(1, count); },
      kReadCountsThreads);
}

}  // namespace nobaru::reader
