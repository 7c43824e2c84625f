// The reader's work in the real window under a display, each beside the page's own load
// measured in the same run:
// - a 1,000-comment thread of the local board opened at its first unread comment: navigate
//   -> the page standing there, beside the same page loaded and laid out in a bare web view,
//   and the main loop's longest stall from the load's end;
// - ten new comments joining that page (a newer copy handed to it): the page's own work;
// - that thread opened from its saved copy with the board stopped, beside it opened from
//   the board;
// - pages of 1,000, 10,000 and 100,000 comments, one comment of 5,000 anchors, and 10,000
//   hidden comments: the page's work in all, its longest slice, the longest the page left a
//   call unanswered, and the main loop's longest stall.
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
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/cp932.h"
#include "main_window/form_main_view.h"
#include "platform/event_gate.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/nested_wait.h"
#include "reader/page_protocol.h"
#include "store/page_archive.h"
#include "tests/support/board_endpoints.h"
#include "tests/support/board_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nobaru::platform::gtk::WaitUntil;
namespace protocol = nobaru::reader::protocol;

constexpr int kComments = 1000;
constexpr double kGoalMs = 50;
constexpr double kAppendGoalMs = 16;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A thread of `count` comments in kunedo, every tenth quoting the one before it and some
// holding a word the reader hides; its number.
std::string MakeThread(const nobaru::testing::BoardProcess& board, int count) {
  const std::string made = board.Send("POST", board.BoardUrl() + "program/new_sl.php3",
                                      "room_name=kunedo&title=bench&name=a&msg=first");
  const std::size_t at = made.find("_1.html");
  if (at == std::string::npos || at < 6) return "";
  const std::string number = made.substr(at - 6, 6);
  for (int n = 2; n <= count; ++n) {
    std::string msg = "comment+" + std::to_string(n) + "+of+a+long+thread";
    if (n % 10 == 0) msg += "+%3E%3E" + std::to_string(n - 1);
    if (n % 97 == 0) msg += "+hideme";
    board.Send("POST", board.BoardUrl() + "program/comment.php3",
               "room_name=kunedo&num=" + number + "&name=b&msg=" + msg);
  }
  return number;
}

// The window on a fresh program folder where thread `number` was read up to `read` and
// "hideme" is hidden, against `board`.
struct Window {
  std::string dir;
  nobaru::Endpoints endpoints;
  std::unique_ptr<nobaru::platform::gtk::DesktopServices> services;
  std::unique_ptr<nobaru::main_window::FormMainView> view;

  // What the main pane's scripts said, as it came.
  std::vector<std::function<void(const protocol::Incoming&)>> listeners;
  sigc::connection messages;

  Window(const nobaru::testing::BoardProcess& board, const std::string& number, int read) {
    gchar* tmp = g_dir_make_tmp("nobaru-bench-XXXXXX", nullptr);
    dir = std::string(tmp) + "/";
    g_free(tmp);
    std::filesystem::create_directories(dir + "log");
    std::string log = number + "," + std::to_string(read).substr(0, 2) + "\r\n";
    for (int i = 1; i < 100; ++i) log += "100000,0\r\n";
    std::ofstream(dir + "log/kunedo.log", std::ios::binary) << log;
    std::ofstream(dir + "read_counts.txt", std::ios::binary)
        << "kunedo," << number << "," << read << "\r\n";
    std::ofstream(dir + "hidden.txt", std::ios::binary) << "word:hideme\r\n";
    endpoints = nobaru::testing::BoardEndpoints(board);
    services = std::make_unique<nobaru::platform::gtk::DesktopServices>(nobaru::platform::ProgramGate());
    view = std::make_unique<nobaru::main_window::FormMainView>(
        endpoints, nobaru::main_window::FolderChoice{dir, "", "", ""}, *services);
    view->present();
    messages = view->wb1().PageMessage.connect([this](const std::string& m) {
      if (const auto message = protocol::Parse(m))
        for (const auto& listen : listeners) listen(*message);
    });
  }
  ~Window() {
    messages.disconnect();
    view.reset();
    std::filesystem::remove_all(dir);
  }
  bool Started() {
    return WaitUntil(
        [&] { return view->wb1().LocationURL() == endpoints.HelpSiteBaseUrl + "index.htm"; }, 20s);
  }
  WebKitWebView* Web() { return WEBKIT_WEB_VIEW(view->wb1().Widget().gobj()); }
};

