/*
 * Turns the search script's form fields into a SearchQuery and runs it over the store.
 * ParseSearchQuery picks the rooms, a day range that is either given outright or counted back from
 * today, and blank-separated keywords decoded from CP932. Search then keeps each comment in range
 * whose message, poster name or thread title contains the keywords, and orders the hits newest
 * first.
 */
#include "local_board/board_search.h"

#include <algorithm>

#include "core/cp932.h"
#include "core/room_table.h"

namespace nobaru::local_board {
namespace {

// Gregorian leap rule: 2000 has a 29-day February, 1900 only 28. month must be 1 to 12, which
// ParseDay checks first.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string Get(const FormFields& fields, const std::string& key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

// Fails on a missing or non-numeric field, a year before 1900, or a day past the month's end, such
// as February 29 in 1900. `day` is written only on success.
bool ParseDay(const FormFields& fields, const char* y, const char* m, const char* d, Day& day) {
  const long year = ParseDecimal(Get(fields, y), 4), month = ParseDecimal(Get(fields, m), 2),
             mday = ParseDecimal(Get(fields, d), 2);
  if (year < 1900 || month < 1 || month > 12 || mday < 1) return false;
  if (mday > DaysInMonth(static_cast<int>(year), static_cast<int>(month))) return false;
  day = {static_cast<int>(year), static_cast<int>(month), static_cast<int>(mday)};
  return true;
}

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
      // Skips the blank's second and third bytes; the loop's ++i together with this passes all
      // three.
      if (wide_blank) i += 2;
    } else {
      current += text[i];
    }
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

bool Matches(const Thread& thread, const Comment& comment, const SearchQuery& query) {
  // A query without keywords matches every comment in range.
  if (query.keywords.empty()) return true;
  // Plain byte substring search, so case and width must match exactly.
  const auto has = [&](const std::string& word) {
    return comment.msg.find(word) != std::string::npos ||
           comment.name.find(word) != std::string::npos ||
           thread.title.find(word) != std::string::npos;
  };
  if (query.any_keyword) return std::any_of(query.keywords.begin(), query.keywords.end(), has);
  return std::all_of(query.keywords.begin(), query.keywords.end(), has);
}

}  // namespace

bool ParseSearchQuery(const FormFields& fields, const Day& today, SearchQuery& query,
                      std::string& problem) {
  // Resets the query, so nothing from an earlier call lingers.
  query = {};
  const std::string named = Get(fields, "room_name");
  // A room is taken if room_name names it or its room_name_<key> box is ON. Walking RoomTable
  // keeps table order and adds each room at most once.
  for (const Room& room : RoomTable) {
    const std::string key(room.RoomKey);
    if (named == key || Get(fields, "room_name_" + key) == "ON") query.rooms.push_back(key);
  }
  if (query.rooms.empty()) {
    problem = "検索する部屋が指定されていません。部屋を一つ以上選んでください。";
    return false;
  }
  if (Get(fields, "date2") == "1") {
    if (!ParseDay(fields, "by", "bm", "bd", query.begin)) {
      problem = "開始日の指定が正しくありません（年・月・日を数字で指定してください）。";
      return false;
    }
    if (!ParseDay(fields, "ay", "am", "ad", query.end)) {
      problem = "終了日の指定が正しくありません（年・月・日を数字で指定してください）。";
      return false;
    }
  } else {
    // Otherwise the range covers the last `days` days, ending today. days = 1 searches today only,
    // and days = 7 begins six days back.
    const long days = ParseDecimal(Get(fields, "days"), 3);
    if (days < 1) {
      problem = "検索する日数の指定が正しくありません。";
      return false;
    }
    const DateTime noon{today.year, today.month, today.day, 12, 0, 0};
    query.begin = DayOf(DateDaysBefore(noon, static_cast<int>(days - 1)));
    query.end = today;
  }
  query.keywords = Keywords(Cp932ToUtf8(Get(fields, "kwd")));
  query.any_keyword = Get(fields, "method") == "OR";
  return true;
}

// Keys with no room in the store are skipped. Hits point into the store and stay valid only while
// it is unchanged.
std::vector<SearchHit> Search(const BoardStore& store, const SearchQuery& query) {
  std::vector<SearchHit> hits;
  for (const std::string& key : query.rooms) {
    const RoomData* room = store.FindRoom(key);
    if (!room) continue;
    for (const Thread& thread : room->threads) {
      for (const Comment& comment : thread.comments) {
        const Day day = DayOf(comment.posted);
        // Both ends are inclusive, and a begin after end matches nothing.
        if (day < query.begin || query.end < day) continue;
        if (Matches(thread, comment, query)) hits.push_back({room, &thread, &comment});
      }
    }
  }
  // Ties on the stamp go to the higher thread number, then to the higher comment number.
  std::sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    const std::string ta = StampText(a.comment->posted), tb = StampText(b.comment->posted);
    if (ta != tb) return ta > tb;
    if (a.thread->number != b.thread->number) return a.thread->number > b.thread->number;
    return a.comment->number > b.comment->number;
  });
  return hits;
}

}  // namespace nobaru::local_board
