#include "reader/read_counts.h"

#include <filesystem>
#include <vector>

#include "core/failure.h"
#include "core/text_file.h"
#include "reader/own_comments.h"

namespace nobaru::reader {

int LoggedCount(int full) {
  while (full > 99) full /= 10;
  return full;
}

int ReadUpTo(std::optional<int> remembered, int logged) {
  if (remembered && LoggedCount(*remembered) == logged) return *remembered;
  return logged;
}

std::optional<int> LoadReadCount(const std::string& path, std::string_view room,
                                 std::string_view thread) {
  const std::vector<int> numbers = LoadThreadNumbers(path, room, thread);
  if (numbers.empty()) return std::nullopt;
  return numbers.back();
}

std::map<std::string, int, std::less<>> LoadReadCounts(const std::string& path,
                                                       std::string_view room) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return {};
  if (ec || status.type() != std::filesystem::file_type::regular)
    throw UnreadableFile(path + " cannot be read");
  std::map<std::string, int, std::less<>> counts;
  for (const OwnThread& t : OwnThreadsFromLines(ReadTextLines(path)))
    if (t.room == room) counts[t.thread] = t.numbers.back();
  return counts;
}

void RecordReadCount(const std::string& path, std::string_view room, std::string_view thread,
                     int count) {
  ChangeThreadNumbers(
      path, room, thread, [count](std::vector<int>& numbers) { numbers.assign(1, count); },
      kReadCountsThreads);
}

}  // namespace nobaru::reader