// The main loop's longest gap between two ticks while `on` says so.
struct StallWatch {
  Clock::time_point last = Clock::now();
  double longest = 0;
  std::function<bool()> on;
  sigc::connection ticker;
  explicit StallWatch(std::function<bool()> watching) : on(std::move(watching)) {
    ticker = Glib::signal_timeout().connect(
        [this] {
          const Clock::time_point now = Clock::now();
          if (on()) longest = std::max(longest, Ms(now - last));
          last = now;
          return true;
        },
        2);
  }
  ~StallWatch() { ticker.disconnect(); }
};

// The longest a call of nothing waited for the page's answer, asking again and again.
struct AnswerWatch {
  WebKitWebView* web;
  double longest = 0;
  bool out = false, stop = false;
  Clock::time_point sent;
  sigc::connection ticker;
  explicit AnswerWatch(WebKitWebView* w) : web(w) {
    ticker = Glib::signal_timeout().connect(
        [this] {
          if (stop) return false;
          if (out) {
            longest = std::max(longest, Ms(Clock::now() - sent));
            return true;
          }
          out = true;
          sent = Clock::now();
          webkit_web_view_evaluate_javascript(
              web, "0", -1, nullptr, nullptr, nullptr,
              [](GObject* o, GAsyncResult* r, gpointer p) {
                if (JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(o), r, nullptr))
                  g_object_unref(v);
                auto* self = static_cast<AnswerWatch*>(p);
                self->longest = std::max(self->longest, Ms(Clock::now() - self->sent));
                self->out = false;
              },
              this);
          return true;
        },
        20);
  }
  ~AnswerWatch() {
    ticker.disconnect();
    // An answer still out must not reach a watch that is gone.
    WaitUntil([&] { return !out; }, 30s);
  }
};

struct OpenSample {
  double load_ms, jump_ms, stall_ms, collect_ms, apply_ms, floor_ms, layout_ms, floor_layout_ms;
};

// The floor: the same page in a bare web view of the pane's size, with nothing of ours in
// it, navigate -> load end and laid out.
struct BareView {
  GtkWidget* window;
  WebKitWebView* web;
  Clock::time_point finished{};
  double layout_ms = 0;  // of the last load: load end -> laid out
  BareView(int width, int height) {
    window = gtk_window_new();
    web = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_widget_set_size_request(GTK_WIDGET(web), width, height);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(web));
    gtk_window_present(GTK_WINDOW(window));
    g_signal_connect(web, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer p) {
                       if (event == WEBKIT_LOAD_FINISHED) static_cast<BareView*>(p)->finished = Clock::now();
                     }),
                     this);
  }
  ~BareView() { gtk_window_destroy(GTK_WINDOW(window)); }
  // Each load begins from a blank view at rest.
  void Blank() {
    webkit_web_view_load_uri(web, "about:blank");
    WaitUntil([&] { return !webkit_web_view_is_loading(web); }, 10s);
    WaitUntil([] { return false; }, 300ms);
    finished = Clock::time_point{};
  }
  double Load(const std::string& url) {
    Blank();
    const Clock::time_point started = Clock::now();
    webkit_web_view_load_uri(web, url.c_str());
    if (!WaitUntil([&] { return finished != Clock::time_point{}; }, 30s) || !LaidOut()) return -1;
    return Ms(Clock::now() - started);
  }
  // The same page as the scaling shows it, with the longest a call of nothing waited for
  // the view meanwhile: navigate -> load end and laid out, then a second at rest.
  double LoadHtml(const std::string& html, const std::string& url, double* unanswered) {
    Blank();
    auto answers = std::make_unique<AnswerWatch>(web);
    const Clock::time_point started = Clock::now();
    webkit_web_view_load_html(web, html.c_str(), url.c_str());
    if (!WaitUntil([&] { return finished != Clock::time_point{}; }, 600s) || !LaidOut()) return -1;
    const double load = Ms(Clock::now() - started);
    WaitUntil([] { return false; }, 1s);
    answers->stop = true;
    *unanswered = answers->longest;
    return load;
  }
  // Asks for a layout once the load has ended, as the reader's jump does; sets layout_ms.
  bool LaidOut() {
    // The answer may come after this call has given up on it: it sets a flag the call
    // shares, not one of its own.
    auto laid_out = std::make_shared<bool>(false);
    webkit_web_view_evaluate_javascript(
        web, "document.documentElement.getBoundingClientRect().height", -1, nullptr, nullptr, nullptr,
        [](GObject* o, GAsyncResult* r, gpointer p) {
          std::unique_ptr<std::shared_ptr<bool>> flag(static_cast<std::shared_ptr<bool>*>(p));
          if (JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(o), r, nullptr))
            g_object_unref(v);
          **flag = true;
        },
        new std::shared_ptr<bool>(laid_out));
    if (!WaitUntil([&] { return *laid_out; }, 600s)) return false;
    layout_ms = Ms(Clock::now() - finished);
    return true;
  }
};
std::vector<OpenSample> open_samples;
std::vector<double> append_work;

