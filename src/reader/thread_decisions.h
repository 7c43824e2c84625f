#pragma once

// Where a thread page opens and which of its comments are new, from what the read log says.

#include <string>
#include <vector>

namespace nobaru::reader {

// What the read log says of the thread: seen before, and up to which comment.
struct ReadState {
  bool read_before = false;
  int read_count = 0;
};

// One comment as the page's script found it.
struct Comment {
  int no = 0;
  std::string label;  // the text of the label's line, "投稿番号 12　名前　…"
  std::string text;   // the body; anchor offsets count its UTF-16 code units
  bool operator==(const Comment&) const = default;
};

// Top: never read. FirstUnread, LastRead: see OpenPosition. Own: the reader's comment
// just posted.
enum class OpenMode { Top, FirstUnread, LastRead, Own };
struct OpenAt {
  OpenMode mode = OpenMode::Top;
  int no = 0;  // the comment to stand at the top; 0 when the page has none
  bool operator==(const OpenAt&) const = default;
};

// "top", "first-unread", "last-read", "own".
const char* OpenModeName(OpenMode mode);

// Never read: the top. Read up to k with newer comments (not the reader's own): the first
// of them. Nothing new: comment k, or the last on the page when k is beyond it.
OpenAt OpenPosition(const ReadState& read, const std::vector<int>& numbers,
                    const std::vector<int>& own_numbers = {});

// The comments after the read count that are not the reader's own; none for a thread
// never read (all of it is new, and marking all says nothing).
std::vector<int> NewComments(const ReadState& read, const std::vector<int>& numbers,
                             const std::vector<int>& own_numbers = {});

struct HiddenComment {
  int no = 0;
  std::string why;
  bool operator==(const HiddenComment&) const = default;
};

}  // namespace nobaru::reader
