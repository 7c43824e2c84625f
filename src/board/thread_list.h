#pragma once

// The clean-up of a room's thread list before it is shown: header cut, links made
// absolute, small print and link targets removed. Pure functions over UTF-8 text;
// every position is counted in characters. Exposed step by step because the list
// command shows a progress text between the steps.

#include <string>
#include <string_view>

namespace nobaru::board {

// "<html>" followed by the page from character e + 246 on (1-based), where e is the
// position of the first "リマ熱", or 0 when the page has none.
std::string CutHeader(std::string_view page);

// Replaces "../" by `board_base_url` for as long as the first "../" stands after
// position 1; each search starts again from the front of the changed text.
// Throws nobaru::Failure when the base URL could rebuild a "../" of its own (it
// contains one, or begins with "/" or "./"), since the replacement would never end.
std::string MakeLinksAbsolute(std::string_view p, std::string_view board_base_url);

// Removes every "<small>", including those that a removal joins together.
std::string RemoveSmallTags(std::string_view p);

// Removes every "target=" together with the 8 characters after it (15 characters,
// fewer at the end of the text), including occurrences that a removal joins together.
std::string RemoveTargets(std::string_view p);

// CutHeader, MakeLinksAbsolute, RemoveSmallTags and RemoveTargets in that order.
std::string RewriteThreadList(std::string_view page, std::string_view board_base_url);

}  // namespace nobaru::board
