// のばる: a desktop client for the board.

#include <glib-unix.h>
#include <gtkmm.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/application.h"
#include "core/version.h"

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
    "Each board address can be overridden with an environment variable:\n"
    "NOBARU_BOARD_BASE_URL, NOBARU_HOME_SITE_BASE_URL, NOBARU_HELP_SITE_BASE_URL,\n"
    "NOBARU_SEARCH_HELP_BASE_URL, NOBARU_RADIO_SITE_URL, NOBARU_SHOW_SITE_URL,\n"
    "NOBARU_LIVE_CAM_DIRECTORY_URL.\n";

std::string ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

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
  nobaru::main_window::FolderChoice folder{"", ExecutableDir(), Env("XDG_DATA_HOME"), Env("HOME")};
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

  nobaru::app::Application app(endpoints, folder);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, &CloseOnSignal, &app);
  char* app_argv[] = {argv[0], nullptr};
  return app.Run(1, app_argv);
}
