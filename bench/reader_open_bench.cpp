// From the load end of a 1,000-comment thread page to the page standing at its first unread
// comment, beside the page's own load time, in the real window under a display; and the
// longest stall of the main loop meanwhile.
#include <benchmark/benchmark.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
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

constexpr int kComments = 1000;
constexpr double kGoalMs = 50;

struct Sample {
  double load_ms, jump_ms, stall_ms;
};
std::vector<Sample> samples;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A thread of kComments comments in kunedo, every tenth quoting the one before it and some
// holding a word the reader hides; its number.
std::string MakeThread(const nobaru::testing::BoardProcess& board) {
  const std::string made = board.Send("POST", board.BoardUrl() + "program/new_sl.php3",
                                      "room_name=kunedo&title=bench&name=a&msg=first");
  const std::size_t at = made.find("_1.html");
  if (at == std::string::npos || at < 6) return "";
  const std::string number = made.substr(at - 6, 6);
  for (int n = 2; n <= kComments; ++n) {
    std::string msg = "comment+" + std::to_string(n) + "+of+a+long+thread";
    if (n % 10 == 0) msg += "+%3E%3E" + std::to_string(n - 1);
    if (n % 97 == 0) msg += "+hideme";
    board.Send("POST", board.BoardUrl() + "program/comment.php3",
               "room_name=kunedo&num=" + number + "&name=b&msg=" + msg);
  }
  return number;
}

void BM_OpenAtFirstUnread(benchmark::State& state) {
  nobaru::testing::BoardProcess board;
  const std::string number = MakeThread(board);
  if (number.empty()) {
    state.SkipWithError("the board made no thread");
    return;
  }
  gchar* tmp = g_dir_make_tmp("nobaru-bench-XXXXXX", nullptr);
  const std::string dir = std::string(tmp) + "/";
  g_free(tmp);
  std::filesystem::create_directories(dir + "log");
  {
    std::string log = number + ",500\r\n";
    for (int i = 1; i < 100; ++i) log += "100000,0\r\n";
    std::ofstream(dir + "log/kunedo.log", std::ios::binary) << log;
    std::ofstream(dir + "hidden.txt", std::ios::binary) << "word:hideme\r\n";
  }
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

  const std::string url = board.BoardUrl() + "kunedo/" + number + "_" +
                          std::to_string(kComments) + ".html";
  Clock::time_point started{}, finished{}, applied{};
  auto* web = WEBKIT_WEB_VIEW(view->wb1().Widget().gobj());
  const gulong watch = g_signal_connect(
      web, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer p) {
        if (event == WEBKIT_LOAD_FINISHED) *static_cast<Clock::time_point*>(p) = Clock::now();
      }),
      &finished);
  auto message = view->wb1().PageMessage.connect([&](const std::string& m) {
    // The decisions that moved the page to its first unread comment.
    if (m.find("\"type\":\"Reader.Applied\"") != std::string::npos && m.find("\"top\":0,") == std::string::npos)
      applied = Clock::now();
  });
  // The main loop's longest gap between two ticks, from the load end to the jump: the time
  // the reader's work runs in.
  Clock::time_point last_tick = Clock::now();
  double stall_ms = 0;
  auto ticker = Glib::signal_timeout().connect(
      [&] {
        const Clock::time_point now = Clock::now();
        if (finished != Clock::time_point{} && applied == Clock::time_point{})
          stall_ms = std::max(stall_ms, Ms(now - std::max(last_tick, finished)));
        last_tick = now;
        return true;
      },
      2);

  for (auto _ : state) {
    finished = applied = Clock::time_point{};
    WaitUntil([] { return false; }, 300ms);  // the loop at rest
    last_tick = Clock::now();
    stall_ms = 0;
    started = Clock::now();
    view->wb1().Navigate(url);
    if (!WaitUntil([&] { return applied != Clock::time_point{} && finished != Clock::time_point{}; },
                   30s)) {
      state.SkipWithError("the page was not applied");
      break;
    }
    WaitUntil([] { return false; }, 100ms);
    const Sample s{Ms(finished - started), Ms(applied - finished), stall_ms};
    state.SetIterationTime(s.jump_ms / 1000.0);
    samples.push_back(s);
  }
  ticker.disconnect();
  message.disconnect();
  g_signal_handler_disconnect(web, watch);
  view.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenAtFirstUnread)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check()) {
    std::fprintf(stderr, "nobaru_reader_bench: no display; run under scripts/with-display.sh\n");
    return 1;
  }
  Gtk::init_gtkmm_internals();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (samples.empty()) return 1;
  std::vector<double> load, jump, stall;
  for (const Sample& s : samples) {
    load.push_back(s.load_ms);
    jump.push_back(s.jump_ms);
    stall.push_back(s.stall_ms);
  }
  const double jump_ms = Median(jump), load_ms = Median(load);
  const double worst_stall = *std::max_element(stall.begin(), stall.end());
  std::printf("\nA thread page of %d comments, read up to 500, opened in the main pane:\n", kComments);
  std::printf("  the page's own load (navigate -> load end), median of %zu: %.1f ms\n",
              samples.size(), load_ms);
  std::printf("  load end -> at its first unread comment, median: %.1f ms  (%.2f x the load;"
              " goal <= %.0f ms)   %s\n",
              jump_ms, jump_ms / load_ms, kGoalMs, jump_ms <= kGoalMs ? "ok" : "OVER");
  std::printf("  longest main-loop stall from load end to the jump: %.1f ms  (goal <= %.0f ms)   %s\n", worst_stall,
              kGoalMs, worst_stall <= kGoalMs ? "ok" : "OVER");
  return 0;
}