void BM_OpenAtFirstUnread(benchmark::State& state) {
  nobaru::testing::BoardProcess board;
  const std::string number = MakeThread(board, kComments);
  if (number.empty()) {
    state.SkipWithError("the board made no thread");
    return;
  }
  Window w(board, number, 500);
  if (!w.Started()) {
    state.SkipWithError("the window did not load its start page");
    return;
  }
  const std::string url = board.BoardUrl() + "kunedo/" + number + "_" + std::to_string(kComments) + ".html";
  Clock::time_point finished{}, applied{};
  double collect = 0, apply = 0, layout = 0;
  const gulong watch = g_signal_connect(
      w.Web(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer p) {
        if (event == WEBKIT_LOAD_FINISHED) *static_cast<Clock::time_point*>(p) = Clock::now();
      }),
      &finished);
  w.listeners.push_back([&](const protocol::Incoming& m) {
    // Each part says the work of the whole collection so far.
    if (const auto* c = std::get_if<protocol::ReaderComments>(&m); c && !c->staged)
      collect = std::max(collect, c->work);
    // The decisions that moved the page to its first unread comment.
    if (const auto* a = std::get_if<protocol::ReaderApplied>(&m)) {
      apply += a->work;
      if (a->top > 0) {
        applied = Clock::now();
        // The slice that jumps holds our last tasks and the layout the jump asks for.
        layout = a->slices == 1 ? a->longest - a->work : -1;
      }
    }
  });
  StallWatch stalls([&] { return finished != Clock::time_point{} && applied == Clock::time_point{}; });
  BareView bare(std::max(200, w.view->wb1().Widget().get_width()),
                std::max(200, w.view->wb1().Widget().get_height()));

  for (auto _ : state) {
    finished = applied = Clock::time_point{};
    collect = apply = layout = 0;
    WaitUntil([] { return false; }, 300ms);  // the loop at rest
    stalls.longest = 0;
    const Clock::time_point started = Clock::now();
    w.view->wb1().Navigate(url);
    if (!WaitUntil([&] { return applied != Clock::time_point{} && finished != Clock::time_point{}; }, 30s)) {
      state.SkipWithError("the page was not applied");
      break;
    }
    WaitUntil([] { return false; }, 100ms);
    const double floor = bare.Load(url);
    if (floor < 0) {
      state.SkipWithError("the bare view did not load the page");
      break;
    }
    const OpenSample s{Ms(finished - started), Ms(applied - finished), stalls.longest, collect, apply, floor,
                       layout, bare.layout_ms};
    state.SetIterationTime(std::max(0.0, s.jump_ms) / 1000.0);
    open_samples.push_back(s);
  }
  g_signal_handler_disconnect(w.Web(), watch);

  // Ten new comments join the page: the newer copy's text is handed to it.
  for (int round = 0; round < 5 && !open_samples.empty(); ++round) {
    const int first = kComments + 1 + round * 10;
    for (int n = first; n < first + 10; ++n)
      board.Send("POST", board.BoardUrl() + "program/comment.php3",
                 "room_name=kunedo&num=" + number + "&name=c&msg=new+" + std::to_string(n) + "+%3E%3E" +
                     std::to_string(n - 5));
    const std::string newer = nobaru::Cp932ToUtf8(board.Send("GET", url));
    double work = 0;
    bool staged = false, placed = false;
    w.listeners.push_back([&](const protocol::Incoming& m) {
      if (const auto* c = std::get_if<protocol::ReaderComments>(&m); c && c->staged) {
        work += c->work;
        staged = true;
      }
      if (const auto* a = std::get_if<protocol::ReaderApplied>(&m); a && staged) {
        work += a->work;
        placed = true;
      }
    });
    w.view->form().ReaderStage(newer);
    const bool joined = WaitUntil([&] { return placed; }, 30s);
    w.listeners.pop_back();
    if (!joined) break;
    append_work.push_back(work);
  }
}
BENCHMARK(BM_OpenAtFirstUnread)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same thread opened from the board, and then, with the board stopped, from its saved
// copy: navigate -> standing at its first unread comment, each way.
std::vector<double> online_opens, offline_opens;

