#pragma once

#include <string>

#include "local_board/board_store.h"

namespace nobaru::local_board {

// A room on disk: a header line, then one record a line ("T" a thread, "C" one of its
// comments), fields separated by tabs, tabs and line breaks inside a field escaped.
std::string SerializeRoom(const RoomData& room);

// Fills room.threads from a room file's bytes. Throws Failure naming `where` and the line
// when the bytes are not a room file, or a thread has no comments.
void ParseRoom(const std::string& bytes, const std::string& where, RoomData& room);

}  // namespace nobaru::local_board
