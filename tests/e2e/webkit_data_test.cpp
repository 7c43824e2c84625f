// WebKit's own data (cookies, storage, media keys) stays in the program folder and its
// cache under XDG_CACHE_HOME: a start with --dir leaves nothing in XDG_DATA_HOME.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "client_process.h"
#include "tests/support/board_process.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

TEST(WebKitData, StaysInTheProgramFolder) {
  testing::BoardProcess board;
  const std::string home = TempFolder("nobaru-home-XXXXXX");
  const std::string dir = TempFolder("nobaru-dir-XXXXXX");
  const std::string logs = TempFolder("nobaru-err-XXXXXX");
  auto vars = board.ClientEnvironment();
  vars.insert({{"HOME", home},
               {"XDG_DATA_HOME", home + "data"},
               {"XDG_CACHE_HOME", home + "cache"},
               {"XDG_CONFIG_HOME", home + "config"}});
  const auto env = Environment(vars);

  RunningClient client({NOBARU_CLIENT_BINARY, "--dir", dir}, env, logs + "client");
  // WebKit makes its folder once its processes run for the panes.
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::is_directory(dir + "webkit"); }, 20s))
      << client.Stderr();
  WaitUntil([] { return false; }, 2s);  // the panes' pages arrive meanwhile
  EXPECT_TRUE(client.Running()) << client.Stderr();
  EXPECT_EQ(client.Stop(), 0) << client.Stderr();
  EXPECT_TRUE(std::filesystem::exists(dir + "nobaru.ini"));
  EXPECT_FALSE(std::filesystem::exists(home + "data/nobaru"));
  EXPECT_FALSE(std::filesystem::exists(home + ".local/share/nobaru"));

  std::error_code ignored;
  for (const std::string& folder : {home, dir, logs}) std::filesystem::remove_all(folder, ignored);
}

// A program folder that cannot hold WebKit's data: the panes keep nothing beyond the run,
// WebKit's sandboxed web process still shows their pages, and a window says what is wrong.
TEST(WebKitData, AFolderThatCannotHoldItStillGivesAWindowThatSaysSo) {
  testing::BoardProcess board;
  const std::string home = TempFolder("nobaru-home-XXXXXX");
  const std::string logs = TempFolder("nobaru-err-XXXXXX");
  std::ofstream(home + "plain") << "x";
  std::filesystem::create_directories(home + "folder");
  std::ofstream(home + "folder/webkit") << "x";
  const struct {
    std::string dir;
    std::size_t windows;  // the main window and its message
  } cases[] = {{home + "plain", 2}, {home + "folder", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    std::filesystem::remove(logs + "trace");
    auto vars = board.ClientEnvironment();
    vars.insert({{"HOME", home},
                 {"XDG_DATA_HOME", home + "data"},
                 {"XDG_CACHE_HOME", home + "cache"},
                 {"XDG_CONFIG_HOME", home + "config"},
                 {"NOBARU_TRACE", logs + "trace"}});
    const auto env = Environment(vars);
    RunningClient client({NOBARU_CLIENT_BINARY, "--dir", c.dir}, env, logs + "client");
    // The help page, shown by a web process of WebKit's sandbox.
    EXPECT_TRUE(WaitPolling(
        [&] { return Traced(logs + "trace", "finished", "WB1 " + board.SitesUrl() + "help/"); },
        30s))
        << client.Stderr();
    ASSERT_TRUE(client.Running()) << client.Stderr();
    const Finished shown =
        RunToEnd({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(client.pid())}, env);
    EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'),
              static_cast<long>(c.windows))
        << shown.out << shown.err;
    EXPECT_EQ(client.Stop(), 0) << client.Stderr();
  }
  std::error_code ignored;
  for (const std::string& folder : {home, logs}) std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace nobaru::e2e