void BM_OpenOfflineBesideOnline(benchmark::State& state) {
  auto board = std::make_unique<nobaru::testing::BoardProcess>();
  const std::string number = MakeThread(*board, kComments);
  if (number.empty()) {
    state.SkipWithError("the board made no thread");
    return;
  }
  Window w(*board, number, 500);
  if (!w.Started()) {
    state.SkipWithError("the window did not load its start page");
    return;
  }
  const std::string url = board->BoardUrl() + "kunedo/" + number + "_" + std::to_string(kComments) + ".html";
  Clock::time_point applied{};
  w.listeners.push_back([&](const protocol::Incoming& m) {
    if (const auto* a = std::get_if<protocol::ReaderApplied>(&m); a && a->top > 0 && a->url == url)
      applied = Clock::now();
  });
  const auto open = [&](const std::function<bool()>& shown) {
    WaitUntil([] { return false; }, 300ms);  // the loop at rest
    applied = Clock::time_point{};
    const Clock::time_point started = Clock::now();
    w.view->wb1().Navigate(url);
    if (!WaitUntil([&] { return applied != Clock::time_point{} && shown(); }, 30s)) return -1.0;
    return Ms(applied - started);
  };
  nobaru::main_window::FormMain& form = w.view->form();
  for (auto _ : state) {
    for (int i = 0; i < 7; ++i) {
      const double ms = open([&] { return !form.ShowingSavedCopy(); });
      if (ms < 0) {
        state.SkipWithError("the thread did not open from the board");
        return;
      }
      online_opens.push_back(ms);
    }
    const nobaru::board::ThreadKey key{"kunedo", number};
    if (!form.Archive() ||
        !WaitUntil([&] { return form.Archive()->SavesPending() == 0 && form.Archive()->Find(key); }, 30s)) {
      state.SkipWithError("the thread's copy was not saved");
      return;
    }
    board->Stop();
    board.reset();
    for (int i = 0; i < 7; ++i) {
      const double ms = open([&] { return form.ShowingSavedCopy(); });
      if (ms < 0) {
        state.SkipWithError("the saved copy did not open");
        return;
      }
      offline_opens.push_back(ms);
    }
    state.SetIterationTime(Median(offline_opens) / 1000.0);
  }
}
BENCHMARK(BM_OpenOfflineBesideOnline)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- scaling, on pages made here and shown at a board address ------------------------

struct Scale {
  const char* what;
  int comments;
  bool flood = false;     // one comment of 5,000 anchors
  bool all_hidden = false;
};
struct ScaleSample {
  const Scale* scale;
  double load_ms, work_ms, longest_slice_ms, unanswered_ms, stall_ms, done_ms;
  int slices;
  double bare_load_ms = -1, bare_unanswered_ms = -1;  // the same page in a bare web view
};
std::vector<ScaleSample> scale_samples;

