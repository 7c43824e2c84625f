// The quote rule against its loop as stated: the text gets CR LF appended, then each
// piece up to a CR becomes CR ">>" piece, a LF right after the CR is dropped. Also the
// address the copy button takes.
#include <string>

#include "board/clipboard_tools.h"
#include "core/cp932.h"
#include "fuzz_support.h"

using namespace nobaru;
using namespace nobaru::board;
using nobaru::fuzz::Check;

namespace {

std::string LoopQuote(std::string_view text) {
  std::string rest = std::string(text) + "\r\n";
  std::string quoted;
  for (std::size_t cr; (cr = rest.find('\r')) != std::string::npos;) {
    quoted += "\r>>" + rest.substr(0, cr);
    rest.erase(0, cr + 1);
    if (!rest.empty() && rest[0] == '\n') rest.erase(0, 1);
  }
  return quoted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::Input(data, size);
  Check(QuoteText(in) == LoopQuote(in), "QuoteText", in);

  const std::string address = fuzz::AsText(in);
  const std::string copied = CopyUrlText(address);
  Check(IsValidUtf8(copied), "the copied address is text");
  const std::u32string u = Utf8ToU32(address);
  const bool list = u.size() > 1 && u.find(U"wb1.htm", 1) != std::u32string::npos;
  const bool link = u.size() > 1 && u.find(U"_slink", 1) != std::u32string::npos;
  if (list)
    Check(copied.empty(), "the local list copies nothing");
  else if (!link)
    Check(copied == address, "any other page copies its address");
  else
    Check(copied.size() >= 5 && copied.compare(copied.size() - 5, 5, ".html") == 0,
          "a link page copies its thread page");
  return 0;
}
