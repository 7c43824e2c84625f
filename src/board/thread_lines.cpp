#include "board/thread_lines.h"

#include <algorithm>
#include <map>

#include "board/thread_address.h"
#include "core/json_quote.h"

namespace nobaru::board {

std::vector<ThreadLine> GroupByThread(const std::vector<ListLink>& links,
                                      const std::vector<UnreadMark>& marks,
                                      std::string_view board_base_url, std::string_view room_key) {
  std::vector<ThreadLine> lines;
  std::map<std::string, std::size_t, std::less<>> line_of;  // thread number → line
  for (std::size_t i = 0; i < links.size(); ++i) {
    const ListLink& link = links[i];
    if (!IsRoomThreadLink(link.href, board_base_url, room_key)) continue;
    const ThreadAddress address = ParseThreadAddress(link.href);
    const UnreadMark mark = i < marks.size() ? marks[i] : UnreadMark{};
    auto [at, added] = line_of.try_emplace(address.bbs_number, lines.size());
    if (added) {
      lines.push_back({link.href, address.bbs_number, link.text, 0, address.shown_count,
                       link.stamp, mark});
    }
    ThreadLine& line = lines[at->second];
    ++line.entries;
    if (link.stamp > line.newest) {
      line.newest = link.stamp;
      line.title = link.text;
    }
    // A later entry may link the thread with more comments than the first one did.
    if (address.shown_count > line.count) {
      line.href = link.href;
      line.count = address.shown_count;
      line.mark = mark;
    }
  }
  const bool stamped = std::all_of(lines.begin(), lines.end(),
                                   [](const ThreadLine& line) { return !line.newest.empty(); });
  if (stamped)
    std::stable_sort(lines.begin(), lines.end(),
                     [](const ThreadLine& a, const ThreadLine& b) { return a.newest > b.newest; });
  return lines;
}

std::string ThreadLinesJson(const std::vector<ThreadLine>& lines, bool by_thread) {
  int entries = 0;
  for (const ThreadLine& line : lines) entries += line.entries;
  std::string json = std::string("{\"byThread\":") + (by_thread ? "true" : "false") +
                     ",\"entries\":" + std::to_string(entries) + ",\"threads\":[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ThreadLine& line = lines[i];
    // "2026/12/01 10:05:00" is shown "12/01 10:05": the year and seconds say nothing here.
    const std::string newest = line.newest.size() == 19 ? line.newest.substr(5, 11) : "";
    if (i) json += ',';
    json += "{\"href\":" + JsonQuote(line.href) + ",\"title\":" + JsonQuote(line.title) +
            ",\"entries\":" + std::to_string(line.entries) +
            ",\"count\":" + std::to_string(line.count) + ",\"newest\":" + JsonQuote(newest) +
            ",\"mark\":" + JsonQuote(line.mark.text) +
            ",\"state\":" + JsonQuote(UnreadStateName(line.mark.state)) + "}";
  }
  return json + "]}";
}

}  // namespace nobaru::board
