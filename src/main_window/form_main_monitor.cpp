// The update monitor: a tick once a minute examines the next room of the cycle, and
// 更新告知 switches it on and off. The poller asks the board and compares; the window
// shows what it found.

#include "core/date_time.h"
#include "core/failure.h"
#include "main_window/form_main.h"
#include "monitor/search_request.h"
#include "monitor/update_monitor.h"

namespace nobaru::main_window {

namespace {
constexpr Rgb kMonitorOff{0, 0, 255};
}  // namespace

monitor::PollerReports FormMain::PollerReportsToWindow() {
  return {.room_lit = [this](std::size_t row) { RoomLit(row); },
          .room_checked =
              [this](std::size_t row, bool answered, const DateTime& when) {
                const std::string caption(RoomTable[row].RoomCaption);
                c_.Shape10.SetToolTipText("更新告知：" + HourMinuteText(when) + " に" + caption +
                                          (answered ? "の新着を確かめました"
                                                    : "の新着を確かめられませんでした"));
              },
          .say = [this](const std::string& text) { c_.textURL.SetText(text); },
          .watched_changed = [this] { WatchedChanged(); },
          .replies =
              [this](const board::ThreadKey& key, const std::string& title,
                     const std::vector<int>& replies) { NewReplies(key, title, replies); },
          .live_grew = [this](const board::ThreadKey& key, const std::string& body,
                              int count) { LiveGrew(key, body, count); },
          .live_checked = [this](const board::ThreadKey& key) { LiveChecked(key); }};
}

void FormMain::PutOutIndicator(std::size_t row) {
  c_.IndicatorShape[row]->SetFillColor(IndicatorOff);
  poller_.RoomVisited(row);
  KeepLamp(row, false);
}

void FormMain::RoomLit(std::size_t row) {
  const bool was_lit = c_.IndicatorShape[row]->FillColor() == IndicatorOn;
  c_.IndicatorShape[row]->SetFillColor(IndicatorOn);
  KeepLamp(row, true);
  if (!was_lit) NoticeRoomLit(row);
}

void FormMain::timUpdate_Timer() {
  // The answer of the previous tick is still out (only a slow board and a short
  // interval get here): this expiry is dropped, as a late timer tick is.
  if (poller_.LampAnswerOut()) return;

  const DateTime now_time = s_.clock.Now();
  const std::string now = ClockText(now_time);
  surl = endpoints_.BoardBaseUrl + "program/search_exec.php3?";
  poller_.SetFolder(Path_Name);

  const monitor::TickPlan plan = monitor::PlanTick(update_counter);
  // Advanced now rather than when the answer is in: a click on 更新告知 made meanwhile
  // finds the cycle as it would after the whole tick.
  update_counter = plan.next_counter;
  if (plan.room_row >= 0)
    surl = monitor::SearchRequest(endpoints_.BoardBaseUrl,
                                  RoomTable[static_cast<std::size_t>(plan.room_row)].SearchFragment,
                                  now, now);
  // The answer may come after others have used surl: the poller keeps its own copy.
  poller_.ExamineRoom(plan.room_row, surl, now_time, SteadyMs());
}

void FormMain::NoticeRoomLit(std::size_t row) {
  // One notice until the user has looked at the room; none while the window is in front.
  if (!s_.desktop_notice || s_.desktop_notice->WindowActive()) return;
  s_.desktop_notice->NotifyRoom(
      row, std::string(RoomTable[row].RoomCaption) + "に新しい書き込みがあります");
}

void FormMain::cmdUpdate_Click() {
  if (update == 0) {
    update_counter = 0;
    update = 1;
    c_.timUpdate.SetEnabled(true);
    c_.Shape10.SetFillColor(MarkerLit);
  } else {
    update = 0;
    c_.timUpdate.SetEnabled(false);
    c_.Shape10.SetFillColor(kMonitorOff);
  }
}

}  // namespace nobaru::main_window
