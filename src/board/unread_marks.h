#pragma once

// Marks for the links of the thread list, made from the current room's read log: what is
// new since the user last read each thread. They are shown over the list in the pane;
// the list file itself never carries them.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "board/list_page.h"
#include "board/read_log.h"

namespace nobaru::board {

enum class UnreadState {
  None,  // not a thread of this room, or the log cannot tell: no mark
  New,   // a thread not in the log
  More,  // comments beyond the count recorded at the last visit
  Seen,  // nothing beyond it (a deleted comment leaves the count lower)
};

// "new", "more", "seen", or empty for None: the state as the pane's scripts name it.
std::string_view UnreadStateName(UnreadState state);

struct UnreadMark {
  UnreadState state = UnreadState::None;
  std::string text;  // "新", "+N", or empty
  bool operator==(const UnreadMark&) const = default;
};

// A thread's page in room `room_key` on the board at `board_base_url`, as the list links
// it: six digits, "_", the comment count, then the extension.
bool IsRoomThreadLink(std::string_view link, std::string_view board_base_url,
                      std::string_view room_key);

// How far each thread was read in full, by thread number, where that is known beside the
// read log (whose count field keeps only two digits of a count past 99).
using FullCounts = std::map<std::string, int, std::less<>>;

// One mark per link. A link counts when it is a thread address of room `room_key` on the
// board at `board_base_url`: six digits, "_", the comment count, then the extension. The
// thread number and the count come from the address as a page arrival reads them, so a
// link that was read is matched by the slot its visit wrote. A thread in `read_to` is
// measured against its full count; a count the log alone cannot hold (three digits or
// more: the log keeps it cut) gives no figure once read.
std::vector<UnreadMark> UnreadMarks(const std::vector<std::string>& links, const ReadLog& log,
                                    const FullCounts& read_to, std::string_view board_base_url,
                                    std::string_view room_key);

// The marks as data for the pane: a JSON array of [address, text, state] for each link
// that has a mark, each address once. The state is "new", "more" or "seen".
std::string UnreadMarksJson(const std::vector<std::string>& links,
                            const std::vector<UnreadMark>& marks);

}  // namespace nobaru::board
