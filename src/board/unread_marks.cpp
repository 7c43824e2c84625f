#include "board/unread_marks.h"

#include <set>

#include "board/thread_address.h"
#include "core/json_quote.h"

namespace nobaru::board {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "NNNNNN_C." with six digits and a count of one digit or more: the list's thread links.
bool IsThreadFile(std::string_view file) {
  if (file.size() < 9) return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (!IsDigit(file[i])) return false;
  if (file[6] != '_') return false;
  std::size_t i = 7;
  while (i < file.size() && IsDigit(file[i])) ++i;
  return i > 7 && i < file.size() && file[i] == '.';
}

// The count field as a number; -1 when it is not one.
int LoggedCount(std::string_view field) {
  if (field.empty()) return -1;
  int value = 0;
  for (const char c : field) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

UnreadMark MarkFor(std::string_view link, const ReadLog& log, const FullCounts& read_to,
                   std::string_view board_base_url, std::string_view room_key) {
  // Another room's threads are in its own log, not in this one.
  if (!IsRoomThreadLink(link, board_base_url, room_key)) return {};
  const ThreadAddress thread = ParseThreadAddress(link);
  for (const ReadLogSlot& slot : log.slots) {
    if (slot.thread != thread.bbs_number) continue;
    int read = LoggedCount(slot.count);
    if (read < 0) return {};
    if (const auto full = read_to.find(thread.bbs_number); full != read_to.end()) {
      read = full->second;
    } else if (thread.recorded != thread.shown_count) {
      // The log keeps a count of three digits or more cut short: it cannot say what is new.
      return {};
    }
    if (thread.shown_count > read)
      return {UnreadState::More, "+" + std::to_string(thread.shown_count - read)};
    return {UnreadState::Seen, ""};
  }
  return {UnreadState::New, "新"};
}

}  // namespace

std::string_view UnreadStateName(UnreadState state) {
  switch (state) {
    case UnreadState::New:
      return "new";
    case UnreadState::More:
      return "more";
    case UnreadState::Seen:
      return "seen";
    case UnreadState::None:
      break;
  }
  return "";
}

bool IsRoomThreadLink(std::string_view link, std::string_view board_base_url,
                      std::string_view room_key) {
  const std::string prefix = std::string(board_base_url) + std::string(room_key) + "/";
  return !room_key.empty() && link.starts_with(prefix) && IsThreadFile(link.substr(prefix.size()));
}

std::vector<UnreadMark> UnreadMarks(const std::vector<std::string>& links, const ReadLog& log,
                                    const FullCounts& read_to, std::string_view board_base_url,
                                    std::string_view room_key) {
  std::vector<UnreadMark> marks;
  marks.reserve(links.size());
  for (const std::string& link : links)
    marks.push_back(MarkFor(link, log, read_to, board_base_url, room_key));
  return marks;
}

std::string UnreadMarksJson(const std::vector<std::string>& links,
                            const std::vector<UnreadMark>& marks) {
  std::string json = "[";
  std::set<std::string_view> done;
  for (std::size_t i = 0; i < links.size() && i < marks.size(); ++i) {
    if (marks[i].state == UnreadState::None || !done.insert(links[i]).second) continue;
    if (json.size() > 1) json += ',';
    json += '[';
    json += JsonQuote(links[i]);
    json += ',';
    json += JsonQuote(marks[i].text);
    json += ',';
    json += JsonQuote(UnreadStateName(marks[i].state));
    json += ']';
  }
  return json + "]";
}

}  // namespace nobaru::board
