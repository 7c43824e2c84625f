#include "local_board/board_store.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "core/cp932.h"
#include "core/failure.h"
#include "core/room_table.h"
#include "core/text_file.h"
#include "local_board/seed_content.h"

namespace nobaru::board {
namespace {

constexpr std::string_view kFileHeader = "nobaru-board-room 1";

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

std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char n = text[++i];
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return parts;
}

// Whole-field decimal number; -1 when the text is not one.
long ParseNumber(std::string_view text, std::size_t max_digits = 9) {
  if (text.empty() || text.size() > max_digits) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool ParseStamp(std::string_view text, DateTime& dt) {
  int y, mo, d, h, mi, s;
  char tail;
  const std::string copy(text);
  if (std::sscanf(copy.c_str(), "%d/%d/%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) {
    return false;
  }
  dt = {y, mo, d, h, mi, s};
  return true;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool ParseDay(const FormFields& fields, const char* y, const char* m, const char* d, Day& day) {
  const auto get = [&](const char* key) -> std::string {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  };
  const long year = ParseNumber(get(y), 4), month = ParseNumber(get(m), 2),
             mday = ParseNumber(get(d), 2);
  if (year < 1900 || month < 1 || month > 12 || mday < 1) return false;
  if (mday > DaysInMonth(static_cast<int>(year), static_cast<int>(month))) return false;
  day = {static_cast<int>(year), static_cast<int>(month), static_cast<int>(mday)};
  return true;
}

Day DayOf(const DateTime& dt) { return {dt.year, dt.month, dt.day}; }

// Splits on ASCII and full-width blanks.
std::vector<std::string> Keywords(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool ascii_blank = text[i] == ' ' || text[i] == '\t';
    const bool wide_blank = text.compare(i, 3, "\xE3\x80\x80") == 0;
    if (ascii_blank || wide_blank) {
      if (!current.empty()) words.push_back(current);
      current.clear();
      if (wide_blank) i += 2;
    } else {
      current += text[i];
    }
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

bool Matches(const Thread& thread, const Comment& comment, const SearchQuery& query) {
  if (query.keywords.empty()) return true;
  const auto has = [&](const std::string& word) {
    return comment.msg.find(word) != std::string::npos ||
           comment.name.find(word) != std::string::npos ||
           thread.title.find(word) != std::string::npos;
  };
  if (query.any_keyword) return std::any_of(query.keywords.begin(), query.keywords.end(), has);
  return std::all_of(query.keywords.begin(), query.keywords.end(), has);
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
  return "";
}

std::string ThreadNumberText(int number) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06d", number);
  return buf;
}

std::string StampText(const DateTime& dt) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", dt.year, dt.month, dt.day,
                dt.hour, dt.minute, dt.second);
  return buf;
}

DateTime FromTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::time_t ToTime(const DateTime& dt) {
  std::tm tm{};
  tm.tm_year = dt.year - 1900;
  tm.tm_mon = dt.month - 1;
  tm.tm_mday = dt.day;
  tm.tm_hour = dt.hour;
  tm.tm_min = dt.minute;
  tm.tm_sec = dt.second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

bool ParseSearchQuery(const FormFields& fields, const Day& today, SearchQuery& query,
                      std::string& problem) {
  query = {};
  const auto get = [&](const char* key) -> std::string {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  };
  const std::string named = get("room_name");
  for (const Room& room : RoomTable) {
    const std::string key(room.RoomKey);
    if (named == key || get(("room_name_" + key).c_str()) == "ON") query.rooms.push_back(key);
  }
  if (query.rooms.empty()) {
    problem = "検索する部屋が指定されていません。部屋を一つ以上選んでください。";
    return false;
  }
  if (get("date2") == "1") {
    if (!ParseDay(fields, "by", "bm", "bd", query.begin)) {
      problem = "開始日の指定が正しくありません（年・月・日を数字で指定してください）。";
      return false;
    }
    if (!ParseDay(fields, "ay", "am", "ad", query.end)) {
      problem = "終了日の指定が正しくありません（年・月・日を数字で指定してください）。";
      return false;
    }
  } else {
    const long days = ParseNumber(get("days"), 3);
    if (days < 1) {
      problem = "検索する日数の指定が正しくありません。";
      return false;
    }
    DateTime begin{today.year, today.month, today.day, 12, 0, 0};
    begin = FromTime(ToTime(begin) - (days - 1) * 24 * 60 * 60);
    query.begin = DayOf(begin);
    query.end = today;
  }
  query.keywords = Keywords(Cp932ToUtf8(get("kwd")));
  query.any_keyword = get("method") == "OR";
  return true;
}

BoardStore::BoardStore(std::string data_dir, std::time_t now) : data_dir_(std::move(data_dir)) {
  for (const Room& room : RoomTable) rooms_.push_back({std::string(room.RoomKey), {}});
  if (data_dir_.empty()) {
    Seed(now);
    return;
  }
  EnsureDirectory(data_dir_);
  bool any = false;
  for (RoomData& room : rooms_) {
    const std::string path = RoomFile(room.key);
    if (!std::filesystem::exists(path)) continue;
    any = true;
    LoadRoom(room, ReadFileBytes(path));
  }
  if (!any) {
    Seed(now);
    for (const RoomData& room : rooms_) SaveRoom(room);
  }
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
  const long number = ParseNumber(input.num, 6);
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

  Thread thread{next_thread_, OneLine(input.title), {}};
  thread.comments.push_back({1, when, OneLine(input.name), OneLine(input.mail), OneLine(input.url),
                             NormalizeBreaks(input.msg)});
  room->threads.push_back(thread);
  try {
    SaveRoom(*room);
  } catch (const Failure&) {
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

std::vector<SearchHit> BoardStore::Search(const SearchQuery& query) const {
  std::vector<SearchHit> hits;
  for (const std::string& key : query.rooms) {
    const RoomData* room = FindRoom(key);
    if (!room) continue;
    for (const Thread& thread : room->threads) {
      for (const Comment& comment : thread.comments) {
        const Day day = DayOf(comment.posted);
        if (day < query.begin || query.end < day) continue;
        if (Matches(thread, comment, query)) hits.push_back({room, &thread, &comment});
      }
    }
  }
  std::sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    const std::string ta = StampText(a.comment->posted), tb = StampText(b.comment->posted);
    if (ta != tb) return ta > tb;
    if (a.thread->number != b.thread->number) return a.thread->number > b.thread->number;
    return a.comment->number > b.comment->number;
  });
  return hits;
}

std::string SerializeRoom(const RoomData& room) {
  std::string out(kFileHeader);
  out += '\n';
  for (const Thread& thread : room.threads) {
    out += "T\t" + std::to_string(thread.number) + "\t" + Escape(thread.title) + "\n";
    for (const Comment& c : thread.comments) {
      out += "C\t" + std::to_string(c.number) + "\t" + StampText(c.posted) + "\t" + Escape(c.name) +
             "\t" + Escape(c.mail) + "\t" + Escape(c.url) + "\t" + Escape(c.msg) + "\n";
    }
  }
  return out;
}

void BoardStore::SaveRoom(const RoomData& room) const {
  if (data_dir_.empty()) return;
  WriteFileAtomically(RoomFile(room.key), SerializeRoom(room));
}

void BoardStore::LoadRoom(RoomData& room, const std::string& bytes) const {
  const std::string where = RoomFile(room.key);
  std::size_t start = 0, line_no = 0;
  room.threads.clear();
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + start, end - start);
    start = end + 1;
    ++line_no;
    const auto bad = [&] {
      throw Failure(where + ": line " + std::to_string(line_no) + " cannot be read");
    };
    if (line_no == 1) {
      if (line != kFileHeader) bad();
      continue;
    }
    if (line.empty()) continue;
    const auto parts = SplitTabs(line);
    if (parts[0] == "T" && parts.size() == 3) {
      const long number = ParseNumber(parts[1], 6);
      if (number < 1) bad();
      room.threads.push_back({static_cast<int>(number), Unescape(parts[2]), {}});
    } else if (parts[0] == "C" && parts.size() == 7 && !room.threads.empty()) {
      Comment c;
      c.number = static_cast<int>(ParseNumber(parts[1], 6));
      if (c.number != static_cast<int>(room.threads.back().comments.size()) + 1) bad();
      if (!ParseStamp(parts[2], c.posted)) bad();
      c.name = Unescape(parts[3]);
      c.mail = Unescape(parts[4]);
      c.url = Unescape(parts[5]);
      c.msg = Unescape(parts[6]);
      room.threads.back().comments.push_back(c);
    } else {
      bad();
    }
  }
  if (line_no == 0) throw Failure(where + ": empty file");
  for (const Thread& thread : room.threads) {
    if (thread.comments.empty()) throw Failure(where + ": a thread without comments");
  }
}

void BoardStore::Seed(std::time_t now) {
  // A fixed seed: every start on the same day shows the same board.
  std::mt19937 random(20011224u);
  const auto pick = [&](std::uint32_t n) { return n == 0 ? 0u : random() % n; };

  std::tm midnight_tm{};
  localtime_r(&now, &midnight_tm);
  midnight_tm.tm_hour = midnight_tm.tm_min = midnight_tm.tm_sec = 0;
  midnight_tm.tm_isdst = -1;
  const std::time_t midnight = std::mktime(&midnight_tm);
  const std::time_t since_midnight = std::max<std::time_t>(now - midnight, 60);
  const auto day_start = [&](int days_ago) {
    std::tm tm = midnight_tm;
    tm.tm_mday -= days_ago;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  };

  struct Pending {
    std::string room;
    Thread thread;
  };
  std::vector<Pending> pending;
  const auto& generic = SeedReplies();
  const auto& names = SeedNames();

  for (const SeedRoom& seed_room : SeedRooms()) {
    int index = 0;
    for (const SeedThread& seed : seed_room.threads) {
      // The first thread of each room is alive today, so "today" searches find something.
      const bool today = index == 0;
      const int days_ago = today ? 0 : 1 + static_cast<int>(pick(6));
      const std::time_t begin = today ? midnight : day_start(days_ago);
      const std::time_t end = today ? midnight + since_midnight : now;
      const std::size_t count = 1 + seed.replies.size() + pick(5);
      std::vector<std::time_t> times;
      for (std::size_t i = 0; i < count; ++i) {
        times.push_back(begin + static_cast<std::time_t>(pick(static_cast<std::uint32_t>(
                                    std::max<std::time_t>(end - begin, 1)))));
      }
      std::sort(times.begin(), times.end());
      Thread thread{0, seed.title, {}};
      std::size_t next_generic = pick(static_cast<std::uint32_t>(generic.size()));
      for (std::size_t i = 0; i < count; ++i) {
        Comment c;
        c.number = static_cast<int>(i) + 1;
        c.posted = FromTime(std::min(times[i], now));
        c.name = names[pick(static_cast<std::uint32_t>(names.size()))];
        if (i == 0) {
          c.msg = seed.opener;
        } else if (i - 1 < seed.replies.size()) {
          c.msg = seed.replies[i - 1];
        } else {
          c.msg = generic[next_generic++ % generic.size()];
        }
        if (pick(7) == 0) c.mail = "sage";
        thread.comments.push_back(c);
      }
      pending.push_back({seed_room.key, thread});
      ++index;
    }
  }
  // Thread numbers follow the order in which the threads were started.
  std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
    return StampText(a.thread.comments.front().posted) <
           StampText(b.thread.comments.front().posted);
  });
  for (Pending& p : pending) {
    p.thread.number = next_thread_++;
    MutableRoom(p.room)->threads.push_back(p.thread);
  }
}

}  // namespace nobaru::board
