#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "local_board/board_search.h"
#include "local_board/board_store.h"

namespace nobaru::local_board {

// Pages are built as UTF-8 and encoded to CP932 when sent.

// The header mark the client looks for, and how many characters from its first
// character on the client throws away with the header.
inline constexpr std::string_view kHeaderMarker = "リマ熱";
inline constexpr std::size_t kHeaderSpan = 246;

// "../kunedo/012345_7.html"
std::string ThreadHref(std::string_view room, const Thread& thread);
// "012345_slink_000003.html", relative to the room folder.
std::string LinkPageName(const Thread& thread, int comment);

std::string TopPage(const BoardStore& store, const std::string& search_help_url);
// `extra`: markup put as it is at the end of the list (a test's, to try the client on
// markup the board sends).
std::string RoomPage(const RoomData& room, const std::string& extra = "");
// How a thread page lays out its comments: the board's own way, or (for tests of a client
// that must not rely on it) each comment as a table row, or as plain lines in one block.
// Board: the board's own; the others as other boards write a thread: a table, plain lines,
// named fields ("投稿番号 12 名前：太郎 投稿日：…") and labels parted by colons ("12 ：太郎 ：日時").
enum class ThreadMarkup { Board, Table, Plain, Fields, Colons, Anchored };
std::string ThreadPage(const RoomData& room, const Thread& thread,
                       ThreadMarkup markup = ThreadMarkup::Board);
std::string LinkPage(const RoomData& room, const Thread& thread, const Comment& comment);
std::string SearchPage(const SearchQuery& query, const std::vector<SearchHit>& hits);
// A search that could not run, in the same shape as a result so the client's cut keeps it readable.
std::string SearchProblemPage(const std::string& problem);
std::string NewThreadForm(const RoomData& room);
// A short page: a heading, one paragraph, and an optional link.
std::string MessagePage(const std::string& title, const std::string& text,
                        const std::string& href = "", const std::string& link_text = "");

}  // namespace nobaru::local_board
