// The thread list as the pane shows it, read link by link and grouped one line per thread:
// whatever the page holds, every thread link is counted once in exactly one line, the
// lines are threads of their own, times are well formed, and the data for the pane is
// JSON that reads back.
#include <set>
#include <string>

#include "board/list_page.h"
#include "board/thread_lines.h"
#include "fuzz_support.h"
#include "reader/json.h"

using namespace nobaru;
using namespace nobaru::board;
using nobaru::fuzz::Check;

namespace {

constexpr const char* kBoard = "http://b/";

bool WellFormedStamp(const std::string& stamp) {
  if (stamp.empty()) return true;
  if (stamp.size() != 19) return false;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const char c = stamp[i];
    const bool digit = c >= '0' && c <= '9';
    if (i == 4 || i == 7 ? c != '/' : i == 10 ? c != ' ' : i == 13 || i == 16 ? c != ':' : !digit)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string page = fuzz::AsText(fuzz::Input(data, size));
  const std::vector<ListLink> links = ListLinks(page);
  std::size_t thread_links = 0;
  for (const ListLink& link : links) {
    Check(WellFormedStamp(link.stamp), "a time is yyyy/mm/dd hh:mm:ss", link.stamp);
    Check(link.text.find_first_of("\r\n\t") == std::string::npos, "a link's text is one line",
          link.text);
    Check(link.text.empty() || (link.text.front() != ' ' && link.text.back() != ' '),
          "a link's text has no blank at either end", link.text);
    if (IsRoomThreadLink(link.href, kBoard, "r")) ++thread_links;
  }
  const std::vector<ThreadLine> lines = GroupByThread(links, {}, kBoard, "r");
  std::set<std::string> threads;
  std::size_t entries = 0;
  for (const ThreadLine& line : lines) {
    Check(threads.insert(line.thread).second, "a thread has one line", line.thread);
    Check(line.entries > 0, "a line stands for at least one entry");
    entries += static_cast<std::size_t>(line.entries);
  }
  Check(entries == thread_links, "every thread link is counted once", page);
  Check(reader::ParseJson(ThreadLinesJson(lines, true)).has_value(), "the data is JSON", page);
  return 0;
}