std::string ScalePage(const Scale& s, const std::string& number) {
  std::string page =
      "<html><head><meta charset=\"utf-8\"><title>bench</title></head><body>\n<h2>bench</h2>\n";
  page.reserve(static_cast<std::size_t>(s.comments) * 200);
  for (int n = 1; n <= s.comments; ++n) {
    page += "<hr>\n<a name=\"c" + std::to_string(n) + "\"></a><p>投稿番号 " + std::to_string(n) +
            "　<b>b</b>　<small>2026/12/13 21:00:00</small>　<a href=\"" + number + "_slink_" +
            std::to_string(n) + ".html\">この発言へのリンク</a></p>\n<blockquote>comment " +
            std::to_string(n) + " of a long thread";
    if (n % 10 == 0) page += " &gt;&gt;" + std::to_string(n - 1);
    if (s.all_hidden || n % 97 == 0) page += " hideme";
    if (s.flood && n == 2)
      for (int i = 0; i < 5000; ++i) page += " &gt;&gt;1";
    page += "</blockquote>\n";
  }
  return page + "<hr>\n<form method=\"POST\" action=\"../program/comment.php3\"><textarea name=\"msg\">"
                "</textarea></form>\n</body></html>\n";
}

void BM_Scaling(benchmark::State& state) {
  static const Scale kScales[] = {
      {"1,000 comments", 1000},
      {"10,000 comments", 10000},
      {"100,000 comments", 100000},
      {"1,000 comments, one of 5,000 anchors", 1000, true},
      {"10,000 comments, all hidden", 10000, false, true},
  };
  const Scale& scale = kScales[state.range(0)];
  nobaru::testing::BoardProcess board;
  const std::string number = "123456";
  Window w(board, number, scale.comments / 2);
  if (!w.Started()) {
    state.SkipWithError("the window did not load its start page");
    return;
  }
  const std::string html = ScalePage(scale, number);
  const std::string url = board.BoardUrl() + "kunedo/" + number + "_" + std::to_string(scale.comments) + ".html";
  for (auto _ : state) {
    Clock::time_point finished{};
    int applies = 0;
    bool complete = false;
    Clock::time_point last{};  // this page's last message
    double collect = 0, work = 0, longest = 0;
    int slices = 0;
    // The window's start page has its own load and messages: the page at rest first, and
    // then only this page's count.
    WaitUntil([] { return false; }, 300ms);
    w.listeners.assign(1, [&](const protocol::Incoming& m) {
      if (const auto* c = std::get_if<protocol::ReaderComments>(&m); c && !c->staged && c->url == url) {
        last = Clock::now();
        collect = std::max(collect, c->work);  // so far, in each part
        longest = std::max(longest, c->longest);
        complete = complete || c->complete;
      }
      if (const auto* a = std::get_if<protocol::ReaderApplied>(&m); a && a->url == url) {
        last = Clock::now();
        ++applies;
        work += a->work;
        longest = std::max(longest, a->longest);
        slices += a->slices;
      }
    });
    const gulong watch = g_signal_connect(
        w.Web(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer p) {
          if (event == WEBKIT_LOAD_FINISHED) *static_cast<Clock::time_point*>(p) = Clock::now();
        }),
        &finished);
    bool loading = true;
    StallWatch stalls([&] { return loading; });
    auto answers = std::make_unique<AnswerWatch>(w.Web());
    const Clock::time_point started = Clock::now();
    webkit_web_view_load_html(w.Web(), html.c_str(), url.c_str());
    // Done once every part is in and decided, and the page has had nothing more to say
    // for a while (a part handed over twice is decided once).
    const bool done = WaitUntil(
        [&] { return complete && applies > 0 && Clock::now() - last > 1s; }, 600s);
    const Clock::time_point ended = last;
    loading = false;
    answers->stop = true;
    const double unanswered = answers->longest;
    answers.reset();
    g_signal_handler_disconnect(w.Web(), watch);
    if (!done) {
      state.SkipWithError("the page's work did not end");
      break;
    }
    work += collect;
    state.SetIterationTime(work / 1000.0);
    scale_samples.push_back({&scale, Ms(finished - started), work, longest, unanswered, stalls.longest,
                             Ms(ended - started), slices});
  }
  if (scale_samples.empty() || scale_samples.back().scale != &scale) return;
  // The floor: how long the page alone leaves a bare view of the pane's size unanswered.
  BareView bare(std::max(200, w.view->wb1().Widget().get_width()),
                std::max(200, w.view->wb1().Widget().get_height()));
  double bare_unanswered = -1;
  const double bare_load = bare.LoadHtml(html, url, &bare_unanswered);
  if (bare_load >= 0) {
    scale_samples.back().bare_load_ms = bare_load;
    scale_samples.back().bare_unanswered_ms = bare_unanswered;
  }
}
BENCHMARK(BM_Scaling)->DenseRange(0, 4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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
  if (!open_samples.empty()) {
    std::vector<double> load, jump, stall, collect, apply, floor, over, layout, floor_layout;
    for (const OpenSample& s : open_samples) {
      floor.push_back(s.floor_ms);
      over.push_back(s.load_ms + s.jump_ms - s.floor_ms);
      load.push_back(s.load_ms);
      jump.push_back(s.jump_ms);
      stall.push_back(s.stall_ms);
      collect.push_back(s.collect_ms);
      apply.push_back(s.apply_ms);
      if (s.layout_ms >= 0) layout.push_back(s.layout_ms);
      floor_layout.push_back(s.floor_layout_ms);
    }
    const double jump_ms = Median(jump), load_ms = Median(load);
    const double worst_stall = *std::max_element(stall.begin(), stall.end());
    std::printf("\nA thread page of %d comments, read up to 500, opened in the main pane (medians of %zu):\n",
                kComments, open_samples.size());
    std::printf("  the page's own load in a bare web view of the pane's size, laid out (the floor): %.1f ms\n", Median(floor));
    std::printf("  navigate -> standing at its first unread comment: the floor + %.1f ms  (goal <= + %.0f ms)   %s\n",
                Median(over), kGoalMs, Median(over) <= kGoalMs ? "ok" : "OVER");
    std::printf("  of which in the main pane: navigate -> load end %.1f ms, load end -> standing %.1f ms\n", load_ms,
                jump_ms);
    std::printf("  of the page's script: finding the comments %.1f ms, applying the decisions %.1f ms\n",
                Median(collect), Median(apply));
    if (!layout.empty())
      std::printf("  the layout the jump asks for %.1f ms; in the bare view, load end -> laid out %.1f ms\n",
                  Median(layout), Median(floor_layout));
    std::printf("  longest main-loop stall from load end to the jump: %.1f ms  (goal <= %.0f ms)   %s\n",
                worst_stall, kGoalMs, worst_stall <= kGoalMs ? "ok" : "OVER");
  }
  if (!append_work.empty())
    std::printf("  ten new comments joining it, the page's work (median of %zu): %.1f ms  (goal <= %.0f ms)   %s\n",
                append_work.size(), Median(append_work), kAppendGoalMs,
                Median(append_work) <= kAppendGoalMs ? "ok" : "OVER");
  if (!online_opens.empty() && !offline_opens.empty()) {
    const double online = Median(online_opens), offline = Median(offline_opens);
    std::printf("\nThe same thread opened at its first unread comment (navigate -> standing there; medians of %zu):\n"
                "  from the board %.1f ms, from its saved copy with the board down %.1f ms: ratio %.2f"
                "  (goal <= 1.00)   %s\n",
                offline_opens.size(), online, offline, offline / online, offline <= online ? "ok" : "OVER");
  }
  if (!scale_samples.empty()) {
    std::printf("\nThe page's work by its size (shown at a board address; per 1,000 comments beside it):\n");
    std::printf("  %-38s %9s %9s %7s %9s %11s %9s %9s   %-21s\n", "page", "load", "work", "/1000", "slice max",
                "unanswered", "stall", "all done", "bare: load, unanswered");
    for (const ScaleSample& s : scale_samples)
      std::printf("  %-38s %7.0f ms %7.0f ms %7.1f %7.0f ms %9.0f ms %7.0f ms %7.0f ms   %7.0f ms %7.0f ms\n",
                  s.scale->what, s.load_ms, s.work_ms, s.work_ms * 1000.0 / s.scale->comments, s.longest_slice_ms,
                  s.unanswered_ms, s.stall_ms, s.done_ms, s.bare_load_ms, s.bare_unanswered_ms);
    std::printf("  (work: the script's own time; slice max: its longest run without yielding, the layout its\n"
                "   jump asks for included, goal <= %.0f ms; unanswered: the longest a call of nothing waited\n"
                "   for the page; stall: the main loop's; bare: the same page in a bare web view, laid out)\n",
                kGoalMs);
  }
  return open_samples.empty() && scale_samples.empty() ? 1 : 0;
}
