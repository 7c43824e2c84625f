/*
 * Builds the demo board from the seed rooms and threads using a fixed-seed generator. Each thread
 * gets comment times spread over a window that ends at or before now. Its comments are the seed's
 * opener and replies, followed by generic replies, with random names. Threads are gathered first,
 * then numbered in order of their first comment and appended to the room with the matching key.
 */
#include "local_board/board_seed.h"

#include <algorithm>
#include <random>
#include <string>

#include "local_board/seed_content.h"

namespace nobaru::local_board {

void SeedBoard(std::time_t now, std::vector<RoomData>& rooms, int& next_thread) {
  // A fixed seed: every start on the same day shows the same board.
  std::mt19937 random(20011224u);
  // Returns 0 for n = 0 instead of dividing by zero, otherwise a value below n.
  const auto pick = [&](std::uint32_t n) { return n == 0 ? 0u : random() % n; };

  const DateTime today = LocalDateTime(now);
  const std::time_t midnight = LocalMoment({today.year, today.month, today.day, 0, 0, 0});
  // At least 60 seconds, so a start just after midnight still has a window. Times that fall past
  // now are clamped when the comments are built.
  const std::time_t since_midnight = std::max<std::time_t>(now - midnight, 60);
  const auto day_start = [&](int days_ago) { return LocalMoment(DateDaysBefore(today, days_ago)); };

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
      const bool alive_today = index == 0;
      // Other threads began 1 to 6 days ago and run until now.
      const int days_ago = alive_today ? 0 : 1 + static_cast<int>(pick(6));
      const std::time_t begin = alive_today ? midnight : day_start(days_ago);
      const std::time_t end = alive_today ? midnight + since_midnight : now;
      // The opener, every seed reply, and 0 to 4 generic replies.
      const std::size_t count = 1 + seed.replies.size() + pick(5);
      std::vector<std::time_t> times;
      for (std::size_t i = 0; i < count; ++i) {
        times.push_back(begin + static_cast<std::time_t>(pick(static_cast<std::uint32_t>(
                                    std::max<std::time_t>(end - begin, 1)))));
      }
      // Sorting makes comment numbers rise with time.
      std::sort(times.begin(), times.end());
      Thread thread{0, seed.title, {}};
      // Generic replies are taken in turn from a random starting point.
      std::size_t next_generic = pick(static_cast<std::uint32_t>(generic.size()));
      for (std::size_t i = 0; i < count; ++i) {
        Comment c;
        c.number = static_cast<int>(i) + 1;
        c.posted = LocalDateTime(std::min(times[i], now));
        c.name = names[pick(static_cast<std::uint32_t>(names.size()))];
        if (i == 0) {
          c.msg = seed.opener;
        } else if (i - 1 < seed.replies.size()) {
          c.msg = seed.replies[i - 1];
        } else {
          c.msg = generic[next_generic++ % generic.size()];
        }
        // About one comment in seven.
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
    p.thread.number = next_thread++;
    const auto room = std::find_if(rooms.begin(), rooms.end(),
                                   [&](const RoomData& r) { return r.key == p.room; });
    // A thread whose room key is not in rooms is dropped, but its number is still used up.
    if (room != rooms.end()) room->threads.push_back(p.thread);
  }
}

}  // namespace nobaru::local_board
