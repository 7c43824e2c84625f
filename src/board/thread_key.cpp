#include "board/thread_key.h"

#include "board/thread_address.h"
#include "core/room_table.h"

namespace nobaru::board {

std::optional<ThreadKey> ThreadKey::Make(std::string_view room, std::string_view number) {
  if (FindRoom(room) < 0 || !IsThreadNumber(number)) return std::nullopt;
  return ThreadKey{std::string(room), std::string(number)};
}

std::optional<ThreadKey> ThreadKey::FromAddress(std::string_view address,
                                                std::string_view board_base_url) {
  if (board_base_url.empty() || !address.starts_with(board_base_url)) return std::nullopt;
  const std::string_view path = address.substr(board_base_url.size());
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return Make(path.substr(0, slash), ParseThreadAddress(address).bbs_number);
}

std::optional<ThreadKey> ThreadKey::FromListLink(std::string_view href,
                                                 std::string_view board_base_url) {
  if (href.starts_with("../")) {
    const std::string absolute = std::string(board_base_url) + std::string(href.substr(3));
    return FromAddress(absolute, board_base_url);
  }
  return FromAddress(href, board_base_url);
}

std::string ThreadKey::PageUrl(std::string_view board_base_url, int count) const {
  return std::string(board_base_url) + room + "/" + number + "_" + std::to_string(count) +
         ".html";
}

}  // namespace nobaru::board
