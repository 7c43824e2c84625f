#include "main_window/data_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace nobaru::main_window {
namespace {

namespace fs = std::filesystem;

class DataDirTest : public ::testing::Test {
 protected:
  DataDirTest() {
    root_ = fs::temp_directory_path() / ("nobaru-data-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~DataDirTest() override { fs::remove_all(root_); }

  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }
  void Touch(const std::string& relative) const {
    fs::create_directories(fs::path(Path(relative)).parent_path());
    std::ofstream(Path(relative)) << "x";
  }
  // A data folder with every required file.
  void MakeData(const std::string& relative) const {
    for (const std::string& file : RequiredDataFiles()) Touch(relative + "/" + file);
  }

  fs::path root_;
};

// The build tree first, then the install beside the executable, then the configured one.
TEST_F(DataDirTest, LooksInTheBuildTreeThenTheInstall) {
  const std::string share = std::string("share/") + kDataFolderName;
  Touch("build/CMakeCache.txt");
  MakeData("build/" + share);
  MakeData("prefix/" + share);
  MakeData("configured");
  const std::string configured = Path("configured");

  struct Case {
    std::string exe_dir, expected;
  };
  const Case cases[] = {
      {"build/src/app", "build/" + share},    // the client in the build tree
      {"build/tests/e2e", "build/" + share},  // the test programs
      {"build/local_board", "build/" + share},
      {"prefix/bin", "prefix/" + share},  // an install, wherever its prefix is
      {"elsewhere/bin", "configured"},    // the program moved out of its install
  };
  for (const Case& c : cases) {
    const DataDirResult found = FindDataDir({"", Path(c.exe_dir), configured});
    EXPECT_EQ(found.dir, Path(c.expected)) << c.exe_dir;
    EXPECT_EQ(found.problem, "") << c.exe_dir;
  }
  // A build tree deeper than three levels above the program is not its build tree.
  Touch("deep/CMakeCache.txt");
  MakeData("deep/" + share);
  EXPECT_EQ(FindDataDir({"", Path("deep/a/b/c/d"), configured}).dir, configured);
}

TEST_F(DataDirTest, TheEnvironmentOverridesAndMissingFilesAreNamed) {
  MakeData("prefix/share/" + std::string(kDataFolderName));
  Touch("partial/nobaru.css");
  const DataDirResult partial = FindDataDir({Path("partial") + "/", Path("prefix/bin"), ""});
  EXPECT_EQ(partial.dir, Path("partial"));
  EXPECT_NE(partial.problem.find(Path("partial/rooms/pelo.svg")), std::string::npos)
      << partial.problem;
  EXPECT_NE(partial.problem.find(Path("partial/rooms/rimaso.svg")), std::string::npos);

  const DataDirResult nowhere = FindDataDir({"", Path("empty/bin"), Path("none")});
  EXPECT_NE(nowhere.problem.find("nobaru.css"), std::string::npos);
  EXPECT_NE(nowhere.problem.find(Path("empty/share/") + kDataFolderName), std::string::npos)
      << nowhere.problem;
  EXPECT_NE(nowhere.problem.find(Path("none")), std::string::npos) << nowhere.problem;
}

}  // namespace
}  // namespace nobaru::main_window
