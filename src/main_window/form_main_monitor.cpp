// The update monitor: a tick once a minute examines the next room of the cycle, and
// 更新告知 switches it on and off.

#include "core/date_time.h"
#include "core/failure.h"
#include "main_window/form_main.h"
#include "monitor/search_request.h"
#include "monitor/update_monitor.h"

namespace nobaru::main_window {

namespace {
constexpr Rgb kMonitorOff{0, 0, 255};
}  // namespace

void FormMain::PutOutIndicator(std::size_t row) {
  c_.IndicatorShape[row]->SetFillColor(IndicatorOff);
  ++indicator_put_out_[row];
}

void FormMain::timUpdate_Timer() {
  // The answer of the previous tick is still out (only a slow board and a short
  // interval get here): this expiry is dropped, as a late timer tick is.
  if (tick_fetch_) return;

  const DateTime now_time = s_.clock.Now();
  const std::string now = ClockText(now_time);
  surl = endpoints_.BoardBaseUrl + "program/search_exec.php3?";
  // Without a known folder the log would land in whatever the working folder is: it
  // then reads and writes nothing, like a missing log folder.
  monitor::UpdateSlots slots;
  if (!Path_Name.empty())
    slots = monitor::ReadUpdateLog(Path_Name + std::string(monitor::kUpdateLogName));

  const monitor::TickPlan plan = monitor::PlanTick(update_counter);
  // Advanced now rather than when the answer is in: a click on 更新告知 made meanwhile
  // finds the cycle as it would after the whole tick.
  update_counter = plan.next_counter;
  if (plan.room_row < 0) {
    SaveUpdateLog(slots);
    return;
  }

  const auto row = static_cast<std::size_t>(plan.room_row);
  surl = monitor::SearchRequest(endpoints_.BoardBaseUrl, RoomTable[row].SearchFragment, now, now);
  const std::string url = surl;  // the answer may come after others have used surl
  const unsigned put_out = indicator_put_out_[row];
  try {
    tick_fetch_ = s_.Inet1.OpenURLAsync(
        url, [this, row, slots, put_out, now_time](const platform::FetchResult& answer) {
          timUpdate_Answer(row, slots, put_out, now_time, answer);
        });
  } catch (const Failure& e) {
    timUpdate_Answer(row, slots, put_out, now_time, platform::FetchResult{false, "", e.what()});
  }
}

void FormMain::timUpdate_Answer(std::size_t row, monitor::UpdateSlots slots, unsigned put_out,
                                const DateTime& checked_at, const platform::FetchResult& answer) {
  tick_fetch_.reset();
  const Room& room = RoomTable[row];
  const auto slot = static_cast<std::size_t>(room.MonitorSlot);

  // A failed fetch and an empty page both leave the fingerprint empty: no change is seen.
  std::string print = answer.ok ? monitor::AsLogged(monitor::Fingerprint(answer.body)) : "";
  if (print.empty()) print = slots[slot];
  // A room never examined before has nothing to compare with: what is seen now is the
  // start, not news.
  const bool changed = !slots[slot].empty() && slots[slot] != print;
  // Chosen or listed while the answer was out: that came after this examination.
  if (changed && put_out == indicator_put_out_[row]) {
    const bool was_lit = c_.IndicatorShape[row]->FillColor() == IndicatorOn;
    c_.IndicatorShape[row]->SetFillColor(IndicatorOn);
    if (!was_lit) NoticeRoomLit(row);
  }
  slots[slot] = print;
  SaveUpdateLog(slots);

  const std::string caption(room.RoomCaption);
  const bool checked = answer.ok && !answer.body.empty();
  c_.Shape10.SetToolTipText(checked ? "更新告知：" + HourMinuteText(checked_at) + " に" + caption +
                                          "の新着を確かめました"
                                    : "更新告知：" + HourMinuteText(checked_at) + " に" + caption +
                                          "の新着を確かめられませんでした");
  if (!checked && !monitor_failing_)
    c_.textURL.SetText("更新告知：" + caption + "の新着を確かめられませんでした");
  monitor_failing_ = !checked;
}

void FormMain::NoticeRoomLit(std::size_t row) {
  // One notice until the user has looked at the room; none while the window is in front.
  if (!s_.desktop_notice || s_.desktop_notice->WindowActive()) return;
  s_.desktop_notice->NotifyRoom(
      row, std::string(RoomTable[row].RoomCaption) + "に新しい書き込みがあります");
}

void FormMain::SaveUpdateLog(const monitor::UpdateSlots& slots) {
  const bool saved = TryStep([&] {
    if (Path_Name.empty()) throw Failure("the program folder is not known");
    monitor::WriteUpdateLog(Path_Name + std::string(monitor::kUpdateLogName), slots);
  });
  if (!saved && !update_log_failing_)
    c_.textURL.SetText("更新告知：" + std::string(monitor::kUpdateLogName) +
                       " に書き込めませんでした");
  update_log_failing_ = !saved;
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
