// The nobaru executable itself: its command line, and the closing sequence on signals.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;

// Runs the client with `args`; its exit status and what it printed on stdout.
std::pair<int, std::string> RunClient(const std::vector<std::string>& args) {
  std::vector<gchar*> argv{const_cast<gchar*>(NOBARU_CLIENT_BINARY)};
  for (const auto& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  EXPECT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                           nullptr, &status, nullptr));
  std::string printed = out ? out : "";
  g_free(out);
  return {status, printed};
}

TEST(App, CommandLine) {
  const auto [help_status, help] = RunClient({"--help"});
  EXPECT_EQ(help_status, 0);
  EXPECT_NE(help.find("--dir DIR"), std::string::npos);
  const auto [version_status, version] = RunClient({"--version"});
  EXPECT_EQ(version_status, 0);
  EXPECT_EQ(version, "のばる  Ver.3.1\n");
  EXPECT_NE(RunClient({"--bogus"}).first, 0);
}

// Logging out or Ctrl+C closes the window as the close box does: the settings are written.
TEST(App, SignalsRunTheClosingSequence) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    gchar* made = g_dir_make_tmp("nobaru-app-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    const std::string dir = std::string(made) + "/";
    g_free(made);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(NOBARU_CLIENT_BINARY, NOBARU_CLIENT_BINARY, "--dir", dir.c_str(), nullptr);
      _exit(127);
    }
    // The log folder appears when the start-up has run.
    EXPECT_TRUE(
        platform::gtk::WaitUntil([&] { return std::filesystem::is_directory(dir + "log"); }, 20s));
    kill(pid, sig);
    int status = -1;
    const bool ended =
        platform::gtk::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20s);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "signal " << sig;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << sig;
    ASSERT_TRUE(std::filesystem::exists(dir + "nobaru.ini")) << "signal " << sig;
    EXPECT_EQ(ReadTextLines(dir + "nobaru.ini").size(), 11u);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace nobaru::e2e
