#pragma once

#include <string>
#include <string_view>

#include "local_board/board_store.h"

namespace nobaru::local_board {

struct SiteContext {
  std::string board_base;  // "http://127.0.0.1:8931/"
  std::string sites_base;  // "http://127.0.0.1:8932/"
  bool camera_on = false;
  Day today;
};

// The companion sites' page at `path` (home, help, search help, radio, show, live-camera
// directory), UTF-8. `cate` is the directory's category. False when there is no such page.
bool SitePage(std::string_view path, std::string_view cate, const SiteContext& context,
              std::string& page);

// The name the client's camera poll looks for in the directory.
inline constexpr std::string_view kLiveCamName = "ぴよけらライブカム";

}  // namespace nobaru::local_board
