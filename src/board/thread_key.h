#pragma once

// The one name of a thread: its room and its six-digit number. Made once, from a page's
// address or a link in a list, and used wherever the program speaks of a thread.

#include <optional>
#include <string>
#include <string_view>

namespace nobaru::board {

struct ThreadKey {
  std::string room;    // a RoomKey of RoomTable
  std::string number;  // six decimal digits

  // Nothing unless `room` is a RoomKey and `number` is six decimal digits: the one test of
  // what a thread is.
  static std::optional<ThreadKey> Make(std::string_view room, std::string_view number);

  // The thread of an address on the board: the room is the path's first segment after
  // `board_base_url`, the number the six characters after the fourth "/". Nothing for
  // another site, the board's top page, a script's page or a room of no RoomTable row.
  static std::optional<ThreadKey> FromAddress(std::string_view address,
                                              std::string_view board_base_url);

  // The same for a link of a list page, absolute or "../room/NNNNNN_C.html".
  static std::optional<ThreadKey> FromListLink(std::string_view href,
                                               std::string_view board_base_url);

  // "pelo/012345", for messages and traces.
  std::string Text() const { return room + "/" + number; }
  // The page of the whole thread with `count` comments, as the board's lists link it.
  std::string PageUrl(std::string_view board_base_url, int count) const;

  auto operator<=>(const ThreadKey&) const = default;
};

}  // namespace nobaru::board
