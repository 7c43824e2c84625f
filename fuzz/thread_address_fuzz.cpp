// What the client reads from the address of a page in the main pane.
#include <string>

#include "board/thread_address.h"
#include "core/cp932.h"
#include "fuzz_support.h"

using namespace nobaru;
using namespace nobaru::board;
using nobaru::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::Parts(fuzz::Input(data, size), '\0', 2);
  const std::string address = fuzz::AsText(parts[1]);
  const ThreadAddress t = ParseThreadAddress(address);
  Check(CharCount(t.bbs_number) <= 6, "the thread number has at most six characters");
  Check(address.find(t.bbs_number) != std::string::npos, "the thread number is from the address");
  Check(t.shown_count >= 0 && t.shown_count <= 32767, "the shown count fits an Integer");
  Check(t.recorded >= 0 && t.recorded <= 999, "the recorded count has three digits at most");
  Check(IsBoardPage(address, parts[0]) == (address.find(parts[0]) != std::string::npos),
        "a board page holds the base address");
  // Raw bytes, as a pane may report them, are read the same as their text.
  const ThreadAddress raw = ParseThreadAddress(parts[1]);
  Check(raw.bbs_number == t.bbs_number && raw.shown_count == t.shown_count &&
            raw.recorded == t.recorded,
        "invalid bytes count as one character each");
  return 0;
}
