#pragma once

// The board's search request: one address made by plain concatenation, with no
// escaping, validation or padding of any piece.

#include <string>
#include <string_view>

namespace nobaru::monitor {

// board_base_url + "program/search_exec.php3?" + room_fragment + the fixed part +
// by/bm/bd from characters 1-4, 6-7, 9-10 of begin_date_text and ay/am/ad from the
// same characters of end_date_text. A piece past the end of its text is shorter or empty.
std::string SearchRequest(std::string_view board_base_url, std::string_view room_fragment,
                          std::string_view begin_date_text, std::string_view end_date_text);

// The room's SearchFragment from RoomTable; empty when no RoomKey equals room_key
// exactly (case-sensitive).
std::string_view SearchFragmentFor(std::string_view room_key);

}  // namespace nobaru::monitor
