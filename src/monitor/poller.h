#pragma once

// Every periodic request the client makes of the board, in one place: the update
// monitor's room lamps, the checks of watched threads and of the thread open in view. It keeps their schedule, the
// answers still out, the conditions for asking again, and whether a failure was said;
// what it finds it tells the window, which shows it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/thread_key.h"
#include "core/date_time.h"
#include "core/room_table.h"
#include "monitor/update_monitor.h"
#include "platform/http_fetch.h"

namespace nobaru::store {
class ThreadStore;
}

namespace nobaru::monitor {

// What the poller tells the window.
struct PollerReports {
  // The lamp check of RoomTable row `row` found news: the lamp lights.
  std::function<void(std::size_t row)> room_lit;
  // A lamp check ended at `when`; `answered` is false when the board gave nothing.
  std::function<void(std::size_t row, bool answered, const DateTime& when)> room_checked;
  // Something gone wrong (or right again), for the status line: said once.
  std::function<void(const std::string& text)> say;
  // What the store knows of watched threads changed: counts, replies.
  std::function<void()> watched_changed;
  // New comments in `key` answer the reader's own: `replies`, ascending, each told once.
  std::function<void(const board::ThreadKey& key, const std::string& title,
                     const std::vector<int>& replies)>
      replies;
  // The open thread's page, asked again, holds more comments than the page in view:
  // `body` is the page as the board served it, `count` its last comment's number.
  std::function<void(const board::ThreadKey& key, const std::string& body, int count)> live_grew;
  // The open thread was asked again (answered or not): for the switch's "last checked".
  std::function<void(const board::ThreadKey& key)> live_checked;
};

// How long the open thread waits before it is asked again, after `quiet_ms` without a new
// comment: the board's pace, from kLiveFastMs while comments come, slowing to kLiveSlowMs;
// 0 once it has been quiet for kLiveStopMs and is no longer asked.
inline constexpr std::int64_t kLiveFastMs = 10000, kLiveSlowMs = 60000;
inline constexpr std::int64_t kLiveBusyMs = 3 * 60000, kLiveSlowFromMs = 12 * 60000;
inline constexpr std::int64_t kLiveStopMs = 30 * 60000;
std::int64_t LiveIntervalMs(std::int64_t quiet_ms);

class Poller {
 public:
  // A room holding watched threads is asked at most this often.
  static constexpr std::int64_t kRoomIntervalMs = 60000;

  Poller(platform::HttpFetch& fetch, std::string board_base_url, PollerReports reports);
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  // Where update.log is kept: the program folder ("" while it is not known).
  void SetFolder(std::string program_folder) { folder_ = std::move(program_folder); }
  // What the checks read and write; none, or an unusable one, checks no watched thread.
  void SetStore(store::ThreadStore* store) { store_ = store; }

  // The lamps. One tick of the cycle: `room_row` (-1 for an idle tick) is examined with
  // the search `url`; the update log is read now and written when the tick ends.
  void ExamineRoom(int room_row, const std::string& url, const DateTime& now,
                   std::int64_t now_ms = 0);
  bool LampAnswerOut() const { return lamp_fetch_ != nullptr; }
  // The room was chosen or listed: an answer still out for it lights nothing.
  void RoomVisited(std::size_t row) { ++visits_[row]; }

  // The watched threads: asks each room that holds some and is due, and the page of each
  // thread that grew and holds the reader's comments. `now_ms` is a steady clock,
  // `now_s` the time to keep (seconds since the epoch). `lamp_next_row` is the room the
  // lamps' next tick examines (-1 for none): its search answer stands for the room's list,
  // so the room is not asked twice within a minute.
  void WatchTick(std::int64_t now_ms, std::int64_t now_s, int lamp_next_row = -1);
  // How often a room is asked at most; a minute unless a test shortens it.
  void SetRoomInterval(std::int64_t ms) { room_interval_ms_ = ms; }
  // Asks at once, whatever the schedule (a thread was just added to the list).
  void WatchSoon(const std::string& room) { next_room_ms_.erase(room); }
  std::size_t WatchAnswersOut() const;

  // The thread open in the main pane: `url` is its whole page, `count` the comments the
  // page in view holds, `last_news_ms` when the thread last grew as far as is known (its
  // opening, when nothing better is known), on the steady clock.
  void LiveOpen(const board::ThreadKey& key, std::string url, int count, std::int64_t now_ms,
                std::int64_t last_news_ms);
  // No thread in view any more: an answer still out is dropped.
  void LiveClose();
  // The reader pauses (or resumes) the open thread; kept per thread for the run.
  void SetLivePaused(const board::ThreadKey& key, bool paused);
  bool LivePaused(const board::ThreadKey& key) const { return live_paused_.contains(key); }
  // Whether the window is on screen: a hidden window asks nothing.
  void SetLiveShown(bool shown) { live_shown_ = shown; }
  // Asks the board for the open thread when it is due; a tick every few seconds.
  void LiveTick(std::int64_t now_ms);
  // The open thread, when there is one and it is still asked.
  std::optional<board::ThreadKey> LiveThread() const;
  bool LiveAnswerOut() const { return live_.fetch != nullptr; }
  // Drops every answer still out: for closing.
  void Stop();

 private:
  void LampAnswer(std::size_t row, UpdateSlots slots, unsigned visits, const DateTime& when,
                  const platform::FetchResult& answer);
  void SaveUpdateLog(const UpdateSlots& slots);
  // Whether what changed in a room's search answer is only the reader's own comments.
  bool OnlyOwnNews(std::size_t row, const std::string& page, const std::string& before);
  void RoomAnswer(const std::string& room, std::int64_t now_s, const platform::FetchResult& answer);
  // Counts seen in a room's list or search answer; the grown threads' pages are asked for.
  void CountsSeen(const std::string& room, const std::string& page, std::int64_t now_s);
  void AskThreadPages(std::int64_t now_s);
  void ThreadAnswer(const board::ThreadKey& key, std::int64_t now_s,
                    const platform::FetchResult& answer);
  void CheckFailed(bool failed, const std::string& what);
  void LiveAnswer(std::int64_t asked_ms, const platform::FetchResult& answer);
  void Say(const std::string& text) {
    if (reports_.say) reports_.say(text);
  }

  platform::HttpFetch& fetch_;
  std::string board_;
  PollerReports reports_;
  std::string folder_;
  store::ThreadStore* store_ = nullptr;

  std::unique_ptr<platform::BackgroundFetch> lamp_fetch_;
  std::array<unsigned, kRoomCount> visits_{};
  bool lamp_failing_ = false, update_log_failing_ = false;

  struct RoomCheck {
    platform::PageValidators validators;
    std::unique_ptr<platform::BackgroundFetch> fetch;
  };
  std::map<std::string, RoomCheck> rooms_;
  std::map<std::string, std::int64_t> next_room_ms_;  // when each room may be asked again
  std::map<board::ThreadKey, std::unique_ptr<platform::BackgroundFetch>> thread_fetches_;
  std::map<board::ThreadKey, std::int64_t> next_thread_ms_;
  std::int64_t now_ms_ = 0;
  std::int64_t room_interval_ms_ = kRoomIntervalMs;
  bool watch_failing_ = false;

  struct Live {
    std::optional<board::ThreadKey> key;
    std::string url;
    int count = 0;
    std::int64_t last_news_ms = 0, next_ms = 0;
    platform::PageValidators validators;
    std::unique_ptr<platform::BackgroundFetch> fetch;
    bool failing = false;
  };
  Live live_;
  std::set<board::ThreadKey> live_paused_;
  bool live_shown_ = true;
};

}  // namespace nobaru::monitor
