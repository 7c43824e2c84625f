/*
 * Reads and rewrites a text file of lines "room,thread,n,n,…", one per thread, each holding
 * positive numbers that are ascending and unique. Load treats a missing file as empty and throws
 * when the path exists but is not a regular file. OwnThreadsFromLines turns lines into OwnThread
 * entries and drops any line or number it cannot use; OwnThreadsLines turns them back.
 * ChangeThreadNumbers loads every entry, moves the edited thread to the end, trims the front down
 * to `keep` and rewrites the whole file, so line order runs from least to most recently changed.
 */
#include "reader/own_comments.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "core/failure.h"
#include "core/text_file.h"

namespace nobaru::reader {

namespace {

// Every comma splits, and empty fields are kept: "a,,b" gives "a", "", "b", and "" gives one empty
// field. When no comma is found, substr clamps the npos length to the rest of the line.
std::vector<std::string_view> SplitCommas(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t from = 0;;) {
    const std::size_t comma = line.find(',', from);
    fields.push_back(line.substr(from, comma - from));
    if (comma == std::string_view::npos) return fields;
    from = comma + 1;
  }
}

// Only ASCII letters, digits, '_' and '-' are allowed, so a key can never hold a comma and lines
// always split back the same way.
bool IsKey(std::string_view field) {
  return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// The whole field must be a positive decimal int: "12x", "-3", "0", "", "+5" and values that
// overflow all give 0, which callers treat as no number.
int Number(std::string_view field) {
  int n = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), n);
  if (ec != std::errc() || end != field.data() + field.size() || n <= 0) return 0;
  return n;
}

std::vector<OwnThread> Load(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return {};
  if (ec || status.type() != std::filesystem::file_type::regular)
    throw UnreadableFile(path + " cannot be read");
  return OwnThreadsFromLines(ReadTextLines(path));
}

}  // namespace

// Example: "pelo,123456,7,3,7,x" becomes numbers {3, 7}. A line with fewer than two fields, a bad
// key or no usable number is dropped.
std::vector<OwnThread> OwnThreadsFromLines(const std::vector<std::string>& lines) {
  std::vector<OwnThread> threads;
  for (const std::string& line : lines) {
    const std::vector<std::string_view> f = SplitCommas(line);
    if (f.size() < 2 || !IsKey(f[0]) || !IsKey(f[1])) continue;
    OwnThread t{std::string(f[0]), std::string(f[1]), {}};
    for (std::size_t i = 2; i < f.size(); ++i)
      if (const int n = Number(f[i])) t.numbers.push_back(n);
    std::sort(t.numbers.begin(), t.numbers.end());
    t.numbers.erase(std::unique(t.numbers.begin(), t.numbers.end()), t.numbers.end());
    if (t.numbers.empty()) continue;
    // A thread written twice keeps its later line.
    std::erase_if(threads,
                  [&](const OwnThread& o) { return o.room == t.room && o.thread == t.thread; });
    threads.push_back(std::move(t));
  }
  return threads;
}

// The numbers are written in their stored order, which the loader and ChangeThreadNumbers keep
// ascending.
std::vector<std::string> OwnThreadsLines(const std::vector<OwnThread>& threads) {
  std::vector<std::string> lines;
  for (const OwnThread& t : threads) {
    std::string line = t.room + "," + t.thread;
    for (int n : t.numbers) line += "," + std::to_string(n);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Loading removes duplicate threads, so the first match is the only one.
std::vector<int> LoadThreadNumbers(const std::string& path, std::string_view room,
                                   std::string_view thread) {
  for (const OwnThread& t : Load(path))
    if (t.room == room && t.thread == thread) return t.numbers;
  return {};
}

void ChangeThreadNumbers(const std::string& path, std::string_view room, std::string_view thread,
                         const std::function<void(std::vector<int>&)>& change, std::size_t keep) {
  if (!IsKey(room) || !IsKey(thread))
    throw Failure("not a thread: " + std::string(room) + "," + std::string(thread));
  std::vector<OwnThread> threads = Load(path);
  OwnThread mine{std::string(room), std::string(thread), {}};
  const auto it = std::find_if(threads.begin(), threads.end(), [&](const OwnThread& t) {
    return t.room == room && t.thread == thread;
  });
  const bool known = it != threads.end();
  if (known) {
    mine = std::move(*it);
    threads.erase(it);
  }
  // The callback may add anything, including zero, negative or repeated numbers; the next three
  // steps restore the ascending, unique, positive form.
  change(mine.numbers);
  std::erase_if(mine.numbers, [](int n) { return n <= 0; });
  std::sort(mine.numbers.begin(), mine.numbers.end());
  mine.numbers.erase(std::unique(mine.numbers.begin(), mine.numbers.end()), mine.numbers.end());
  // An unknown thread left empty returns before the file is written; a known thread left empty is
  // simply not put back, so it leaves the file.
  if (mine.numbers.empty() && !known) return;  // nothing kept, nothing to forget
  if (!mine.numbers.empty()) threads.push_back(std::move(mine));
  // The oldest entries sit at the front: with 501 entries and keep = 500, the first one is erased.
  // If keep is 0, every entry is erased.
  if (threads.size() > keep)
    threads.erase(threads.begin(), threads.end() - static_cast<std::ptrdiff_t>(keep));
  WriteTextLines(path, OwnThreadsLines(threads), Unmappable::Question);
}

std::vector<int> LoadOwnComments(const std::string& path, std::string_view room,
                                 std::string_view thread) {
  return LoadThreadNumbers(path, room, thread);
}

void AddOwnComment(const std::string& path, std::string_view room, std::string_view thread,
                   int number) {
  // A non-positive number is refused before the file is touched.
  if (number <= 0)
    throw Failure("not a comment of a thread: " + std::string(room) + "," + std::string(thread));
  ChangeThreadNumbers(
      path, room, thread, [number](std::vector<int>& numbers) { numbers.push_back(number); },
      kOwnCommentsThreads);
}

}  // namespace nobaru::reader
