#pragma once

// What the reader layer decides for a thread page the pane shows: where it opens, which
// comments are new, hidden or the reader's own, and where the anchors are. The page's
// script sends the comments it found; the answer goes back to it as JSON.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/anchors.h"
#include "reader/hide_list.h"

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
};

// {"kind":"comments","url":…,"comments":[{"no","label","text"},…]}; nothing when the text
// is not such a message. Comments without a usable number are skipped.
struct CommentsMessage {
  std::string url;
  std::vector<Comment> comments;
};
std::optional<CommentsMessage> ParseCommentsMessage(std::string_view json);

enum class OpenMode { Top, FirstUnread, LastRead };
struct OpenAt {
  OpenMode mode = OpenMode::Top;
  int no = 0;  // the comment to stand at the top; 0 when the page has none
  bool operator==(const OpenAt&) const = default;
};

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

struct ThreadDecisions {
  OpenAt open;
  std::vector<int> new_numbers;
  std::vector<CommentAnchors> anchors;  // only comments that have some
  std::map<int, std::vector<int>> replies;  // quoted comments on the page
  std::vector<HiddenComment> hidden;
  std::vector<int> own;  // on the page
};

ThreadDecisions Decide(const std::vector<Comment>& comments, const ReadState& read,
                       const HideList& hide, const std::vector<int>& own_numbers);

// {"open":{"mode","no"},"new":[…],"newCount":n,"anchors":[{"no","spans":[{"start","end",
// "targets"}]}],"replies":{"3":[5,7]},"hidden":[{"no","why"}],"own":[…]}
std::string DecisionsJson(const ThreadDecisions& decisions);

// The comments message in, the decisions out; "" when the message is not one or holds no
// comments (a page that is not a thread page gets nothing).
std::string DecideThread(const std::string& comments_json, const ReadState& read,
                         const HideList& hide, const std::vector<int>& own_numbers);

// Only {"hidden":[…]}, for applying a changed list to the page in view without moving it.
std::string DecideHidden(const std::string& comments_json, const HideList& hide);

}  // namespace nobaru::reader
