// CP932 decoding and encoding, and the UTF-8 walker under them.
#include <string>

#include "core/cp932.h"
#include "core/utf8.h"
#include "fuzz_support.h"

using namespace nobaru;
using nobaru::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::Input(data, size);

  // Any bytes decode, to valid UTF-8.
  const std::string decoded = Cp932ToUtf8(in);
  Check(IsValidUtf8(decoded), "decoding gives valid UTF-8", decoded);
  // What was decoded goes back and comes again unchanged. (Bytes need not: a few
  // characters have two codes, and the encoder writes one of them.)
  if (decoded.find("\uFFFD") == std::string::npos)
    Check(Cp932ToUtf8(Utf8ToCp932(decoded)) == decoded, "decoded text survives a round trip",
          decoded);

  // Any text encodes to bytes that decode cleanly and that the encoder writes again
  // as they are.
  for (const Unmappable mode : {Unmappable::Question, Unmappable::NumericReference}) {
    const std::string bytes = Utf8ToCp932(in, mode);
    Check(bytes.size() >= CharCount(in), "no character is dropped", in);
    const std::string back = Cp932ToUtf8(bytes);
    Check(back.find("\uFFFD") == std::string::npos, "encoded bytes decode without a bad byte",
          back);
    Check(Utf8ToCp932(back, mode) == bytes, "encoding is stable", back);
  }

  // UTF-32 and character counting agree with each other.
  const std::u32string u = Utf8ToU32(in);
  Check(CharCount(in) == u.size(), "CharCount counts what Utf8ToU32 gives");
  if (IsValidUtf8(in)) Check(U32ToUtf8(u) == in, "valid UTF-8 survives UTF-32");
  const std::string text = U32ToUtf8(u);
  Check(IsValidUtf8(text), "UTF-32 back to UTF-8 is valid");
  const std::size_t first = size ? data[0] % (u.size() + 2) : 0;
  const std::size_t count = size > 1 ? data[1] % (u.size() + 2) : std::string::npos;
  Check(CharSubstr(text, first, count) ==
            U32ToUtf8(first <= u.size() ? u.substr(first, count) : std::u32string()),
        "CharSubstr cuts where UTF-32 does");
  return 0;
}
