#pragma once

// The open thread as the reader layer knows it: its comments by number, who quotes whom
// (also quotes of comments not loaded yet), which are hidden and why, which are new and
// which are the reader's own. Every change gives only the decisions for what changed, for
// the page in view to apply.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "reader/anchors.h"
#include "reader/hide_list.h"
#include "reader/thread_decisions.h"

namespace nobaru::reader {

// A comment the page is to take in: it goes right after comment `after` (0: before all).
struct Placement {
  int no = 0;
  int after = 0;
  bool operator==(const Placement&) const = default;
};

// Who quotes a comment: how many, and the first of them (a popup shows no more).
struct Replies {
  int count = 0;
  std::vector<int> from;  // ascending, at most kPopupComments
  bool operator==(const Replies&) const = default;
};

// Comments one popup shows at most; the rest are counted.
inline constexpr int kPopupComments = 20;

// The decisions for what changed, in the order the page applies them.
struct ThreadDelta {
  std::optional<OpenAt> open;                // where the page stands, decided once
  std::vector<Placement> added;              // comments to take in, in order
  std::vector<CommentAnchors> anchors;       // of comments new to the page
  std::map<int, Replies> replies;            // comments whose repliers changed
  std::vector<HiddenComment> hide;           // to fold (or whose reason changed)
  std::vector<int> show;                     // to unfold
  std::vector<int> fresh;                    // to mark new
  std::vector<int> own;                      // to mark as the reader's
  // The comment the one line "ここから新着" now stands before; 0: it stays where it is.
  int news_line = 0;
  bool Empty() const;
};

class ThreadModel {
 public:
  // A thread page arrives: what the read log says, the reader's own comments in the thread,
  // the comment to open at regardless (one just posted; 0 for none) and the hidden list.
  ThreadModel(ReadState read, std::vector<int> own_numbers, int open_at, const HideList& hide);

  // Comments the page already shows, in document order, as its finder hands them over
  // (in parts for a long page: `complete` with the last). Numbers seen before are dropped.
  ThreadDelta Load(const std::vector<Comment>& comments, bool complete);

  // Comments of a newer copy of the thread that the page does not show yet: those the model
  // does not know are placed in number order; each counts as new unless it is the reader's.
  ThreadDelta Append(const std::vector<Comment>& comments);

  // The hidden list changed: the comments whose state changed.
  ThreadDelta ChangeHideList(const HideList& hide);

  // The page has shown the reader everything up to comment `no`; true when that is further
  // than before. What the page came with counts as seen.
  bool Seen(int no);
  int SeenUpTo() const { return seen_; }
  int NewsLine() const { return news_line_; }

  std::size_t Count() const { return comments_.size(); }
  // Numbers in order.
  std::vector<int> Numbers() const;
  bool Has(int no) const { return comments_.contains(no); }
  int Last() const { return comments_.empty() ? 0 : comments_.rbegin()->first; }
  int NewCount() const { return new_count_; }
  std::vector<int> NewNumbers() const;
  std::vector<HiddenComment> Hidden() const;
  std::vector<int> Own() const;
  // Everyone who quotes `no`, loaded or not, ascending.
  std::vector<int> QuotedBy(int no) const;
  // Where the page was opened; nothing until it is decided.
  std::optional<OpenAt> Opened() const { return opened_; }
  const ReadState& read() const { return read_; }

 private:
  struct Entry {
    std::string label, text;
    std::string folded_name, folded_text;  // made when the hidden list first needs them
    bool folded = false;
    std::vector<int> targets;  // every comment its anchors name, ascending
    std::optional<std::string> why;
    bool fresh = false, own = false;
  };

  // Takes one comment in; false for a number already known.
  bool Take(const Comment& c, bool appended, ThreadDelta& delta, std::set<int>& touched);
  void Fold(Entry& e) const;
  std::optional<std::string> Why(Entry& e) const;
  Replies RepliesOf(int no) const;
  void Decide(ThreadDelta& delta, bool complete);

  ReadState read_;
  std::set<int> own_numbers_;
  int open_at_ = 0;
  HideMatcher matcher_;
  std::map<int, Entry> comments_;
  std::map<int, std::set<int>> quoted_by_;
  std::optional<OpenAt> opened_;
  int new_count_ = 0;
  int first_fresh_ = 0;  // of the comments the page came with
  int seen_ = 0;
  int news_line_ = 0;
};

// The decisions as JSON for the page:
// {"open":{"mode","no"},"added":[{"no","after"}],"anchors":[{"no","spans":[…]}],
//  "replies":{"3":{"count","from"}},"hide":[{"no","why"}],"show":[…],"fresh":[…],"own":[…],
//  "newsLine":n}
// "open" only when decided, "newsLine" only when it moves.
std::string DeltaJson(const ThreadDelta& delta);

}  // namespace nobaru::reader
