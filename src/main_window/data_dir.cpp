/*
 * Chooses the folder the style sheet and pictures are loaded from. DataDirHere gathers the
 * environment variable, the executable's folder and the configured install folder. Candidates
 * turns them into an ordered list, and FindDataDir takes the first folder holding nobaru.css and
 * checks it for every file RequiredDataFiles names.
 */
#include "main_window/data_dir.h"

#include <cstdlib>
#include <filesystem>

#include "core/room_table.h"

namespace nobaru::main_window {

namespace fs = std::filesystem;

namespace {

constexpr int kBuildTreeLevels = 3;

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::vector<fs::path> Candidates(const DataDirChoice& choice) {
  if (!choice.env_dir.empty()) return {fs::path(choice.env_dir)};
  std::vector<fs::path> found;
  if (!choice.executable_dir.empty()) {
    const fs::path exe = fs::path(choice.executable_dir).lexically_normal();
    fs::path level = exe;
    // Checks the executable's folder and at most three parents: /b/src/app/bin looks in itself,
    // /b/src/app, /b/src and /b for CMakeCache.txt; the root stops the climb early.
    for (int i = 0; i <= kBuildTreeLevels; ++i) {
      if (IsFile(level / "CMakeCache.txt")) {
        found.push_back(level / "share" / kDataFolderName);
        break;
      }
      if (!level.has_relative_path()) break;
      level = level.parent_path();
    }
    // Added even when a build tree was found, as the next candidate.
    found.push_back((exe.parent_path() / "share" / kDataFolderName).lexically_normal());
  }
  if (!choice.installed_dir.empty()) found.push_back(fs::path(choice.installed_dir));
  return found;
}

std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::vector<std::string> RequiredDataFiles() {
  std::vector<std::string> files{"nobaru.css", "chat_banner.svg"};
  // One picture per RoomTable entry, named by its RoomKey.
  for (const Room& room : RoomTable) files.push_back("rooms/" + std::string(room.RoomKey) + ".svg");
  return files;
}

DataDirResult FindDataDir(const DataDirChoice& choice) {
  const std::vector<fs::path> candidates = Candidates(choice);
  for (const fs::path& dir : candidates) {
    // The first folder with nobaru.css wins even when other required files are missing there;
    // those are listed in problem instead.
    if (!IsFile(dir / "nobaru.css")) continue;
    DataDirResult result{WithoutTrailingSlash(dir.string()), ""};
    for (const std::string& file : RequiredDataFiles()) {
      if (IsFile(dir / file)) continue;
      result.problem +=
          (result.problem.empty() ? "missing data file: " : ", ") + result.dir + "/" + file;
    }
    return result;
  }
  // With no match, dir is the first candidate, or empty when there are none.
  DataDirResult result{candidates.empty() ? "" : WithoutTrailingSlash(candidates[0].string()),
                       "no data folder holding nobaru.css; looked in:"};
  for (const fs::path& dir : candidates) result.problem += " " + dir.string();
  if (candidates.empty()) result.problem += " (nowhere)";
  return result;
}

std::string ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

DataDirChoice DataDirHere() {
  const char* env = std::getenv("NOBARU_DATA_DIR");
  return {env ? env : "", ExecutableDir(), NOBARU_INSTALLED_DATA_DIR};
}

}  // namespace nobaru::main_window
