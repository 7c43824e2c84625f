#pragma once

#include <compare>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"

namespace nobaru::local_board {

struct Comment {
  int number = 0;  // 1-based within its thread
  DateTime posted;
  std::string name, mail, url, msg;  // UTF-8, as posted (msg keeps its line breaks as LF)
};

struct Thread {
  int number = 0;  // board-wide, shown with six digits
  std::string title;
  std::vector<Comment> comments;
};

struct RoomData {
  std::string key;
  std::vector<Thread> threads;
};

struct Day {
  int year = 0, month = 0, day = 0;
  auto operator<=>(const Day&) const = default;
};

inline Day DayOf(const DateTime& dt) { return {dt.year, dt.month, dt.day}; }

// What a poster sends; every text is UTF-8.
struct PostInput {
  std::string room, num, title, name, mail, url, msg;
};

enum class PostError {
  None,
  MissingName,
  MissingMessage,
  MissingTitle,
  UnknownRoom,
  UnknownThread,
  StoreFailed,
};

// A Japanese sentence that tells the poster what went wrong.
std::string PostErrorText(PostError error);

struct PostResult {
  PostError error = PostError::None;
  std::string room;
  int thread = 0;
  int comment = 0;  // the new comment's number, also the thread's count now
};

// Six-digit thread number text, "012345".
std::string ThreadNumberText(int number);

// "2024/05/01 12:34:56"
std::string StampText(const DateTime& dt);

// Whole-field decimal number of at most max_digits digits; -1 when the text is not one.
long ParseDecimal(std::string_view text, std::size_t max_digits = 9);

class BoardStore {
 public:
  // With an empty `data_dir` the board lives in memory, seeded from `now`. Otherwise it is
  // loaded from the folder, or seeded and written there when the folder holds no board yet.
  // Throws Failure when the folder's files cannot be read or do not parse.
  BoardStore(std::string data_dir, std::time_t now);

  const std::vector<RoomData>& Rooms() const { return rooms_; }
  const RoomData* FindRoom(std::string_view key) const;
  const Thread* FindThread(std::string_view room, int number) const;
  // The room that holds thread `number`, when any does.
  const RoomData* RoomOfThread(int number) const;

  PostResult AddComment(const PostInput& input, const DateTime& when);
  PostResult AddThread(const PostInput& input, const DateTime& when);

  // The file that keeps a room, in the data folder.
  std::string RoomFile(std::string_view key) const;

 private:
  void SaveRoom(const RoomData& room) const;
  RoomData* MutableRoom(std::string_view key);

  std::string data_dir_;
  std::vector<RoomData> rooms_;
  int next_thread_ = 12001;
};

}  // namespace nobaru::local_board
