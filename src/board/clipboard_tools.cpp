#include "board/clipboard_tools.h"

#include "core/cp932.h"
#include "core/room_table.h"

namespace nobaru::board {

namespace {

// Found only from the second character on, as the copy rule asks.
bool FoundAfterFirst(std::u32string_view text, std::u32string_view what, std::size_t& at) {
  if (text.empty()) return false;
  at = text.find(what, 1);
  return at != std::u32string_view::npos;
}
}  // namespace

std::string CopyUrlText(std::string_view location_url) {
  // Characters, not bytes: an address may hold a decoded non-ASCII path.
  const std::u32string u = Utf8ToU32(location_url);
  std::size_t at = 0;
  if (FoundAfterFirst(u, U"wb1.htm", at)) return "";
  constexpr std::u32string_view kSlink = U"_slink";
  if (!FoundAfterFirst(u, kSlink, at)) return std::string(location_url);
  const std::size_t after = at + kSlink.size();
  std::u32string shortened = u.substr(0, at);
  if (after < u.size()) shortened += u.substr(after, 7);
  return U32ToUtf8(shortened) + ".html";
}

std::string QuoteText(std::string_view text) {
  std::string quoted;
  std::size_t pos = 0;
  // The text is read as if it were followed by CR LF, so there is always one more line.
  for (;;) {
    const std::size_t cr = text.find('\r', pos);
    const std::string_view line =
        text.substr(pos, cr == std::string_view::npos ? std::string_view::npos : cr - pos);
    quoted += "\r>>";
    quoted += line;
    if (cr == std::string_view::npos) break;
    pos = cr + 1;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (pos == text.size()) {
      // Ended by a line end: the appended CR LF makes one more, empty line.
      quoted += "\r>>";
      break;
    }
  }
  return quoted;
}

std::string KunedoThreadUrl(std::string_view board_base_url, std::string_view number) {
  return std::string(board_base_url) + std::string(RoomTable[kKunedo].RoomKey) + "/" +
         std::string(number) + ".html";
}

}  // namespace nobaru::board
