// Watched threads: the store they live in, the checks' tick, adding and removing one,
// opening one at its first unread comment or at a reply, and the notices for replies.

#include <chrono>

#include "board/thread_address.h"
#include "core/failure.h"
#include "main_window/form_main.h"
#include "main_window/watch_list.h"

namespace nobaru::main_window {

namespace {
constexpr const char* kAddCaption = "☆ お気に入りに追加";
constexpr const char* kWatchedCaption = "★ お気に入り（外す）";
}  // namespace

std::int64_t FormMain::SteadyMs() const {
  if (s_.steady_ms) return s_.steady_ms();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void FormMain::OpenThreadStore() {
  if (Path_Name.empty()) return;
  threads_ = std::make_unique<store::ThreadStore>(
      Path_Name + store::kStoreFileName,
      store::ImportFiles{Path_Name + "read_counts.txt", Path_Name + "own_comments.txt"});
  SayStoreProblem();
  poller_.SetStore(Threads());
  OpenPageArchive();
  // Lamps lit and not yet visited when the program last ended.
  if (store::ThreadStore* threads = Threads())
    for (const std::string& room : threads->LitRooms())
      if (const int row = FindRoom(room); row >= 0)
        c_.IndicatorShape[static_cast<std::size_t>(row)]->SetFillColor(IndicatorOn);
}

store::ThreadStore* FormMain::Threads() {
  return threads_ && threads_->Usable() ? threads_.get() : nullptr;
}

void FormMain::SayStoreProblem() {
  if (!threads_) return;
  const std::string problem = threads_->TakeProblem();
  if (!problem.empty()) c_.textURL.SetText(problem);
  if (!threads_->Usable()) poller_.SetStore(nullptr);
}

std::optional<board::ThreadKey> FormMain::ArrivedThread() const {
  if (auto key = board::ThreadKey::FromAddress(c_.WB1.LocationURL(), endpoints_.BoardBaseUrl))
    return key;
  return board::ThreadKey::Make(para0, bbs_number);
}

std::vector<int> FormMain::OwnCommentsOf(const std::string& address) {
  store::ThreadStore* threads = Threads();
  const auto key = board::ThreadKey::FromAddress(address, endpoints_.BoardBaseUrl);
  if (!threads || !key) return {};
  const std::optional<store::ThreadRecord> record = threads->Find(*key);
  SayStoreProblem();
  return record ? record->own : std::vector<int>{};
}

void FormMain::RecordOwnComment(const std::string& address, int number) {
  store::ThreadStore* threads = Threads();
  const auto key = board::ThreadKey::FromAddress(address, endpoints_.BoardBaseUrl);
  if (!threads || !key) {
    c_.textURL.SetText("自分の書き込みを記録できませんでした（スレッドの記録が使えません）");
    return;
  }
  if (!threads->AddOwnComment(*key, number)) SayStoreProblem();
  if (s_.watched_changed) s_.watched_changed();
}

void FormMain::KeepLamp(std::size_t row, bool lit) {
  store::ThreadStore* threads = Threads();
  if (!threads) return;
  threads->SetRoomLit(std::string(RoomTable[row].RoomKey), lit);
  SayStoreProblem();
}

void FormMain::timWatch_Timer() {
  poller_.SetFolder(Path_Name);
  // The room the lamps examine next is asked by their search within the minute, if their
  // cycle runs at all.
  const int lamp_next =
      update != 0 && c_.timUpdate.Enabled() ? monitor::PlanTick(update_counter).room_row : -1;
  poller_.WatchTick(SteadyMs(), static_cast<std::int64_t>(LocalMoment(s_.clock.Now())), lamp_next);
}

void FormMain::WatchedChanged() {
  ShowWatchSign();
  if (s_.watched_changed) s_.watched_changed();
}

void FormMain::NewReplies(const board::ThreadKey& key, const std::string& title,
                          const std::vector<int>& replies) {
  WatchedChanged();
  if (replies.empty() || !s_.desktop_notice) return;
  s_.desktop_notice->NotifyThread(key.room, key.number, replies.front(),
                                  RepliesNotice(key, title, static_cast<int>(replies.size())));
}

bool FormMain::IsWatched(const std::string& address) {
  store::ThreadStore* threads = Threads();
  const auto key = board::ThreadKey::FromListLink(address, endpoints_.BoardBaseUrl);
  if (!threads || !key) return false;
  const auto record = threads->Find(*key);
  return record && record->watched;
}

void FormMain::ShowWatchSign() {
  if (!c_.cmdWatch) return;
  const std::string url = c_.WB1.LocationURL();
  const bool thread = board::ThreadKey::FromAddress(url, endpoints_.BoardBaseUrl).has_value();
  c_.cmdWatch->SetCaption(thread && IsWatched(url) ? kWatchedCaption : kAddCaption);
}

void FormMain::WatchLink(const std::string& href, bool watch) {
  const auto key = board::ThreadKey::FromListLink(href, endpoints_.BoardBaseUrl);
  if (!key) {
    c_.textURL.SetText("スレッドのページでお気に入りに追加できます");
    return;
  }
  store::ThreadStore* threads = Threads();
  if (!threads) {
    c_.textURL.SetText("スレッドの記録が使えないため、お気に入りは変えられません");
    return;
  }
  const std::optional<store::ThreadRecord> before = threads->Find(*key);
  std::string title = before ? before->title : "";
  // The open thread: its page's title until a check of its room brings the list's.
  const std::string open = c_.WB1.LocationURL();
  if (title.empty() && board::ThreadKey::FromAddress(open, endpoints_.BoardBaseUrl) == key) {
    title = c_.WB1.LocationName();
    // A page without a title yet is named by its file: no title at all.
    if (open.ends_with("/" + title)) title.clear();
  }
  // Counted from the address where it says the whole count: a thread added from the list
  // is new from here on.
  const int count = board::ParseThreadAddress(href).shown_count;
  if (!threads->SetWatched(*key, watch, title)) {
    SayStoreProblem();
    return;
  }
  if (watch && (!before || before->board_count == 0) && count > 0)
    threads->RecordCounts({{*key, count, ""}}, LocalMoment(s_.clock.Now()));
  const std::string shown = title.empty() ? "スレッド " + key->number : title;
  c_.textURL.SetText(watch ? "お気に入りに追加しました：" + shown
                           : "お気に入りから外しました：" + shown);
  if (watch) poller_.WatchSoon(key->room);
  WatchedChanged();
}

void FormMain::cmdWatch_Click() {
  const std::string url = c_.WB1.LocationURL();
  if (!board::ThreadKey::FromAddress(url, endpoints_.BoardBaseUrl)) {
    c_.textURL.SetText("スレッドを開いてからお気に入りに追加してください");
    return;
  }
  WatchLink(url, !IsWatched(url));
}

void FormMain::cmdWatchList_Click() {
  if (s_.show_watch_list) s_.show_watch_list();
}

void FormMain::Unwatch(const board::ThreadKey& key) {
  WatchLink(key.PageUrl(endpoints_.BoardBaseUrl, 0), false);
}

void FormMain::OpenWatched(const board::ThreadKey& key, int at) {
  store::ThreadStore* threads = Threads();
  const auto record = threads ? threads->Find(key) : std::nullopt;
  // The whole thread, with the count the board last showed: the read log and the count
  // boxes take it as they take a link of the list.
  int count = record ? std::max(record->board_count, record->read_count) : 0;
  if (at > count) count = at;
  if (at > 0) open_at_ = std::make_pair(key, at);
  TryStep([&] {
    c_.WB1.Navigate(count > 0 ? key.PageUrl(endpoints_.BoardBaseUrl, count)
                              : endpoints_.BoardBaseUrl + key.room + "/" + key.number + ".html");
  });
}

void FormMain::NextUnread_Click() {
  store::ThreadStore* threads = Threads();
  const std::optional<WatchRow> next =
      threads ? NextUnread(WatchRows(threads->Watched())) : std::nullopt;
  if (!next) {
    c_.textURL.SetText("お気に入りのスレッドに未読はありません");
    return;
  }
  OpenWatched(next->key);
}

}  // namespace nobaru::main_window
