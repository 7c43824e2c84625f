// One のばる per program folder: a second start on the same folder brings the running one
// forward (or says that it runs) and ends; a start on another folder runs beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client_process.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "platform/folder_lock.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

const std::string kIni =
    "\x8e\x52\x93\x63\r\nhimitsu\r\nyamada@example.jp\r\n\r\n2001/12/24 21:05:33\r\n"
    " 1 \r\n 0 \r\n 1 \r\n 1 \r\n 0 \r\n 1 \r\n";  // handle 山田 in CP932

bool StartedUp(const std::string& dir) { return std::filesystem::is_directory(dir + "log"); }

TEST(FolderClaim, OneClientPerFolderAndAnyNumberOfFolders) {
  const std::string dir = TempFolder("nobaru-claim-XXXXXX");
  const std::string other = TempFolder("nobaru-claim-XXXXXX");
  const std::string logs = TempFolder("nobaru-claim-err-XXXXXX");
  WriteFileAtomically(dir + "nobaru.ini", kIni);
  const auto env = Environment({});

  RunningClient first({NOBARU_CLIENT_BINARY, "--dir", dir}, env, logs + "first");
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }, 20s)) << first.Stderr();

  const Finished second = RunToEnd({NOBARU_CLIENT_BINARY, "--dir", dir}, env);
  EXPECT_EQ(second.ExitCode(), 0) << second.err;
  EXPECT_NE(second.err.find("already running on " + dir + "; its window was brought forward"),
            std::string::npos)
      << second.err;

  // Where the running one cannot be reached (no session bus, no display to show a
  // message in), the start says so on stderr and fails.
  const Finished unreached =
      RunToEnd({NOBARU_CLIENT_BINARY, "--dir", dir},
               Environment({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}},
                           {"DISPLAY", "WAYLAND_DISPLAY"}));
  EXPECT_EQ(unreached.ExitCode(), 1) << unreached.err;
  EXPECT_NE(unreached.err.find("already running on " + dir + " (process " +
                               std::to_string(first.pid()) + ")"),
            std::string::npos)
      << unreached.err;

  EXPECT_TRUE(first.Running());
  EXPECT_EQ(ReadFileBytes(dir + "nobaru.ini"), kIni);  // nothing written by the later starts
  EXPECT_FALSE(std::filesystem::exists(dir + "wb1.htm"));

  RunningClient beside({NOBARU_CLIENT_BINARY, "--dir", other}, env, logs + "beside");
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(other); }, 20s)) << beside.Stderr();
  EXPECT_TRUE(beside.Running()) << beside.Stderr();
  EXPECT_EQ(beside.Stop(), 0) << beside.Stderr();
  EXPECT_EQ(ReadTextLines(other + "nobaru.ini").size(), 11u);

  EXPECT_TRUE(first.Running());
  EXPECT_EQ(first.Stop(), 0) << first.Stderr();
  const auto lines = ReadTextLines(dir + "nobaru.ini");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "山田");
  EXPECT_NE(lines[4], "2001/12/24 21:05:33");  // the first one's closing write
  // And the folder is free once it has ended.
  EXPECT_EQ(platform::FolderLock(dir).state(), platform::FolderLock::State::kHeld);

  for (const std::string& d : {dir, other, logs}) std::filesystem::remove_all(d);
}

}  // namespace
}  // namespace nobaru::e2e
