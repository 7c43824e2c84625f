/*
 * Turns a room's threads and comments into a line-based text file and back. SerializeRoom writes a
 * fixed header line, then a "T" line for each thread followed by a "C" line for each of its
 * comments, with every free-text field passed through Escape so tabs and line breaks cannot split
 * a record. ParseRoom reverses this with SplitTabs, Unescape and ParseStamp, and needs each "C"
 * line to follow a "T" line.
 */
#include "local_board/room_file.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "core/failure.h"

namespace nobaru::local_board {
namespace {

constexpr std::string_view kFileHeader = "nobaru-board-room 1";

// Doubling the backslash keeps Unescape unambiguous: a backslash followed by t becomes the three
// characters \\t, while a tab becomes the two characters \t.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end is kept as it is; any other escaped character, including a
    // second backslash, stands for itself.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char n = text[++i];
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    // Text with no tab gives one part, and "a<TAB><TAB>b" gives three with an empty middle one, so
    // parts is never empty and parts[0] can always be read.
    parts.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return parts;
}

bool ParseStamp(std::string_view text, DateTime& dt) {
  int y, mo, d, h, mi, s;
  char tail;
  const std::string copy(text);
  // The trailing %c catches anything after the seconds: with extra text sscanf returns 7 and the
  // stamp is refused.
  if (std::sscanf(copy.c_str(), "%d/%d/%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) {
    return false;
  }
  dt = {y, mo, d, h, mi, s};
  return true;
}

}  // namespace

std::string SerializeRoom(const RoomData& room) {
  std::string out(kFileHeader);
  out += '\n';
  for (const Thread& thread : room.threads) {
    out += "T\t" + std::to_string(thread.number) + "\t" + Escape(thread.title) + "\n";
    for (const Comment& c : thread.comments) {
      out += "C\t" + std::to_string(c.number) + "\t" + StampText(c.posted) + "\t" + Escape(c.name) +
             "\t" + Escape(c.mail) + "\t" + Escape(c.url) + "\t" + Escape(c.msg) + "\n";
    }
  }
  return out;
}

void ParseRoom(const std::string& bytes, const std::string& where, RoomData& room) {
  std::size_t start = 0, line_no = 0;
  room.threads.clear();
  // A last line without '\n' is still read, and a final '\n' adds no empty line. A '\r' before
  // '\n' stays in the line, so such a header does not match.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + start, end - start);
    start = end + 1;
    ++line_no;
    const auto bad = [&] {
      throw Failure(where + ": line " + std::to_string(line_no) + " cannot be read");
    };
    if (line_no == 1) {
      if (line != kFileHeader) bad();
      continue;
    }
    if (line.empty()) continue;
    const auto parts = SplitTabs(line);
    if (parts[0] == "T" && parts.size() == 3) {
      const long number = ParseDecimal(parts[1], 6);
      if (number < 1) bad();
      room.threads.push_back({static_cast<int>(number), Unescape(parts[2]), {}});
    } else if (parts[0] == "C" && parts.size() == 7 && !room.threads.empty()) {
      Comment c;
      c.number = static_cast<int>(ParseDecimal(parts[1], 6));
      // Comment numbers count up from 1 within each thread: the third "C" line after a "T" must
      // carry 3.
      if (c.number != static_cast<int>(room.threads.back().comments.size()) + 1) bad();
      if (!ParseStamp(parts[2], c.posted)) bad();
      c.name = Unescape(parts[3]);
      c.mail = Unescape(parts[4]);
      c.url = Unescape(parts[5]);
      c.msg = Unescape(parts[6]);
      room.threads.back().comments.push_back(c);
    } else {
      bad();
    }
  }
  // Only empty bytes leave line_no at 0; a file holding just the header passes with no threads.
  if (line_no == 0) throw Failure(where + ": empty file");
  for (const Thread& thread : room.threads) {
    if (thread.comments.empty()) throw Failure(where + ": a thread without comments");
  }
}

}  // namespace nobaru::local_board
