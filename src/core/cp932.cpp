/*
 * Converts between CP932 bytes and UTF-8 through iconv, and counts or slices UTF-8 text by code
 * point. Each converter opens its own iconv descriptor through the Iconv holder, which closes it
 * when the call returns, so no conversion state carries from one call to the next.
 */
#include "core/cp932.h"

#include <iconv.h>

#include <cerrno>

#include "core/utf8.h"

namespace nobaru {
namespace {

// Owns one iconv descriptor; copying is deleted so the descriptor is closed only once.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
  Iconv cd("UTF-8", "CP932");
  std::string out;
  out.reserve(bytes.size() * 3 / 2 + 16);
  char buf[4096];
  auto* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* o = buf;
    std::size_t o_left = sizeof buf;
    const std::size_t r = iconv(cd.get(), &in, &in_left, &o, &o_left);
    out.append(buf, o - buf);
    if (r == static_cast<std::size_t>(-1)) {
      // E2BIG only means buf filled up; its bytes were appended above, so the loop goes on with
      // the input where iconv left it.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: one bad byte becomes U+FFFD and decoding goes on.
      AppendUtf8(out, 0xFFFD);
      ++in;
      --in_left;
      // Resets the conversion state so the byte after the skipped one starts a fresh sequence.
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string Utf8ToCp932(std::string_view text, Unmappable unmappable) {
  Iconv cd("CP932", "UTF-8");
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  char buf[16];
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = NextCodePoint(text, i);
    bool ok = false;
    // ASCII bytes are the same in CP932, so they skip iconv.
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // A real U+FFFD takes three bytes in UTF-8; one that took a single byte stands for an invalid
    // byte and goes straight to the unmappable text.
    if (!(c == 0xFFFD && (i - start) == 1)) {
      auto* in = const_cast<char*>(text.data() + start);
      std::size_t in_left = i - start;
      char* o = buf;
      std::size_t o_left = sizeof buf;
      // iconv drops the tag characters (U+E0000..U+E007F) without a word: they count as
      // unmappable here, or a flag sequence would lose its letters.
      ok = iconv(cd.get(), &in, &in_left, &o, &o_left) != static_cast<std::size_t>(-1) &&
           in_left == 0 && o != buf;
      if (ok) out.append(buf, o - buf);
      iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    // With NumericReference, U+1F600 has no CP932 form and becomes "&#128512;".
    if (!ok) {
      if (unmappable == Unmappable::Question)
        out += '?';
      else
        out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
    }
  }
  return out;
}

std::u32string Utf8ToU32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) out += NextCodePoint(text, i);
  return out;
}

std::string U32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

std::size_t CharCount(std::string_view text) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    NextCodePoint(text, i);
    ++n;
  }
  return n;
}

std::string CharSubstr(std::string_view text, std::size_t first, std::size_t count) {
  std::size_t i = 0;
  // Skips `first` code points; a `first` past the end leaves i at the end and the result empty.
  // For CharSubstr("aあb", 1, 1), begin is byte 1 and i stops at byte 4, giving "あ".
  for (std::size_t n = 0; n < first && i < text.size(); ++n) NextCodePoint(text, i);
  const std::size_t begin = i;
  for (std::size_t n = 0; n < count && i < text.size(); ++n) NextCodePoint(text, i);
  return std::string(text.substr(begin, i - begin));
}

}  // namespace nobaru
