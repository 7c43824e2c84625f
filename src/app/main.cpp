// のばる: a desktop client for the board.

#include <glib-unix.h>
#include <gtkmm.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/application.h"
#include "app/folder_claim.h"
#include "app/start_message.h"
#include "app/trace_rounds.h"
#include "core/version.h"
#include "main_window/data_dir.h"
#include "platform/gtk/loop_watch.h"

namespace {

constexpr const char* kUsage =
    "Usage: nobaru [--dir DIR] [--help] [--version]\n"
    "\n"
    "  --dir DIR   keep nobaru.ini, wb1.htm, comment.htm and log/ in DIR\n"
    "              (default: the program's own folder when it holds nobaru.ini,\n"
    "              else $XDG_DATA_HOME/nobaru, else ~/.local/share/nobaru)\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "One のばる runs per folder: starting it again on the same folder brings the\n"
    "running window to the front.\n"
    "\n"
    "Each board address can be overridden with an environment variable:\n"
    "NOBARU_BOARD_BASE_URL, NOBARU_HOME_SITE_BASE_URL, NOBARU_HELP_SITE_BASE_URL,\n"
    "NOBARU_SEARCH_HELP_BASE_URL, NOBARU_RADIO_SITE_URL, NOBARU_SHOW_SITE_URL,\n"
    "NOBARU_LIVE_CAM_DIRECTORY_URL.\n";

constexpr const char* kNoDataMessage =
    "のばるのデータファイルが見つからないため、起動できません。インストールし直してください。";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Logging out or Ctrl+C runs the same closing sequence as the close boxes.
gboolean CloseOnSignal(gpointer data) {
  static_cast<nobaru::app::Application*>(data)->CloseAll();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char* argv[]) {
  // The window is controls and two panes drawn on the CPU: GTK's GL renderer adds nothing,
  // and without a GPU (software GL) it cost ~90 MiB and shader compiling on every start.
  // A renderer named in the environment still wins. Set before any thread exists.
  g_setenv("GSK_RENDERER", "cairo", FALSE);
  nobaru::platform::gtk::StartTraceLoopWatch();
  nobaru::main_window::FolderChoice folder{"", nobaru::main_window::ExecutableDir(),
                                           Env("XDG_DATA_HOME"), Env("HOME"),
                                           Env("XDG_CACHE_HOME")};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      std::cout << nobaru::kProgramCaption << '\n';
      return 0;
    } else if (arg == "--dir" && i + 1 < argc) {
      folder.dir_option = argv[++i];
    } else if (arg.rfind("--dir=", 0) == 0) {
      folder.dir_option = arg.substr(6);
    } else {
      std::cerr << "nobaru: unknown option " << arg << "\n\n" << kUsage;
      return 2;
    }
  }

  const nobaru::Endpoints endpoints = nobaru::Endpoints::FromEnvironment();
  if (const std::string problem = endpoints.Problem(); !problem.empty()) {
    std::cerr << "nobaru: " << problem << '\n';
    return 2;
  }

  // Started from the menu there is no terminal to read stderr: say it in a window too.
  if (const auto data = nobaru::main_window::FindDataDir(nobaru::main_window::DataDirHere());
      !data.problem.empty()) {
    std::cerr << "nobaru: " << data.problem << '\n';
    nobaru::app::ShowStartMessage(std::string(kNoDataMessage) + "\n\n" + data.problem);
    return 1;
  }

  nobaru::app::FolderClaim claim(folder);
  if (!claim.Ours()) return claim.HandOver();
  Gtk::Window::set_default_icon_name(nobaru::kAppId);
  nobaru::app::Application app(endpoints, folder);
  claim.AnswerLaterStarts();
  nobaru::app::TraceRounds trace_rounds(app);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, &CloseOnSignal, &app);
  char* app_argv[] = {argv[0], nullptr};
  return app.Run(1, app_argv);
}
