#pragma once

#include <string>

namespace nobaru::main_window {

// Where the program keeps its files, in order of preference: the folder given with
// --dir; the executable's own folder when it holds "nobaru.ini" (a portable install);
// else $XDG_DATA_HOME/nobaru/ (or ~/.local/share/nobaru/). Always ends in "/".
struct FolderChoice {
  std::string dir_option;      // empty when --dir was not given
  std::string executable_dir;  // empty when unknown
  std::string xdg_data_home;   // empty when unset
  std::string home;
  std::string xdg_cache_home = {};  // empty when unset
};

std::string ResolveProgramFolder(const FolderChoice& choice);

// Where the panes keep their cache: $XDG_CACHE_HOME/nobaru/, else ~/.cache/nobaru/;
// empty when neither is known. Ends in "/".
std::string CacheFolder(const FolderChoice& choice);

// Where the panes keep WebKit's data (cookies, site storage) and cache: "webkit/" in the
// program folder, and CacheFolder(). Each is made when missing. When one cannot be made
// or written, the panes keep nothing beyond the run: WebKit's sandbox cannot start a web
// process on a folder it cannot use.
struct PaneDataFolders {
  std::string data, cache;  // both empty when nothing is kept
  std::string problem;      // why nothing is kept, in Japanese; empty when the folders serve
  bool Kept() const { return problem.empty(); }
};
PaneDataFolders ChoosePaneDataFolders(const FolderChoice& choice);

// Appends "/" unless the text already ends in one.
std::string WithTrailingSlash(std::string folder);

}  // namespace nobaru::main_window
