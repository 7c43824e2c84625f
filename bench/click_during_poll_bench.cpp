// How long a click on a room button waits while the update monitor's fetch is out: the
// board holds the monitor's request for 3 s, a click comes in meanwhile, and the time runs
// from the click to the room's marker changing, in the real window under a display.
#include <benchmark/benchmark.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "main_window/form_main_view.h"
#include "platform/event_gate.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/nested_wait.h"
#include "tests/support/board_endpoints.h"
#include "tests/support/board_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nobaru::platform::gtk::WaitUntil;

constexpr auto kBoardDelay = 3s;
constexpr double kGoalMs = 100;

std::vector<double> samples_ms;

void BM_ClickWhileTheMonitorWaits(benchmark::State& state) {
  nobaru::testing::BoardProcess board;
  gchar* tmp = g_dir_make_tmp("nobaru-bench-XXXXXX", nullptr);
  const std::string dir = std::string(tmp) + "/";
  g_free(tmp);
  auto endpoints = nobaru::testing::BoardEndpoints(board);
  nobaru::platform::gtk::DesktopServices services(nobaru::platform::ProgramGate());
  auto view = std::make_unique<nobaru::main_window::FormMainView>(
      endpoints, nobaru::main_window::FolderChoice{dir, "", "", ""}, services);
  view->present();
  if (!WaitUntil(
          [&] { return view->wb1().LocationURL() == endpoints.HelpSiteBaseUrl + "index.htm"; },
          20s)) {
    state.SkipWithError("the window did not load its start page");
    return;
  }

  // Alternate two rooms, so that every click changes a marker.
  const std::size_t rooms[] = {4, 1};
  std::size_t turn = 0;
  for (auto _ : state) {
    const std::size_t row = rooms[turn++ % 2];
    board.Control("/control/status?code=hang");
    view->form().update_counter = 0;
    std::thread release([&] {
      std::this_thread::sleep_for(kBoardDelay);
      board.Control("/control/status?code=ok");
    });
    // The tick and the click both come from the main loop, as the timer's and a user's do.
    Glib::signal_idle().connect_once(
        [&] { nobaru::platform::ProgramGate().Post([&] { view->form().timUpdate_Timer(); }); });

    // The click, while the tick is under way.
    Clock::time_point clicked{}, changed{};
    Glib::signal_timeout().connect_once(
        [&] {
          clicked = Clock::now();
          g_signal_emit_by_name(view->button(std::string(nobaru::RoomTable[row].RoomButton)).gobj(),
                                "clicked");
        },
        200);
    WaitUntil(
        [&] {
          return clicked != Clock::time_point{} &&
                 view->form().para0 == nobaru::RoomTable[row].RoomKey;
        },
        10s);
    changed = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(changed - clicked).count();
    state.SetIterationTime(ms / 1000.0);
    samples_ms.push_back(ms);

    release.join();
    WaitUntil(
        [&] { return !view->form().MonitorAnswerOut() && !nobaru::platform::ProgramGate().Busy(); },
        25s);
  }
  view.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ClickWhileTheMonitorWaits)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check()) {
    std::fprintf(stderr, "nobaru_click_bench: no display; run under scripts/with-display.sh\n");
    return 1;
  }
  Gtk::init_gtkmm_internals();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (samples_ms.empty()) return 1;
  std::sort(samples_ms.begin(), samples_ms.end());
  const double median = samples_ms[samples_ms.size() / 2];
  std::printf("\nClick on a room button while the monitor waits %lld s for the board:\n",
              static_cast<long long>(kBoardDelay.count()));
  std::printf("  click -> marker, median of %zu: %.1f ms  (goal <= %.0f ms)   %s\n",
              samples_ms.size(), median, kGoalMs, median <= kGoalMs ? "ok" : "OVER");
  return 0;
}
