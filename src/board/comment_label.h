#pragma once

// What a comment's label line says besides its number: who wrote it and when. The line is
// "投稿番号 12　名前　2026/12/13 19:05:00　…" on the board; other markups put the date on
// a line of its own or leave it out, and the digits may be full-width.

#include <cstdint>
#include <string>
#include <string_view>

namespace nobaru::board {

struct CommentLabel {
  std::string name;    // as written, blanks around it trimmed; empty when the line has none
  std::string posted;  // "2026/12/13 19:05:00" as written (a time may be missing); or empty
  // yyyymmddhhmmss of `posted`, which sorts as time does; 0 when there is no date.
  std::int64_t moment = 0;
};

// `label` is the label's line; `text` the comment's body, whose first line is looked at for
// the date when the label has none (a markup that puts it under the name).
CommentLabel ParseCommentLabel(std::string_view label, std::string_view text = {});

// The first date "yyyy/m/d" (with an optional time "H:mm" or "H:mm:ss" after blanks) in
// `text`: where it begins and ends (bytes) and its moment; moment 0 when there is none.
struct DateFound {
  std::size_t begin = 0, end = 0;
  std::int64_t moment = 0;
};
DateFound FindDate(std::string_view text);

// yyyymmddhhmmss, the form `moment` takes.
std::int64_t MomentKey(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace nobaru::board
