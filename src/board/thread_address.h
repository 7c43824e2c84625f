#pragma once

// What the client learns from the address of a page in the main pane: whether it is a
// page of the board, and for a thread page its number and comment figures. Positions
// are counted in characters, so an address with non-ASCII text still counts right.

#include <string>
#include <string_view>

namespace nobaru::board {

// A page of the board: the address holds the board's base address anywhere.
bool IsBoardPage(std::string_view address, std::string_view board_base_url);

struct ThreadAddress {
  // The six characters after the fourth "/"; fewer when the address ends sooner. Each
  // "/" is looked for after the one before, and from the front again when that one was
  // missing: with fewer than four "/" that is the first six characters (one or three
  // "/", or none) or the six after the first "/" (two).
  std::string bbs_number;
  // The whole number between the eighth character after the fourth "/" and the first
  // "." from that "/" on; 0 when that text is empty, not a number, or above 32767.
  int shown_count = 0;
  // The count kept in the read log: one to three digits taken from the characters 7 to 9
  // after the fourth "/", cut where the first of them to be "." stands; 0 to 999.
  int recorded = 0;
};

ThreadAddress ParseThreadAddress(std::string_view address);

// Whether the page at a board address is the whole thread and its address carries the
// thread's comment count: "…/room/NNNNNN_C.html", also with a "#place" in the page. A
// comment's own page ("NNNNNN_slink_CCCCCC.html"), the thread by number alone
// ("NNNNNN.html", which the number box opens), an address with a query and any other page
// say nothing of how many comments the thread has.
bool IsWholeThreadAddress(std::string_view address);

// The pattern, as a browser's allow list takes it, of the board's pages that may be whole
// threads ("…/NNNNNN_C.html" under the board's address). Such lists match any port, so
// the port is left out.
std::string WholeThreadPagePattern(std::string_view board_base_url);

// A real thread number: six decimal digits. Only these go into a read log or a comment
// form; other board pages (the top page, a script's page) record nothing.
bool IsThreadNumber(std::string_view text);

// A number typed into the thread-number box, without the blanks around it (ASCII blanks,
// tabs and the full-width blank the navigation buttons leave there).
std::string TrimmedThreadNumber(std::string_view typed);

}  // namespace nobaru::board
