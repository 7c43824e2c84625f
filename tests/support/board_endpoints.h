#pragma once

// The client's endpoints pointed at a local board started for a test or a benchmark.

#include "core/room_table.h"
#include "tests/support/board_process.h"

namespace nobaru::testing {

inline Endpoints BoardEndpoints(const BoardProcess& board) {
  const std::string& sites = board.SitesUrl();
  return Endpoints{board.BoardUrl(),
                   sites + "home/",
                   sites + "help/",
                   sites + "searchhelp/",
                   sites + "radio/",
                   sites + "show/",
                   sites + "system/mrcamlink/index.cgi?action=listview&cate=8_2"};
}

}  // namespace nobaru::testing
