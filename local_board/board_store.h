#pragma once

#include <cstddef>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"

namespace nobaru::board {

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

struct Day {
  int year = 0, month = 0, day = 0;
  auto operator<=>(const Day&) const = default;
};

struct SearchQuery {
  std::vector<std::string> rooms;  // room keys, table order
  Day begin, end;                  // inclusive
  std::vector<std::string> keywords;
  bool any_keyword = false;  // OR instead of AND
};

struct SearchHit {
  const RoomData* room = nullptr;
  const Thread* thread = nullptr;
  const Comment* comment = nullptr;
};

// The search script's fields, raw bytes as decoded from the query (CP932 for text).
using FormFields = std::map<std::string, std::string>;

// Reads the search script's parameters. On failure returns false and puts a Japanese
// explanation into `problem`.
bool ParseSearchQuery(const FormFields& fields, const Day& today, SearchQuery& query,
                      std::string& problem);

// Six-digit thread number text, "012345".
std::string ThreadNumberText(int number);

// "2024/05/01 12:34:56"
std::string StampText(const DateTime& dt);

DateTime FromTime(std::time_t t);
std::time_t ToTime(const DateTime& dt);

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

  // Newest first.
  std::vector<SearchHit> Search(const SearchQuery& query) const;

  // The file that keeps a room, in the data folder.
  std::string RoomFile(std::string_view key) const;

 private:
  void Seed(std::time_t now);
  void SaveRoom(const RoomData& room) const;
  void LoadRoom(RoomData& room, const std::string& bytes) const;
  RoomData* MutableRoom(std::string_view key);

  std::string data_dir_;
  std::vector<RoomData> rooms_;
  int next_thread_ = 12001;
};

// Serialised form of a room, one record a line; exposed for the tests of the loader.
std::string SerializeRoom(const RoomData& room);

}  // namespace nobaru::board
