#pragma once

#include <string>
#include <string_view>

namespace nobaru::reader {

// The text as hidden words and names are compared: full-width ASCII and the ideographic
// space become half-width, half-width katakana (with its voicing marks) becomes
// full-width, letters become lower case, both wave dashes ("～", "〜") become "~".
// Invalid UTF-8 becomes U+FFFD.
std::string FoldForMatch(std::string_view text);

// Blanks (ASCII, U+3000, no-break space) trimmed from both ends.
std::string TrimBlanks(std::string_view text);

}  // namespace nobaru::reader
