#pragma once

// What the window says and shows of the saved pages, without a window: the bar over a
// saved copy, the lower pane's page while the board is away, the threads offered when
// the list cannot be had.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "store/page_archive.h"

namespace nobaru::main_window {

// "ボードに接続できないため、2026/12/13 19:05 に保存したページを表示しています"
std::string SavedCopyBar(const DateTime& saved);

// The lower pane's page while a saved copy is shown: posting waits for the board.
std::string PostingWaitsPage();

// The main pane's page when the list cannot be had: `cause`, the threads the store
// offers (links to their pages), and the list shown last when there is one.
std::string OfferedThreadsPage(const std::string& cause,
                               const std::vector<store::OfferedThread>& threads,
                               const std::string& board_base_url,
                               const std::string& previous_list_uri);

// A date the reader typed ("2026/12/1", "2026-12-01") as a bound of the log search:
// yyyymmdd000000 for a start, yyyymmdd235959 for an end; none for anything else.
std::optional<std::int64_t> DateBound(const std::string& text, bool end);
// The same date's first moment, in seconds since the epoch (pages saved before it).
std::optional<std::int64_t> DateStart(const std::string& text);

// A hit's heading: room, thread title, number, name and date.
std::string HitHeading(const store::CommentHit& hit);
// A hit's few lines for a label's markup, the words found marked.
std::string HitMarkup(const store::CommentHit& hit, const std::string& query);

// "保存したページ 12 件・コメント 3,400 件・4.2 MB（最も古いもの 2026/11/02）"
std::string ArchiveSizeText(const store::ArchiveSize& size);

// "kunedo" → "クネ熱"; a room not in the table stands as it is.
std::string RoomCaption(const std::string& room);

}  // namespace nobaru::main_window
