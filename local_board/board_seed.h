#pragma once

#include <ctime>
#include <vector>

#include "local_board/board_store.h"

namespace nobaru::local_board {

// Fills `rooms` (keyed, empty) with the demo board as it stands at `now`: the same board
// on every start of the same day. Threads are numbered from next_thread on, in the order
// they were started; next_thread ends past the last one.
void SeedBoard(std::time_t now, std::vector<RoomData>& rooms, int& next_thread);

}  // namespace nobaru::local_board
