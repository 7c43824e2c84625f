#pragma once

#include <string>
#include <string_view>

namespace nobaru {

// The text as a JSON string literal with its quotes: data handed to the pages' scripts
// travels as JSON text, never as code. Quotes, backslashes, control characters, "<", ">",
// "&", U+2028 and U+2029 are escaped, so the result is also safe inside a script; invalid
// UTF-8 becomes U+FFFD.
std::string JsonQuote(std::string_view text);

}  // namespace nobaru
