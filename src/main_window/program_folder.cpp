/*
 * Decides where the program keeps its files, and where the web panes keep WebKit data and cache,
 * from the values passed in FolderChoice. ChoosePaneDataFolders builds on ResolveProgramFolder and
 * CacheFolder, then makes and tests each folder.
 */
#include "main_window/program_folder.h"

#include <filesystem>

#include "core/failure.h"
#include "core/settings_file.h"
#include "core/text_file.h"

namespace nobaru::main_window {

// An empty text becomes "/".
std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ResolveProgramFolder(const FolderChoice& choice) {
  // --dir is made absolute against the current directory and normalized, so "a/../b" becomes the
  // current directory's "b/".
  if (!choice.dir_option.empty())
    return WithTrailingSlash(
        std::filesystem::absolute(choice.dir_option).lexically_normal().string());
  if (!choice.executable_dir.empty()) {
    const std::string dir = WithTrailingSlash(choice.executable_dir);
    std::error_code ec;
    // The error_code overload makes an unreadable path fall through to the next choice instead of
    // throwing.
    if (std::filesystem::is_regular_file(dir + kSettingsFileName, ec)) return dir;
  }
  // Relative values of XDG_DATA_HOME are invalid and must be ignored.
  if (!choice.xdg_data_home.empty() && choice.xdg_data_home.front() == '/')
    return WithTrailingSlash(choice.xdg_data_home) + "nobaru/";
  if (choice.home.empty()) throw Failure("no folder for the program's files: HOME is not set");
  return WithTrailingSlash(choice.home) + ".local/share/nobaru/";
}

std::string CacheFolder(const FolderChoice& choice) {
  if (!choice.xdg_cache_home.empty() && choice.xdg_cache_home.front() == '/')
    return WithTrailingSlash(choice.xdg_cache_home) + "nobaru/";
  if (choice.home.empty()) return "";
  return WithTrailingSlash(choice.home) + ".cache/nobaru/";
}

PaneDataFolders ChoosePaneDataFolders(const FolderChoice& choice) {
  PaneDataFolders folders;
  try {
    folders.data = ResolveProgramFolder(choice) + "webkit/";
  } catch (const Failure&) {
    // Without a program folder both folders are dropped, not only the data one.
    return {"", "", "のばるのファイルを置くフォルダーが決まりません"};
  }
  folders.cache = CacheFolder(choice);
  for (const std::string& folder : {folders.data, folders.cache}) {
    if (folder.empty()) continue;  // WebKit's own choice
    try {
      EnsureDirectory(folder);
      CheckFolderWritable(folder);
    } catch (const UnusableFolder& e) {
      return {"", "", folder + " を使えません（" + e.what() + "）"};
    }
  }
  return folders;
}

}  // namespace nobaru::main_window
