#pragma once

// The thread list read as one line per thread. The board's answer to "what was posted
// since my last visit" has one entry per comment, so one busy thread fills the list; the
// reader wants each thread once, with how much is new in it. The lines are drawn over the
// list in the pane; the list file stays as the board's page was rewritten.

#include <string>
#include <string_view>
#include <vector>

#include "board/list_page.h"
#include "board/unread_marks.h"

namespace nobaru::board {

struct ThreadLine {
  std::string href;    // the thread's link that gives the highest count
  std::string thread;  // its six-digit number
  std::string title;   // the text of its newest entry's link
  int entries = 0;     // how many entries of the list are the thread's: its new comments
  int count = 0;       // the thread's comment count as the board gave it in `href`
  std::string newest;  // the latest stamp among its entries ("yyyy/mm/dd hh:mm:ss"), or empty
  UnreadMark mark;     // of `href`
  bool operator==(const ThreadLine&) const = default;
};

// One line per thread of room `room_key` that `links` lead to, `marks` being the links'
// marks (one each, in order). Newest first: by each thread's latest stamp when every
// thread has one, else in the order the threads first appear, as boards list the newest
// first.
std::vector<ThreadLine> GroupByThread(const std::vector<ListLink>& links,
                                      const std::vector<UnreadMark>& marks,
                                      std::string_view board_base_url, std::string_view room_key);

// The lines as data for the pane: {"byThread": bool, "entries": N, "threads": [{"href",
// "title", "entries", "count", "newest", "mark", "state"}, …]}, "state" being "new",
// "more", "seen" or "" and "newest" shown as "mm/dd hh:mm".
std::string ThreadLinesJson(const std::vector<ThreadLine>& lines, bool by_thread);

}  // namespace nobaru::board
