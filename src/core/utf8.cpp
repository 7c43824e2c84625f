/*
 * Encodes and decodes UTF-8 one code point at a time. IsValidUtf8 is NextCodePoint run until the
 * end or the first bad sequence.
 */
#include "core/utf8.h"

namespace nobaru {

// The byte count follows the value's range: U+3042, below 0x10000, takes the three-byte form E3 81
// 82.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Needs i < text.size(). A stray continuation byte or 0xF8..0xFF fails as a lead. Any failure
// consumes one byte only, so the next byte is tried as a new lead.
char32_t NextCodePoint(std::string_view text, std::size_t& i, bool* valid) {
  if (valid) *valid = true;
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t len = 0;
  char32_t c = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    c = b0 & 0x07;
  } else {
    ++i;
    if (valid) *valid = false;
    return 0xFFFD;
  }
  if (i + len > text.size()) {
    ++i;
    if (valid) *valid = false;
    return 0xFFFD;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      if (valid) *valid = false;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // The smallest value each length may carry: C0 80 decodes to 0, below 0x80, and is rejected as
  // overlong.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    if (valid) *valid = false;
    return 0xFFFD;
  }
  i += len;
  return c;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  bool valid = true;
  while (i < text.size() && valid) NextCodePoint(text, i, &valid);
  return valid;
}

}  // namespace nobaru
