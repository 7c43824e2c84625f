/*
 * Decides where a thread page opens and which comments count as new, from the read state.
 * OpenPosition calls NewComments so that both agree on what is unread.
 */
#include "reader/thread_decisions.h"

#include <algorithm>
#include <set>

namespace nobaru::reader {

const char* OpenModeName(OpenMode mode) {
  switch (mode) {
    case OpenMode::FirstUnread: return "first-unread";
    case OpenMode::LastRead: return "last-read";
    case OpenMode::Own: return "own";
    case OpenMode::Top: break;
  }
  return "top";
}

OpenAt OpenPosition(const ReadState& read, const std::vector<int>& numbers,
                    const std::vector<int>& own_numbers) {
  if (numbers.empty()) return {OpenMode::Top, 0};
  const auto [lowest, highest] = std::minmax_element(numbers.begin(), numbers.end());
  // A thread never read opens at the lowest number shown, which need not be the first one listed.
  if (!read.read_before) return {OpenMode::Top, *lowest};
  const std::vector<int> fresh = NewComments(read, numbers, own_numbers);
  if (!fresh.empty()) return {OpenMode::FirstUnread, fresh.front()};
  // The last comment read that the page still shows, else the page's last one.
  int last = 0;
  for (int n : numbers)
    if (n <= read.read_count) last = std::max(last, n);
  // Here every shown comment is above the read count but all are the reader's own, so with read
  // count 50 and a page of 60..80, it opens at 60.
  if (last == 0) last = read.read_count > *highest ? *highest : *lowest;
  return {OpenMode::LastRead, last};
}

std::vector<int> NewComments(const ReadState& read, const std::vector<int>& numbers,
                             const std::vector<int>& own_numbers) {
  if (!read.read_before) return {};
  const std::set<int> own(own_numbers.begin(), own_numbers.end());
  std::vector<int> fresh;
  for (int n : numbers)
    if (n > read.read_count && !own.contains(n)) fresh.push_back(n);
  // Sorted so that the front is the earliest unread comment, which OpenPosition opens at.
  std::sort(fresh.begin(), fresh.end());
  return fresh;
}

}  // namespace nobaru::reader
