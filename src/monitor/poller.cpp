/*
 * Runs three polling loops against the board through one HttpFetch: a lamp check of one room per
 * tick, conditional room-list and thread-page checks for watched threads, and repeated asks for
 * the thread in view. Each loop keeps its request still out as a BackgroundFetch handle, and
 * resetting a handle is how an answer still out is dropped. next_room_ms_ is shared by the lamp
 * and watch loops, so a room is asked by either at most once per interval. Results go out through
 * optional PollerReports callbacks, and each kind of failure keeps a flag so it is said only once
 * until the board answers again.
 */
#include "monitor/poller.h"

#include <algorithm>

#include "core/failure.h"
#include "monitor/watch_pages.h"
#include "store/thread_store.h"

namespace nobaru::monitor {

Poller::Poller(platform::HttpFetch& fetch, std::string board_base_url, PollerReports reports)
    : fetch_(fetch), board_(std::move(board_base_url)), reports_(std::move(reports)) {}

Poller::~Poller() { Stop(); }

void Poller::Stop() {
  lamp_fetch_.reset();
  live_.fetch.reset();
  // Only the pending fetch goes; the validators stay, so a later conditional ask can still be
  // answered "not modified".
  for (auto& [room, check] : rooms_) check.fetch.reset();
  thread_fetches_.clear();
}

std::size_t Poller::WatchAnswersOut() const {
  // Counts pending thread-page fetches plus rooms whose list request is out; the lamp and live
  // fetches are not counted.
  std::size_t out = thread_fetches_.size();
  for (const auto& [room, check] : rooms_) out += check.fetch ? 1 : 0;
  return out;
}

// The lamps.

void Poller::ExamineRoom(int room_row, const std::string& url, const DateTime& now,
                         std::int64_t now_ms) {
  // Without a known folder the log would land in whatever the working folder is: it
  // then reads and writes nothing, like a missing log folder.
  UpdateSlots slots;
  // The log is read at every tick and the copy travels by value into the callback, so what is
  // written back is what was read here plus the one slot the answer sets.
  if (!folder_.empty()) slots = ReadUpdateLog(folder_ + std::string(kUpdateLogName));
  // An idle tick (-1) fetches nothing but still writes the slots back, so a failing log is
  // reported on idle ticks too.
  if (room_row < 0) {
    SaveUpdateLog(slots);
    return;
  }
  const auto row = static_cast<std::size_t>(room_row);
  // Captured now; LampAnswer compares it with the count then current to tell whether the room was
  // chosen or listed meanwhile.
  const unsigned visits = visits_[row];
  // The search is a request of the room's too, answered or not: its list waits a minute.
  std::int64_t& room_due = next_room_ms_[std::string(RoomTable[row].RoomKey)];
  // max keeps a later due time already set: with now_ms 1000 and a 60000 interval the room waits
  // until at least 61000.
  room_due = std::max(room_due, now_ms + room_interval_ms_);
  // A fetch that throws while opening is handled as a failed answer, so the slots are still saved
  // and the failure said.
  try {
    lamp_fetch_ = fetch_.OpenURLAsync(
        url, [this, row, slots, visits, now](const platform::FetchResult& answer) {
          LampAnswer(row, slots, visits, now, answer);
        });
  } catch (const Failure& e) {
    platform::FetchResult failed;
    failed.failure = e.what();
    LampAnswer(row, slots, visits, now, failed);
  }
}

// True only when at least one match is new and every new match is a comment the store lists as the
// reader's own; anything unproven counts as real news.
bool Poller::OnlyOwnNews(std::size_t row, const std::string& page, const std::string& before) {
  if (!store_ || !store_->Usable()) return false;
  std::vector<SearchMatch> fresh;
  for (SearchMatch& match : SearchMatches(page)) {
    // Matches before the one whose fingerprint was stored last time count as new; with no stored
    // fingerprint every match does.
    if (!before.empty() && match.fingerprint == before) break;
    fresh.push_back(std::move(match));
  }
  if (fresh.empty()) return false;
  for (const SearchMatch& match : fresh) {
    const auto key = board::ThreadKey::Make(RoomTable[row].RoomKey, match.thread);
    // A match naming no valid thread or no comment number cannot be shown to be the reader's own.
    if (!key || match.comment <= 0) return false;
    const auto record = store_->Find(*key);
    if (!record || std::find(record->own.begin(), record->own.end(), match.comment) ==
                       record->own.end())
      return false;
  }
  return true;
}

void Poller::LampAnswer(std::size_t row, UpdateSlots slots, unsigned visits, const DateTime& when,
                        const platform::FetchResult& answer) {
  lamp_fetch_.reset();
  const Room& room = RoomTable[row];
  // The room's MonitorSlot picks which of the log's slots it owns.
  const auto slot = static_cast<std::size_t>(room.MonitorSlot);

  // A failed fetch and an empty page both leave the fingerprint empty: no change is seen.
  std::string print = answer.ok ? AsLogged(Fingerprint(answer.body)) : "";
  // A failed fetch gives "" here, so the old fingerprint is kept: changed is false and the slot is
  // written back unchanged.
  if (print.empty()) print = slots[slot];
  // A room never examined before has nothing to compare with: what is seen now is the
  // start, not news. Nor is a change made only of the reader's own comments.
  const bool changed = !slots[slot].empty() && slots[slot] != print &&
                       !OnlyOwnNews(row, answer.body, slots[slot]);
  // Chosen or listed while the answer was out: that came after this examination.
  if (changed && visits == visits_[row] && reports_.room_lit) reports_.room_lit(row);
  // Stored even when the lamp was held back by a visit, so the next comparison starts from what is
  // seen now.
  slots[slot] = print;
  SaveUpdateLog(slots);

  // An empty body counts as unchecked even when the fetch itself succeeded.
  const bool checked = answer.ok && !answer.body.empty();
  if (reports_.room_checked) reports_.room_checked(row, checked, when);
  if (!checked && !lamp_failing_)
    Say("更新告知：" + std::string(room.RoomCaption) + "の新着を確かめられませんでした");
  // Only the first failure after a success is said; a success clears the flag silently.
  lamp_failing_ = !checked;

  // The answer names today's posts with their threads' counts: a room with watched
  // threads has been asked for this minute.
  const std::string key(room.RoomKey);
  // The search answer serves as the room's list, so its counts reach the store as if the list had
  // been asked, stamped with the examination's moment.
  if (checked && store_ && store_->Usable() && store_->WatchedRooms().contains(key))
    CountsSeen(key, answer.body, LocalMoment(when));
}

void Poller::SaveUpdateLog(const UpdateSlots& slots) {
  // A missing folder is thrown as a Failure so it is reported the same way as a write error.
  const bool saved = TryStep([&] {
    if (folder_.empty()) throw Failure("the program folder is not known");
    WriteUpdateLog(folder_ + std::string(kUpdateLogName), slots);
  });
  if (!saved && !update_log_failing_)
    Say("更新告知：" + std::string(kUpdateLogName) + " に書き込めませんでした");
  update_log_failing_ = !saved;
}

// The watched threads.

void Poller::WatchTick(std::int64_t now_ms, std::int64_t now_s, int lamp_next_row) {
  // Kept for AskThreadPages, which is also reached from answers that carry no steady time.
  now_ms_ = now_ms;
  if (!store_ || !store_->Usable()) return;
  for (const std::string& room : store_->WatchedRooms()) {
    RoomCheck& check = rooms_[room];
    if (check.fetch) continue;  // still out: the board is slow, and is not asked twice
    // The room the lamps examine next is skipped: its search answer will serve as the list.
    if (lamp_next_row >= 0 && RoomTable[static_cast<std::size_t>(lamp_next_row)].RoomKey == room)
      continue;
    if (const auto due = next_room_ms_.find(room); due != next_room_ms_.end() && now_ms < due->second)
      continue;
    // Set when asking, not when answered, so a failed ask also waits a full interval.
    next_room_ms_[room] = now_ms + room_interval_ms_;
    // The validators of the last answer make the request conditional, so an unchanged list comes
    // back as not modified.
    check.fetch = fetch_.OpenURLConditional(
        board_ + room + "/", check.validators,
        [this, room, now_s](const platform::FetchResult& answer) {
          RoomAnswer(room, now_s, answer);
        });
  }
  // Asked at every tick, so a thread whose earlier page fetch failed is tried again once its due
  // time passes.
  AskThreadPages(now_s);
}

void Poller::CheckFailed(bool failed, const std::string& what) {
  if (failed && !watch_failing_)
    Say("お気に入りの確認：" + what + "を読めませんでした。1 分後にもう一度確かめます");
  watch_failing_ = failed;
}

void Poller::RoomAnswer(const std::string& room, std::int64_t now_s,
                        const platform::FetchResult& answer) {
  RoomCheck& check = rooms_[room];
  // Moved out: the handle must not go while its own answer is handled.
  auto handle = std::move(check.fetch);
  // An unknown room (-1) is named by its key in the message instead of a caption.
  const int row = FindRoom(room);
  if (!answer.ok) {
    CheckFailed(true, (row >= 0 ? std::string(RoomTable[row].RoomCaption) : room) + "の一覧");
    return;
  }
  CheckFailed(false, "");
  // Updated only on success, so a failed answer keeps the old validators.
  check.validators = answer.validators;
  // Nothing changed: no counts are recorded and no thread page is asked from here.
  if (answer.not_modified) return;
  CountsSeen(room, answer.body, now_s);
}

void Poller::CountsSeen(const std::string& room, const std::string& page, std::int64_t now_s) {
  std::vector<store::SeenThread> seen = ListedThreads(page, board_);
  // Only this room's threads are passed on to the store.
  std::erase_if(seen, [&](const store::SeenThread& t) { return t.key.room != room; });
  // A non-empty result from RecordCounts is taken as a change and reported.
  if (!store_->RecordCounts(seen, now_s).empty() && reports_.watched_changed)
    reports_.watched_changed();
  AskThreadPages(now_s);
}

void Poller::AskThreadPages(std::int64_t now_s) {
  for (const store::ThreadRecord& record : store_->Watched()) {
    // A thread without the reader's comments can hold no replies to them, so its page is never
    // fetched.
    if (record.own.empty()) continue;
    // Replies that were looked for, or that the reader has read, are no news.
    if (record.board_count <= std::max(record.replies_checked, record.read_count)) continue;
    // One request per thread at a time, and each thread at most once per room interval.
    if (thread_fetches_.contains(record.key)) continue;
    if (const auto due = next_thread_ms_.find(record.key);
        due != next_thread_ms_.end() && now_ms_ < due->second)
      continue;
    next_thread_ms_[record.key] = now_ms_ + room_interval_ms_;
    const board::ThreadKey key = record.key;
    thread_fetches_[key] = fetch_.OpenURLAsync(
        key.PageUrl(board_, record.board_count),
        [this, key, now_s](const platform::FetchResult& answer) {
          ThreadAnswer(key, now_s, answer);
        });
  }
}

void Poller::ThreadAnswer(const board::ThreadKey& key, std::int64_t now_s,
                          const platform::FetchResult& answer) {
  // The entry is erased so the thread can be asked again later, while the moved handle lives until
  // this call ends.
  auto handle = std::move(thread_fetches_[key]);
  thread_fetches_.erase(key);
  if (!answer.ok) {
    CheckFailed(true, "スレッド " + key.number);
    return;
  }
  CheckFailed(false, "");
  const std::optional<store::ThreadRecord> record = store_->Find(key);
  if (!record) return;
  const std::vector<PageComment> comments = PageComments(answer.body);
  int last = 0;
  // The largest comment number on the page; 0 when no comment is parsed.
  for (const PageComment& c : comments) last = std::max(last, c.no);
  if (last > record->board_count) store_->RecordCounts({{key, last, ""}}, now_s);
  const std::vector<int> found =
      RepliesTo(comments, record->own, std::max(record->replies_checked, record->read_count));
  // The checked mark advances to at least the known board count, even when the page showed fewer
  // comments.
  const std::vector<int> added = store_->RecordReplies(key, found, std::max(last, record->board_count));
  // Reported after every successful page, since the replies checked have moved.
  if (reports_.watched_changed) reports_.watched_changed();
  if (!added.empty() && reports_.replies) reports_.replies(key, record->title, added);
}

// The thread in view.

std::int64_t LiveIntervalMs(std::int64_t quiet_ms) {
  // Quiet for 30 minutes or more: 0 means the thread is no longer asked.
  if (quiet_ms >= kLiveStopMs) return 0;
  if (quiet_ms <= kLiveBusyMs) return kLiveFastMs;
  if (quiet_ms >= kLiveSlowFromMs) return kLiveSlowMs;
  // Linear between the two: quiet 450000 gives 10000 + 270000 × 50000 / 540000 = 35000 ms.
  return kLiveFastMs +
         (quiet_ms - kLiveBusyMs) * (kLiveSlowMs - kLiveFastMs) / (kLiveSlowFromMs - kLiveBusyMs);
}

void Poller::LiveOpen(const board::ThreadKey& key, std::string url, int count,
                      std::int64_t now_ms, std::int64_t last_news_ms) {
  // The same thread keeps its failing flag and validators; another thread first closes the old
  // one, dropping its pending fetch and validators.
  if (live_.key != key) {
    LiveClose();
    live_.key = key;
    live_.failing = false;
  }
  // The page in view came from the board just now: it stands for an answer.
  live_.url = std::move(url);
  live_.count = count;
  // A last-news time later than now is clamped to now, so the quiet time is never negative.
  live_.last_news_ms = std::min(last_news_ms, now_ms);
  const std::int64_t wait = LiveIntervalMs(now_ms - live_.last_news_ms);
  // -1 marks a thread gone quiet: LiveThread returns nothing and LiveTick asks nothing.
  live_.next_ms = wait ? now_ms + wait : -1;
}

void Poller::LiveClose() {
  live_.fetch.reset();
  // With no key, an answer that still arrives returns early in LiveAnswer.
  live_.key.reset();
  live_.validators = {};
}

void Poller::SetLivePaused(const board::ThreadKey& key, bool paused) {
  if (paused) live_paused_.insert(key);
  else live_paused_.erase(key);
  // Pausing drops the answer out for the thread in view; next_ms is left as it was.
  if (live_.key == key && paused) live_.fetch.reset();
  // Resuming asks at the next tick.
  if (live_.key == key && !paused) live_.next_ms = 0;
}

std::optional<board::ThreadKey> Poller::LiveThread() const {
  // A thread that has gone quiet (next_ms -1) is no longer reported.
  if (!live_.key || live_.next_ms < 0) return std::nullopt;
  return live_.key;
}

void Poller::LiveTick(std::int64_t now_ms) {
  // Nothing is asked while hidden, paused, or with an answer still out: one request at a time.
  if (!live_.key || !live_shown_ || live_.fetch || live_paused_.contains(*live_.key)) return;
  if (live_.next_ms < 0 || now_ms < live_.next_ms) return;
  try {
    live_.fetch = fetch_.OpenURLConditional(
        live_.url, live_.validators,
        [this, now_ms](const platform::FetchResult& answer) { LiveAnswer(now_ms, answer); });
  } catch (const Failure& e) {
    platform::FetchResult failed;
    failed.failure = e.what();
    LiveAnswer(now_ms, failed);
  }
}

void Poller::LiveAnswer(std::int64_t asked_ms, const platform::FetchResult& answer) {
  // The handle lives until this call ends; the key check drops an answer that came after
  // LiveClose.
  auto handle = std::move(live_.fetch);
  if (!live_.key) return;
  const board::ThreadKey key = *live_.key;
  if (!answer.ok) {
    if (!live_.failing)
      Say("スレッドの自動更新：ボードから読めませんでした。" +
          std::to_string(kLiveSlowMs / 1000) + " 秒後にもう一度確かめます");
    live_.failing = true;
    // A failure waits kLiveSlowMs from the ask, whatever the quiet time; last_news_ms is
    // untouched.
    live_.next_ms = asked_ms + kLiveSlowMs;
    if (reports_.live_checked) reports_.live_checked(key);
    return;
  }
  // The recovery is said once, only when a failure had been said.
  if (live_.failing) Say("スレッドの自動更新：ボードからまた読めるようになりました");
  live_.failing = false;
  live_.validators = answer.validators;
  int last = 0;
  // A not-modified answer leaves last at 0, so grew is false and only the schedule advances.
  if (!answer.not_modified)
    for (const PageComment& c : PageComments(answer.body)) last = std::max(last, c.no);
  // With count 150 and a page ending at 153, grew is true and the quiet time restarts from the
  // ask, back to the fast pace.
  const bool grew = last > live_.count;
  if (grew) {
    live_.count = last;
    live_.last_news_ms = asked_ms;
  }
  const std::int64_t wait = LiveIntervalMs(asked_ms - live_.last_news_ms);
  // Measured from when the ask was made, not from when the answer came.
  live_.next_ms = wait ? asked_ms + wait : -1;
  if (reports_.live_checked) reports_.live_checked(key);
  // live_checked is always told before live_grew.
  if (grew && reports_.live_grew) reports_.live_grew(key, answer.body, last);
}

}  // namespace nobaru::monitor
