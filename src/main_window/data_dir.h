#pragma once

#include <string>
#include <vector>

#include "core/version.h"

namespace nobaru::main_window {

// The data folder's name under share/, in the build tree and in an install.
inline constexpr const char* kDataFolderName = kAppId;

// Where the style sheet and the pictures may be.
struct DataDirChoice {
  std::string env_dir;         // $NOBARU_DATA_DIR: when set, the only place looked at
  std::string executable_dir;  // empty when unknown
  std::string installed_dir;   // the data folder of the configured install prefix
};

// The choice for this process: its environment, its executable, its build configuration.
DataDirChoice DataDirHere();

// The files the windows cannot do without, relative to the data folder.
std::vector<std::string> RequiredDataFiles();

struct DataDirResult {
  std::string dir;      // no trailing "/"
  std::string problem;  // empty when every required file is there
};

// The first folder holding "nobaru.css" of: the build tree the executable sits in (the
// nearest folder at most three levels up holding CMakeCache.txt, its share/<name>), the
// install the executable sits in (../share/<name>), the configured install folder.
// `problem` names each missing required file, or every place looked at.
DataDirResult FindDataDir(const DataDirChoice& choice);

// The folder of the running executable; empty when unknown.
std::string ExecutableDir();

}  // namespace nobaru::main_window
