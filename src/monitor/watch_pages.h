#pragma once

// What the checks of watched threads read in the board's pages: the threads a room's list
// (or a search answer) links with their counts, the comments of a thread page, and which
// of them answer the reader's own. The board's markup is not ours: links are found by
// their addresses, comments by their label "投稿番号 N", in any layout.

#include <string>
#include <string_view>
#include <vector>

#include "board/thread_key.h"
#include "store/thread_store.h"

namespace nobaru::monitor {

// Every link to a whole thread page ("NNNNNN_C.html", absolute or "../room/…") with its
// count C and the link's text as the title; a thread linked twice keeps its larger count.
std::vector<store::SeenThread> ListedThreads(std::string_view page,
                                             std::string_view board_base_url);

struct PageComment {
  int no = 0;
  std::string text;  // the body: what follows the label's line, up to the next label
};

// The comments of a thread page, in page order. Tags go, character references are read,
// and a label's number may be in ASCII or full-width digits.
std::vector<PageComment> PageComments(std::string_view html);

// The comments after `after` that quote one of `own` (">>n", a range or a list), not
// counting the reader's own comments; ascending.
std::vector<int> RepliesTo(const std::vector<PageComment>& comments, const std::vector<int>& own,
                           int after);

// One match of a search answer: "●[NNNNNN-C]" names its thread and comment (0 when the
// answer does not say), and its fingerprint is what the update log would keep of it.
struct SearchMatch {
  std::string thread;
  int comment = 0;
  std::string fingerprint;
};
std::vector<SearchMatch> SearchMatches(std::string_view page);

}  // namespace nobaru::monitor
