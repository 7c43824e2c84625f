// The thread in view kept live: the poller asks the board for it again at the thread's
// pace; what is new joins the page in place; new comments count as read once the page has
// shown them. The switch (and Ctrl+L) pauses it for that thread.

#include "board/read_log.h"
#include "board/thread_address.h"
#include "core/date_time.h"
#include "core/failure.h"
#include "main_window/form_main.h"
#include "main_window/form_main_reader.h"
#include "reader/page_protocol.h"
#include "store/thread_store.h"

namespace nobaru::main_window {

namespace {

std::string TimeOfDay(const DateTime& now) {
  const std::string text = ClockText(now);
  const auto space = text.find(' ');
  return space == std::string::npos ? text : text.substr(space + 1);
}

}  // namespace

std::string WithoutNewsCount(const std::string& line) {
  constexpr std::string_view kHead = "新着 ", kTail = " 件", kGap = "　";
  if (!line.starts_with(kHead)) return line;
  std::size_t at = kHead.size();
  const std::size_t digits = at;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
  if (at == digits || line.compare(at, kTail.size(), kTail) != 0) return line;
  at += kTail.size();
  if (at == line.size()) return "";
  if (line.compare(at, kGap.size(), kGap) != 0) return line;
  return line.substr(at + kGap.size());
}

void FormMain::LiveArrival(const std::string& url) {
  const std::string page = url.substr(0, url.find('#'));
  const auto key = board::ThreadKey::FromAddress(page, endpoints_.BoardBaseUrl);
  if (!key || !board::IsWholeThreadAddress(page) || ShowingSavedCopy()) {
    poller_.LiveClose();
    live_key_.reset();
    ShowLiveSwitch();
    return;
  }
  // The page in view came from the board just now: it is the last check, and a thread
  // just opened is asked at the quick pace first.
  const std::int64_t now = SteadyMs();
  poller_.LiveOpen(*key, page, board::ParseThreadAddress(page).shown_count, now, now);
  live_key_ = key;
  live_checked_at_ = TimeOfDay(s_.clock.Now());
  ShowLiveSwitch();
}

void FormMain::timLive_Timer() {
  poller_.SetLiveShown(!s_.window_shown || s_.window_shown());
  poller_.LiveTick(SteadyMs());
  // A thread quiet for long is no longer asked: the switch says so.
  ShowLiveSwitch();
}

void FormMain::cmdLive_Click() {
  if (!live_key_) {
    c_.textURL.SetText("自動更新はスレッドを開いているときに使えます");
    ShowLiveSwitch();
    return;
  }
  // Off (paused, or stopped after a quiet while) turns it on and asks at once.
  const bool on = !poller_.LivePaused(*live_key_) && poller_.LiveThread() == live_key_;
  poller_.SetLivePaused(*live_key_, on);
  c_.textURL.SetText(on ? "このスレッドの自動更新を止めました" : "このスレッドの自動更新を始めました");
  if (!on) timLive_Timer();
  ShowLiveSwitch();
}

void FormMain::ShowLiveSwitch() {
  if (!c_.cmdLive) return;
  LiveShown shown;
  if (!live_key_) {
    shown = {false, "スレッドを開くと、新しいコメントを自動で読み込みます"};
  } else if (poller_.LivePaused(*live_key_)) {
    shown = {false, "このスレッドの自動更新を止めています（押すか Ctrl+L で再開）"};
  } else if (poller_.LiveThread() != live_key_) {
    shown = {false,
             "しばらく新しいコメントがないため、自動更新を止めました（押すか Ctrl+L で再開）"};
  } else {
    shown = {true,
             "新しいコメントを自動で読み込みます。最後に確かめたのは " + live_checked_at_ +
                 "（押すか Ctrl+L で止める）"};
  }
  if (live_shown_ == shown) return;
  live_shown_ = shown;
  c_.cmdLive->Show(shown.on, shown.tooltip);
}

void FormMain::LiveChecked(const board::ThreadKey& key) {
  if (key != live_key_) return;
  live_checked_at_ = TimeOfDay(s_.clock.Now());
  ShowLiveSwitch();
}

void FormMain::LiveGrew(const board::ThreadKey& key, const std::string& body, int count) {
  if (key != live_key_) return;
  // The watch list's figure follows what the board served.
  if (store::ThreadStore* threads = Threads()) {
    threads->RecordCounts({{key, count, ""}}, LocalMoment(s_.clock.Now()));
    SayStoreProblem();
    if (s_.watched_changed) s_.watched_changed();
  }
  ReaderStage(body);
}

void FormMain::LiveNews() {
  if (!reader_.model) return;
  c_.txtAllComment.SetText(std::to_string(reader_.model->Last()));
  // One count of new comments before what the line says: the newest replaces the last.
  const std::string shown = WithoutNewsCount(c_.textURL.Text());
  const std::string note = "新着 " + std::to_string(reader_.model->NewCount()) + " 件";
  c_.textURL.SetText(note + (shown.empty() ? "" : "　" + shown));
  if (title_shown_ && title_shown_->url == reader_.url) title_shown_->line = c_.textURL.Text();
}

void FormMain::OnPage(PaneId from, const reader::protocol::ReaderSeen& m) {
  if (from != PaneId::WB1 || !reader_.model || m.url != reader_.url ||
      m.document != reader_.document || c_.WB1.LocationURL() != m.url)
    return;
  if (reader_.model->Seen(m.no)) RecordSeen(reader_.model->SeenUpTo());
}

void FormMain::RecordSeen(int no) {
  // As the arrival records the thread's address with that count: the read log's line, and
  // the full count beside it.
  const int row = FindRoom(reader_.room);
  if (row < 0 || Path_Name.empty() || !board::IsThreadNumber(reader_.thread)) return;
  const std::string address =
      endpoints_.BoardBaseUrl + reader_.room + "/" + reader_.thread + "_" + std::to_string(no) + ".html";
  const std::string path = Path_Name + ReadLogFile(RoomTable[static_cast<std::size_t>(row)]);
  try {
    board::ReadLog log = board::LoadReadLog(path);
    board::RecordVisit(log, reader_.thread, std::to_string(board::ParseThreadAddress(address).recorded));
    board::SaveReadLog(path, log);
  } catch (const Failure&) {
    c_.textURL.SetText("既読記録を保存できませんでした（新しいコメントを読んだことを記録できません）");
    return;
  }
  store::ThreadStore* threads = Threads();
  const auto key = board::ThreadKey::FromAddress(address, endpoints_.BoardBaseUrl);
  if (!threads || !key) return;
  threads->RecordRead(*key, no, "");
  SayStoreProblem();
  if (s_.watched_changed) s_.watched_changed();
}

}  // namespace nobaru::main_window
