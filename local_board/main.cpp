// nobaru-board: the local stand-in for the remote board and its companion sites.

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "local_board/board_server.h"
#include "local_board/board_store.h"

namespace {

constexpr const char* kUsage =
    "Usage: nobaru-board [--port N] [--data DIR] [--camera on|off] [--test-hooks] [--help]\n"
    "\n"
    "Serves the local board on http://127.0.0.1:N/ (default 8931) and the companion\n"
    "sites (home, help, search help, radio, show, live-camera directory) on N+1.\n"
    "  --port N        board port; 0 picks two free ports\n"
    "  --data DIR      keep the board in DIR (created when missing); otherwise in memory\n"
    "  --camera on|off state of the live camera at start (default off)\n"
    "  --test-hooks    answer the switches that tests steer the board with, on the sites:\n"
    "                  /control/status?code=500|hang|stall|ok, /control/requests[?clear=1],\n"
    "                  POST /control/camera?state=on|off, /control/markup?style=board|table|plain|fields|colons|anchored,\n"
    "                  /control/list-extra?html=MARKUP[&repeat=N] (put N times at the end of\n"
    "                  every room's list)\n"
    "  --help          show this text\n"
    "On start it prints the two origins, one per line: \"board URL\" and \"sites URL\".\n";

// An empty data_dir means the board stays in memory.
struct Options {
  int port = 8931;
  std::string data_dir;
  nobaru::local_board::BoardOptions board;
};

bool ParsePort(std::string_view text, int& port) {
  // Five digits at most keeps the value within 99999, so it cannot overflow int; "0" asks for free
  // ports.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65534) return false;  // the sites need port + 1
  port = value;
  return true;
}

// 0 to run, 1 when the caller should exit successfully (help), -1 on a usage error.
int ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Without a following argument a value option falls through to the unknown-option error.
    const bool has_value = i + 1 < argc;
    // Options are read left to right, so a bad option before --help is reported and --help after
    // it is never reached.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 1;
    } else if (arg == "--port" && has_value) {
      if (!ParsePort(argv[++i], options.port)) {
        std::fprintf(stderr, "nobaru-board: bad port: %s\n", argv[i]);
        return -1;
      }
    } else if (arg == "--data" && has_value) {
      options.data_dir = argv[++i];
      // An empty directory gives a usage error with no message of its own.
      if (options.data_dir.empty()) return -1;
    } else if (arg == "--camera" && has_value) {
      const std::string_view state = argv[++i];
      if (state != "on" && state != "off") {
        std::fprintf(stderr, "nobaru-board: --camera takes on or off\n");
        return -1;
      }
      options.board.camera_on = state == "on";
    } else if (arg == "--test-hooks") {
      options.board.test_hooks = true;
    } else {
      std::fprintf(stderr, "nobaru-board: unknown or incomplete option: %s\n", argv[i]);
      return -1;
    }
  }
  return 0;
}

gboolean OnSignal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  // Quitting the loop is enough; main removes both signal sources after the loop returns.
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = ParseOptions(argc, argv, options);
  // Exit code 2 marks a usage error, apart from the runtime failures below.
  if (parsed > 0) return EXIT_SUCCESS;
  if (parsed < 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Without this, writing to a client that has closed its socket would end the process.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    // The store is declared before the server, so it outlives the server that holds a reference to
    // it.
    nobaru::local_board::BoardStore store(options.data_dir, std::time(nullptr));
    nobaru::local_board::BoardServer server(store, options.board);
    server.Listen(options.port);

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const guint term = g_unix_signal_add(SIGTERM, OnSignal, loop);
    const guint intr = g_unix_signal_add(SIGINT, OnSignal, loop);
    // Printed only after Listen, so with port 0 the lines show the ports actually chosen. The
    // flush makes them reach a pipe before the loop starts.
    std::printf("board %s\nsites %s\n", server.BoardBase().c_str(), server.SitesBase().c_str());
    std::fflush(stdout);
    g_main_loop_run(loop);
    g_source_remove(term);
    g_source_remove(intr);
    g_main_loop_unref(loop);
  } catch (const nobaru::Failure& failure) {
    std::fprintf(stderr, "nobaru-board: %s\n", failure.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
