#pragma once

#include <string>
#include <string_view>

// The one UTF-8 walker of the program: every rule that counts characters steps with it.
namespace nobaru {

// Reads the code point at text[i] and advances i past it. An invalid or truncated
// sequence yields U+FFFD and advances one byte; `valid` (when given) tells which.
char32_t NextCodePoint(std::string_view text, std::size_t& i, bool* valid = nullptr);

// Strict UTF-8: no overlong forms, surrogates or values above U+10FFFF.
bool IsValidUtf8(std::string_view text);

void AppendUtf8(std::string& out, char32_t c);

}  // namespace nobaru
