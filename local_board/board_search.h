#pragma once

#include <map>
#include <string>
#include <vector>

#include "local_board/board_store.h"

namespace nobaru::local_board {

struct SearchQuery {
  std::vector<std::string> rooms;  // room keys, table order
  Day begin, end;                  // inclusive
  std::vector<std::string> keywords;
  bool any_keyword = false;  // OR instead of AND
};

struct SearchHit {
  const RoomData* room = nullptr;
  const Thread* thread = nullptr;
  const Comment* comment = nullptr;
};

// The search script's fields, raw bytes as decoded from the query (CP932 for text).
using FormFields = std::map<std::string, std::string>;

// Reads the search script's parameters. On failure returns false and puts a Japanese
// explanation into `problem`.
bool ParseSearchQuery(const FormFields& fields, const Day& today, SearchQuery& query,
                      std::string& problem);

// The comments that match, newest first.
std::vector<SearchHit> Search(const BoardStore& store, const SearchQuery& query);

}  // namespace nobaru::local_board
