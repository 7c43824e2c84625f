/*
 * Builds the board's search address by appending its pieces in a fixed order, and maps a room key
 * to its search fragment through RoomTable.
 */
#include "monitor/search_request.h"

#include "core/cp932.h"
#include "core/room_table.h"

namespace nobaru::monitor {

std::string SearchRequest(std::string_view board_base_url, std::string_view room_fragment,
                          std::string_view begin_date_text, std::string_view end_date_text) {
  std::string url;
  // 120 bytes cover the fixed text and the six date pieces; it is only a capacity hint.
  url.reserve(board_base_url.size() + room_fragment.size() + 120);
  url += board_base_url;
  url += "program/search_exec.php3?";
  url += room_fragment;
  url += "&all_text=&kwd=&method=AND&days=3&date2=1&by=";
  // By character, not byte: the date may have been typed with any characters.
  url += CharSubstr(begin_date_text, 0, 4);
  url += "&bm=";
  // Characters 6-7 of a YYYY-MM-DD text give the month, 9-10 the day.
  url += CharSubstr(begin_date_text, 5, 2);
  url += "&bd=";
  url += CharSubstr(begin_date_text, 8, 2);
  url += "&ay=";
  url += CharSubstr(end_date_text, 0, 4);
  url += "&am=";
  url += CharSubstr(end_date_text, 5, 2);
  url += "&ad=";
  url += CharSubstr(end_date_text, 8, 2);
  return url;
}

std::string_view SearchFragmentFor(std::string_view room_key) {
  const int row = FindRoom(room_key);
  // An unknown room gives an empty fragment.
  if (row < 0) return {};
  return RoomTable[static_cast<std::size_t>(row)].SearchFragment;
}

}  // namespace nobaru::monitor
