/*
 * Keeps the board's rooms, threads and comments in memory, optionally mirrored to one file per
 * room in a data folder. The constructor builds one empty room per RoomTable entry, then either
 * seeds them or loads them from disk, and sets the next thread number above every loaded one.
 * AddComment and AddThread check their input in a fixed order, change memory first, then write the
 * whole room. When that write throws Failure, they undo the change, so memory and disk stay in
 * step. The free helpers turn numbers, stamps and errors into the text the pages show.
 */
#include "local_board/board_store.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/failure.h"
#include "core/room_table.h"
#include "core/text_file.h"
#include "local_board/board_seed.h"
#include "local_board/room_file.h"

namespace nobaru::local_board {
namespace {

// Empty text is blank, so a missing field and a field of only spaces get the same error.
bool IsBlank(std::string_view text) {
  // ASCII blanks and the full-width space (E3 80 80) count as nothing typed.
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (text.substr(i, 3) == "\xE3\x80\x80") {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

// Single-line fields must not carry line breaks into the page or the file.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

// Turns CRLF and lone CR into LF and drops trailing breaks: "a\r\nb\r\r" becomes "a\nb\n\n", then
// "a\nb".
std::string NormalizeBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

std::string PostErrorText(PostError error) {
  switch (error) {
    case PostError::None:
      return "";
    case PostError::MissingName:
      return "お名前が入力されていません。";
    case PostError::MissingMessage:
      return "本文が入力されていません。";
    case PostError::MissingTitle:
      return "スレッドのタイトルが入力されていません。";
    case PostError::UnknownRoom:
      return "指定された部屋はありません。";
    case PostError::UnknownThread:
      return "指定されたスレッドはこの部屋にありません。";
    case PostError::StoreFailed:
      return "書き込みを保存できませんでした。時間をおいてもう一度お試しください。";
  }
  // Reached only for a value outside the enumerators, since every named case returns.
  return "";
}

std::string ThreadNumberText(int number) {
  char buf[16];
  // Zero-pads to six digits, so 12001 gives "012001"; a number above 999999 comes out longer.
  std::snprintf(buf, sizeof buf, "%06d", number);
  return buf;
}

std::string StampText(const DateTime& dt) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", dt.year, dt.month, dt.day,
                dt.hour, dt.minute, dt.second);
  return buf;
}

// Whole field only: "0123" gives 123, while "12a", "" and any text longer than max_digits give -1.
// The default of nine digits keeps the value within long.
long ParseDecimal(std::string_view text, std::size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

BoardStore::BoardStore(std::string data_dir, std::time_t now) : data_dir_(std::move(data_dir)) {
  for (const Room& room : RoomTable) rooms_.push_back({std::string(room.RoomKey), {}});
  // With no data folder nothing is read or written, and SaveRoom does nothing either.
  if (data_dir_.empty()) {
    SeedBoard(now, rooms_, next_thread_);
    return;
  }
  EnsureDirectory(data_dir_);
  bool any = false;
  for (RoomData& room : rooms_) {
    const std::string path = RoomFile(room.key);
    // A room with no file keeps an empty thread list.
    if (!std::filesystem::exists(path)) continue;
    any = true;
    ParseRoom(ReadFileBytes(path), path, room);
  }
  // Seeding happens only when not one room file exists, so a folder with some files is never
  // topped up.
  if (!any) {
    SeedBoard(now, rooms_, next_thread_);
    for (const RoomData& room : rooms_) SaveRoom(room);
  }
  // Runs after loading or seeding, so a new thread never reuses a number already on the board,
  // whatever the counter started at.
  for (const RoomData& room : rooms_) {
    for (const Thread& thread : room.threads)
      next_thread_ = std::max(next_thread_, thread.number + 1);
  }
}

std::string BoardStore::RoomFile(std::string_view key) const {
  return data_dir_ + "/" + std::string(key) + ".dat";
}

const RoomData* BoardStore::FindRoom(std::string_view key) const {
  for (const RoomData& room : rooms_) {
    if (room.key == key) return &room;
  }
  return nullptr;
}

RoomData* BoardStore::MutableRoom(std::string_view key) {
  // The pointer comes from rooms_, which this non-const method may change, so dropping const is
  // sound here.
  return const_cast<RoomData*>(FindRoom(key));
}

const Thread* BoardStore::FindThread(std::string_view room, int number) const {
  const RoomData* data = FindRoom(room);
  if (!data) return nullptr;
  for (const Thread& thread : data->threads) {
    if (thread.number == number) return &thread;
  }
  return nullptr;
}

const RoomData* BoardStore::RoomOfThread(int number) const {
  for (const RoomData& room : rooms_) {
    if (FindThread(room.key, number)) return &room;
  }
  return nullptr;
}

PostResult BoardStore::AddComment(const PostInput& input, const DateTime& when) {
  PostResult result;
  RoomData* room = MutableRoom(input.room);
  // Six digits at most, so the later cast to int cannot overflow; a bad or missing num gives -1
  // and then UnknownThread.
  const long number = ParseDecimal(input.num, 6);
  // Only the first failing check is reported, in this order: room, thread, name, message.
  if (!room) {
    result.error = PostError::UnknownRoom;
  } else if (number < 0 || !FindThread(input.room, static_cast<int>(number))) {
    result.error = PostError::UnknownThread;
  } else if (IsBlank(input.name)) {
    result.error = PostError::MissingName;
  } else if (IsBlank(input.msg)) {
    result.error = PostError::MissingMessage;
  }
  if (result.error != PostError::None) return result;

  Thread& thread = *const_cast<Thread*>(FindThread(input.room, static_cast<int>(number)));
  // The number is the count plus one: a thread with 3 comments gets comment 4.
  Comment comment{static_cast<int>(thread.comments.size()) + 1,
                  when,
                  OneLine(input.name),
                  OneLine(input.mail),
                  OneLine(input.url),
                  NormalizeBreaks(input.msg)};
  thread.comments.push_back(comment);
  try {
    SaveRoom(*room);
  } catch (const Failure&) {
    thread.comments.pop_back();  // what is not on disk must not be shown as posted
    result.error = PostError::StoreFailed;
    return result;
  }
  result.room = room->key;
  result.thread = thread.number;
  result.comment = comment.number;
  return result;
}

PostResult BoardStore::AddThread(const PostInput& input, const DateTime& when) {
  PostResult result;
  RoomData* room = MutableRoom(input.room);
  if (!room) {
    result.error = PostError::UnknownRoom;
  } else if (IsBlank(input.title)) {
    result.error = PostError::MissingTitle;
  } else if (IsBlank(input.name)) {
    result.error = PostError::MissingName;
  } else if (IsBlank(input.msg)) {
    result.error = PostError::MissingMessage;
  }
  if (result.error != PostError::None) return result;

  // The counter is copied and not advanced yet, so a failed save leaves the number free for the
  // next thread.
  Thread thread{next_thread_, OneLine(input.title), {}};
  thread.comments.push_back({1, when, OneLine(input.name), OneLine(input.mail), OneLine(input.url),
                             NormalizeBreaks(input.msg)});
  room->threads.push_back(thread);
  try {
    SaveRoom(*room);
  } catch (const Failure&) {
    // The new thread is the last one, so pop_back removes exactly what was added.
    room->threads.pop_back();
    result.error = PostError::StoreFailed;
    return result;
  }
  ++next_thread_;
  result.room = room->key;
  result.thread = thread.number;
  result.comment = 1;
  return result;
}

// Rewrites the room's whole file from its current threads, not just the new post.
void BoardStore::SaveRoom(const RoomData& room) const {
  if (data_dir_.empty()) return;
  WriteFileAtomically(RoomFile(room.key), SerializeRoom(room));
}

}  // namespace nobaru::local_board
