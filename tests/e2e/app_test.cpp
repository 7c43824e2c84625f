// The nobaru executable itself: its command line, and the closing sequence on signals.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client_process.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "main_window/form_main_layout.h"
#include "platform/gtk/nested_wait.h"
#include "tests/support/board_endpoints.h"
#include "tests/support/board_process.h"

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

// The middle of a control of the main window, in pixels from the window's corner.
std::pair<std::string, std::string> Middle(const main_window::TwipRect& r) {
  return {std::to_string((r.left + r.width / 2) / 15), std::to_string((r.top + r.height / 2) / 15)};
}

// The session ends while the reader is still typing in the comment box: SIGTERM goes through
// the closing, which keeps what stands in the box.
TEST(App, WhatIsBeingTypedIsKeptWhenTheSessionEnds) {
  testing::BoardProcess board;
  const std::string dir = TempFolder("nobaru-app-XXXXXX");
  const std::string logs = TempFolder("nobaru-app-logs-XXXXXX");
  auto vars = board.ClientEnvironment();
  vars["NOBARU_TRACE"] = logs + "trace";
  const auto env = Environment(vars);
  ASSERT_EQ(RunToEnd({"xdotool", "version"}, env).ExitCode(), 0) << "xdotool is needed";
  const auto traced = [&](const std::string& event, const std::string& detail) {
    return WaitPolling([&] { return Traced(logs + "trace", event, detail); }, 30s);
  };
  // A thread of kunedo, the room the window starts in.
  const std::string room = Cp932ToUtf8(
      board.Send("GET", testing::BoardEndpoints(board).RoomUrl(RoomTable[kKunedo])));
  const std::size_t link = room.find("kunedo/");
  ASSERT_NE(link, std::string::npos);
  const std::string number = room.substr(link + 7, 6);

  RunningClient client({NOBARU_CLIENT_BINARY, "--dir", dir}, env, logs + "client");
  const Finished found = RunToEnd(
      {"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--pid",
       std::to_string(client.pid())},
      env);
  const std::string window = found.out.substr(0, found.out.find('\n'));
  ASSERT_FALSE(window.empty()) << found.err;
  ASSERT_TRUE(traced("finished", "WB1")) << client.Stderr();
  const auto click = [&](const main_window::TwipRect& r) {
    const auto [x, y] = Middle(r);
    ASSERT_EQ(RunToEnd({"xdotool", "mousemove", "--window", window, x, y, "click", "1"}, env)
                  .ExitCode(),
              0);
  };
  // The thread by its number (表示), and its comment form below.
  for (const main_window::EntrySpec& e : main_window::kEntries)
    if (e.name == "textMSGNo") click(e.rect);
  ASSERT_EQ(RunToEnd({"xdotool", "key", "ctrl+a", "type", number}, env).ExitCode(), 0);
  for (const main_window::ButtonSpec& b : main_window::kButtons)
    if (b.name == "cmdShowSled") click(b.rect);
  ASSERT_TRUE(traced("finished", "WB2 file://" + dir + "comment.htm")) << client.Stderr();

  // Into the box at the top of the lower pane, typing on without a pause.
  click({main_window::kWB2Rect.left + 900, main_window::kWB2Rect.top + 600, 0, 0});
  const std::string text = "the session ends while this is being typed " + std::string(200, 'x');
  RunningClient typing({"xdotool", "type", "--delay", "40", text}, env, logs + "typing");
  platform::gtk::WaitUntil([] { return false; }, 2500ms);
  EXPECT_EQ(client.Stop(SIGTERM), 0) << client.Stderr();
  typing.Stop(SIGKILL);
  // Killed between a key's press and its release, xdotool leaves that key held in the X
  // server, and its repeats would type into every later test's window.
  std::vector<std::string> release{"xdotool", "keyup"};
  for (char c = 'a'; c <= 'z'; ++c)
    if (text.find(c) != std::string::npos) release.emplace_back(1, c);
  release.emplace_back("space");
  EXPECT_EQ(RunToEnd(release, env).ExitCode(), 0);

  std::string kept;
  ASSERT_NO_THROW(kept = ReadFileBytes(dir + "draft/kunedo_" + number + ".txt"));
  EXPECT_FALSE(kept.empty());
  EXPECT_EQ(text.substr(0, kept.size()), kept);
  std::error_code ignored;
  for (const std::string& folder : {dir, logs}) std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace nobaru::e2e
