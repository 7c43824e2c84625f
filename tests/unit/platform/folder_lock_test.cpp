/*
 * FolderLock takes a lock file inside a folder, creating the folder if needed, and reports kHeld,
 * kHeldElsewhere with the holder's pid, or kUnavailable with a Problem text. Each test works under
 * a scratch root named with the process id, which the fixture empties before and after. The checks
 * cover one holder per folder reached by any path, the lock file's mode, release on destruction,
 * and that a spawned child does not keep the lock.
 */
#include "platform/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

extern char** environ;

namespace nobaru::platform {
namespace {

namespace fs = std::filesystem;
using State = FolderLock::State;

class FolderLockTest : public ::testing::Test {
 protected:
  FolderLockTest() {
    // The pid in the name keeps test runs in separate processes out of each other's way.
    root_ = fs::temp_directory_path() / ("nobaru-lock-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~FolderLockTest() override { fs::remove_all(root_); }
  // The trailing slash lets the lock file name be added straight on, as the test does with
  // kFolderLockFileName.
  std::string Folder(const std::string& name) const { return (root_ / name).string() + "/"; }
  fs::path root_;
};

TEST_F(FolderLockTest, OneHolderPerFolderEvenByAnotherPath) {
  auto first = std::make_unique<FolderLock>(Folder("a/b"));  // made when missing
  ASSERT_EQ(first->state(), State::kHeld) << first->Problem();
  const std::string file = Folder("a/b") + kFolderLockFileName;
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The symlink reaches the same folder by another path, and the lock is still seen as taken; the
  // holder is this very process.
  fs::create_directory_symlink(root_ / "a" / "b", root_ / "link");
  FolderLock again(Folder("link"));
  EXPECT_EQ(again.state(), State::kHeldElsewhere);
  EXPECT_EQ(again.Holder(), ::getpid());

  FolderLock other(Folder("c"));
  EXPECT_EQ(other.state(), State::kHeld);

  // Destroying the holder frees the folder for a new lock.
  first.reset();
  FolderLock after(Folder("a/b"));
  EXPECT_EQ(after.state(), State::kHeld);
}

TEST_F(FolderLockTest, AFolderThatCannotBeMadeIsSaid) {
  // A plain file named "file" makes "file/sub" impossible to create, and Problem must name the
  // lock path it tried.
  std::ofstream(root_ / "file") << "x";
  FolderLock lock(Folder("file/sub"));
  EXPECT_EQ(lock.state(), State::kUnavailable);
  EXPECT_NE(lock.Problem().find("file/sub/nobaru.lock"), std::string::npos) << lock.Problem();
}

// A helper started while the program runs must not keep the folder once the program has gone.
TEST_F(FolderLockTest, ChildProcessesDoNotInheritTheLock) {
  auto lock = std::make_unique<FolderLock>(Folder("d"));
  ASSERT_EQ(lock->state(), State::kHeld);
  pid_t child = -1;
  char sleep_path[] = "/bin/sleep", seconds[] = "30";
  char* argv[] = {sleep_path, seconds, nullptr};
  // The child runs while the lock is held, yet once the parent lets go a new lock succeeds, so the
  // child never held it.
  ASSERT_EQ(posix_spawn(&child, sleep_path, nullptr, nullptr, argv, environ), 0);
  lock.reset();
  FolderLock next(Folder("d"));
  EXPECT_EQ(next.state(), State::kHeld);
  // The sleeping child is killed and reaped so it outlives no test.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace nobaru::platform
