#pragma once

#include <string>
#include <string_view>

namespace nobaru {

// Decodes CP932 bytes to UTF-8. Invalid or truncated sequences become U+FFFD;
// decoding never fails.
std::string Cp932ToUtf8(std::string_view bytes);

// What to write for a character CP932 cannot hold.
enum class Unmappable { Question, NumericReference };

// Encodes UTF-8 text to CP932. Invalid UTF-8 bytes are treated like unmappable characters.
std::string Utf8ToCp932(std::string_view text, Unmappable unmappable = Unmappable::Question);

// UTF-8 <-> UTF-32, for rules that count characters rather than bytes.
// Invalid UTF-8 bytes become U+FFFD.
std::u32string Utf8ToU32(std::string_view text);
std::string U32ToUtf8(std::u32string_view text);

// Number of characters (code points) in UTF-8 text.
std::size_t CharCount(std::string_view text);

// The characters [first, first + count) of UTF-8 text, counted from 0; clipped at the end.
std::string CharSubstr(std::string_view text, std::size_t first,
                       std::size_t count = std::string::npos);

}  // namespace nobaru
