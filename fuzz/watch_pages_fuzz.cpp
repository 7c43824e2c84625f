// What the checks of watched threads read in the board's pages: thread links with their
// counts, a thread page's comments and the replies among them, a search answer's matches.
#include <algorithm>
#include <string>

#include "board/thread_address.h"
#include "fuzz_support.h"
#include "monitor/watch_pages.h"

using namespace nobaru;
using nobaru::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string page = fuzz::AsText(fuzz::Input(data, size));
  for (const store::SeenThread& t : monitor::ListedThreads(page, "http://board.test/")) {
    Check(board::IsThreadNumber(t.key.number), "a listed thread has a six-digit number");
    Check(t.count > 0 && t.count <= 32767, "a listed count is a count of comments");
  }
  const std::vector<monitor::PageComment> comments = monitor::PageComments(page);
  std::vector<int> own;
  for (const auto& c : comments) {
    Check(c.no > 0 && c.no < 1000000, "a comment's number has at most six digits");
    if (own.size() < 3) own.push_back(c.no);
  }
  const std::vector<int> replies = monitor::RepliesTo(comments, own, 0);
  Check(std::is_sorted(replies.begin(), replies.end()), "replies come in order");
  for (int r : replies)
    Check(std::find(own.begin(), own.end(), r) == own.end(), "one's own comment is no reply");
  for (const auto& m : monitor::SearchMatches(page))
    Check(m.thread.empty() || board::IsThreadNumber(m.thread), "a match names a real thread");
  return 0;
}
