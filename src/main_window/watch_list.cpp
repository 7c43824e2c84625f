/*
 * Shapes thread records into the rows of the watched-thread list. WatchRows sorts pointers to the
 * records and fills one WatchRow per record. NextUnread relies on that order to find the most
 * recently grown thread with news.
 */
#include "main_window/watch_list.h"

#include <algorithm>
#include <cstdio>

#include "core/date_time.h"
#include "core/room_table.h"

namespace nobaru::main_window {

namespace {

std::string MonthDayTime(std::int64_t seconds) {
  const DateTime t = LocalDateTime(static_cast<std::time_t>(seconds));
  char text[32];
  // The hour is not zero-padded: "12/13 9:05".
  std::snprintf(text, sizeof text, "%02d/%02d %d:%02d", t.month, t.day, t.hour, t.minute);
  return text;
}

}  // namespace

std::string WatchRow::Spoken() const {
  std::string text = room + "　" + title;
  // substr(1) drops the "+", so "+3" reads "新着 3 件".
  text += news.empty() ? "　新着なし" : "　新着 " + news.substr(1) + " 件";
  if (!replies.empty()) text += "　" + replies + " 件";
  if (!last_new.empty()) text += "　最後の新着 " + last_new;
  return text;
}

std::vector<WatchRow> WatchRows(const std::vector<store::ThreadRecord>& records) {
  std::vector<const store::ThreadRecord*> order;
  for (const auto& r : records) order.push_back(&r);
  // stable_sort keeps records that compare equal in input order. FindRoom gives -1 for a room
  // outside the table, so those rooms sort ahead of known ones. Numbers compare as strings, so
  // "10" comes before "9".
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    const bool news_a = a->NewCount() > 0, news_b = b->NewCount() > 0;
    if (news_a != news_b) return news_a;
    if (news_a && a->new_at != b->new_at) return a->new_at > b->new_at;
    const int room_a = FindRoom(a->key.room), room_b = FindRoom(b->key.room);
    if (room_a != room_b) return room_a < room_b;
    return a->key.number < b->key.number;
  });
  std::vector<WatchRow> rows;
  for (const auto* r : order) {
    WatchRow row;
    row.key = r->key;
    const int room = FindRoom(r->key.room);
    row.room = room >= 0 ? std::string(RoomTable[room].RoomCaption) : r->key.room;
    row.title = r->title.empty() ? "スレッド " + r->key.number : r->title;
    if (r->NewCount() > 0) {
      row.news = "+" + std::to_string(r->NewCount());
      // The first comment past those read: with 40 read, the thread opens at 41.
      row.open_at = r->read_count + 1;
    }
    if (r->NewReplies() > 0) row.replies = "返信 " + std::to_string(r->NewReplies());
    if (r->new_at > 0) row.last_new = MonthDayTime(r->new_at);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<WatchRow> NextUnread(const std::vector<WatchRow>& rows) {
  for (const WatchRow& row : rows)
    if (!row.news.empty()) return row;
  return std::nullopt;
}

std::string RepliesNotice(const board::ThreadKey& key, const std::string& title, int replies) {
  // Uses the room's key, not its caption.
  return key.room + ": 『" + (title.empty() ? "スレッド " + key.number : title) + "』に返信 " +
         std::to_string(replies) + " 件";
}

}  // namespace nobaru::main_window
