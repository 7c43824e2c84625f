/*
 * Builds the thread model batch by batch. Load and Append pass each comment through Take, which
 * indexes it by number, records whom its anchors quote, and marks it fresh, own or hidden into a
 * ThreadDelta. Replies are then recomputed only for touched comments. Load also tries to decide
 * the opening position once, while Append may move the new-comments line.
 */
#include "reader/thread_model.h"

#include <algorithm>
#include <iterator>

#include "reader/json.h"
#include "reader/text_fold.h"

namespace nobaru::reader {

// news_line 0 means the line stays put, so a delta holding only that still counts as empty.
bool ThreadDelta::Empty() const {
  return !open && added.empty() && anchors.empty() && replies.empty() && hide.empty() &&
         show.empty() && fresh.empty() && own.empty() && news_line == 0;
}

ThreadModel::ThreadModel(ReadState read, std::vector<int> own_numbers, int open_at,
                         const HideList& hide)
    : read_(read),
      own_numbers_(own_numbers.begin(), own_numbers.end()),
      open_at_(open_at),
      matcher_(hide) {}

// Each part is folded at most once and only when the matcher needs it; a label is cleared when its
// name folds to nothing, so an empty folded name is not retried.
void ThreadModel::Fold(Entry& e) const {
  if (matcher_.NeedsName() && e.folded_name.empty() && !e.label.empty()) {
    e.folded_name = FoldForMatch(PosterName(e.label));
    if (e.folded_name.empty()) e.label.clear();  // no name to find: not looked for again
  }
  if (matcher_.NeedsText() && !e.folded) {
    e.folded_text = FoldForMatch(e.text);
    // The flag, not an empty body, marks the text as done, because the raw body is dropped right
    // after.
    e.folded = true;
    // Only the folded form is ever read again.
    std::string().swap(e.text);
  }
}

std::optional<std::string> ThreadModel::Why(Entry& e) const {
  // With nothing on the list that needs names or text, nothing is folded and nothing is hidden.
  if (!matcher_.NeedsName() && !matcher_.NeedsText()) return std::nullopt;
  Fold(e);
  return matcher_.Why(e.folded_name, e.folded_text);
}

Replies ThreadModel::RepliesOf(int no) const {
  Replies r;
  const auto it = quoted_by_.find(no);
  if (it == quoted_by_.end()) return r;
  // count covers every quoter, while from keeps only the first kPopupComments in ascending order:
  // 25 quoters give count 25 and 20 numbers.
  r.count = static_cast<int>(it->second.size());
  for (int from : it->second) {
    if (static_cast<int>(r.from.size()) >= kPopupComments) break;
    r.from.push_back(from);
  }
  return r;
}

bool ThreadModel::Take(const Comment& c, bool appended, ThreadDelta& delta,
                       std::set<int>& touched) {
  // Out-of-range numbers and duplicates are rejected before anything is indexed, so a repeat never
  // adds its quotes twice.
  if (c.no < 1 || c.no > kMaxCommentNumber || comments_.contains(c.no)) return false;
  Entry e{c.label, c.text, {}, {}, false, {}, std::nullopt, false, false};
  std::vector<Anchor> anchors = FindAnchors(c.text);
  std::set<int> targets;
  for (const Anchor& a : anchors)
    for (int t : a.targets)
      if (t != c.no) targets.insert(t);
  e.targets.assign(targets.begin(), targets.end());
  for (int t : e.targets) {
    // Quotes are indexed even when the target is not loaded yet; replies are reported only for
    // touched targets that exist.
    quoted_by_[t].insert(c.no);
    touched.insert(t);
  }
  if (quoted_by_.contains(c.no)) touched.insert(c.no);  // quoted before it was here
  e.own = own_numbers_.contains(c.no);
  // Appended comments are new whatever the read count is; comments the page came with are new only
  // above it, in a thread read before.
  e.fresh = !e.own && (appended || (read_.read_before && c.no > read_.read_count));
  e.why = Why(e);

  const auto [it, inserted] = comments_.emplace(c.no, std::move(e));
  Entry& placed = it->second;
  // after is the nearest lower number already known, or 0 when this one is now the lowest: with 3
  // and 7 known, 5 goes after 3.
  if (appended) delta.added.push_back({c.no, it == comments_.begin() ? 0 : std::prev(it)->first});
  if (!anchors.empty()) delta.anchors.push_back({c.no, std::move(anchors)});
  if (placed.why) delta.hide.push_back({c.no, *placed.why});
  if (placed.fresh) {
    delta.fresh.push_back(c.no);
    ++new_count_;
    // Only comments the page came with set first_fresh_, which Decide opens at.
    if (!appended && (first_fresh_ == 0 || c.no < first_fresh_)) first_fresh_ = c.no;
  }
  if (placed.own) delta.own.push_back(c.no);
  return inserted;
}

void ThreadModel::Decide(ThreadDelta& delta, bool complete) {
  // The position is decided once per page; later calls leave open out of the delta.
  if (opened_ || comments_.empty()) return;
  // If the open_at_ comment is not loaded yet, the decision waits for the last part, then falls
  // through to the other rules.
  if (open_at_ > 0) {
    // The reader's own comment just posted, once it is here.
    if (comments_.contains(open_at_)) opened_ = OpenAt{OpenMode::Own, open_at_};
    else if (!complete) return;
  }
  if (!opened_ && !read_.read_before) opened_ = OpenAt{OpenMode::Top, comments_.begin()->first};
  // Comments come in the page's order: the first new one found is the first unread.
  if (!opened_ && first_fresh_ > 0) opened_ = OpenAt{OpenMode::FirstUnread, first_fresh_};
  if (!opened_ && complete) {
    std::vector<int> own(own_numbers_.begin(), own_numbers_.end());
    opened_ = OpenPosition(read_, Numbers(), own);
  }
  delta.open = opened_;
}

ThreadDelta ThreadModel::Load(const std::vector<Comment>& comments, bool complete) {
  ThreadDelta delta;
  std::set<int> touched;
  for (const Comment& c : comments) Take(c, false, delta, touched);
  for (int t : touched)
    if (comments_.contains(t)) delta.replies[t] = RepliesOf(t);
  Decide(delta, complete);
  seen_ = std::max(seen_, Last());
  return delta;
}

ThreadDelta ThreadModel::Append(const std::vector<Comment>& comments) {
  ThreadDelta delta;
  std::set<int> touched;
  // Taken before the batch, so the line only considers comments beyond what was already known.
  const int last_before = Last();
  for (const Comment& c : comments) Take(c, true, delta, touched);
  for (int t : touched)
    if (comments_.contains(t)) delta.replies[t] = RepliesOf(t);
  // The line stays where the new part began while the reader has not seen all of it.
  if (news_line_ == 0 || seen_ >= last_before) {
    int first = 0;
    // The line goes before the lowest fresh comment above last_before, not the first one added,
    // since added follows input order.
    for (const Placement& p : delta.added)
      if (p.no > last_before && comments_.at(p.no).fresh && (first == 0 || p.no < first)) first = p.no;
    if (first > 0) news_line_ = delta.news_line = first;
  }
  return delta;
}

bool ThreadModel::Seen(int no) {
  // Clamped to the last known comment: Seen(90) with Last 80 records 80, so comments not loaded
  // are never counted as seen.
  no = std::min(no, Last());
  if (no <= seen_) return false;
  seen_ = no;
  return true;
}

ThreadDelta ThreadModel::ChangeHideList(const HideList& hide) {
  ThreadDelta delta;
  matcher_ = HideMatcher(hide);
  for (auto& [no, e] : comments_) {
    std::optional<std::string> why = Why(e);
    // Comments whose reason is unchanged are left out, and a changed reason is sent as hide again.
    if (why == e.why) continue;
    if (why) delta.hide.push_back({no, *why});
    else delta.show.push_back(no);
    e.why = std::move(why);
  }
  return delta;
}

std::vector<int> ThreadModel::Numbers() const {
  std::vector<int> numbers;
  numbers.reserve(comments_.size());
  for (const auto& [no, e] : comments_) numbers.push_back(no);
  return numbers;
}

std::vector<int> ThreadModel::NewNumbers() const {
  std::vector<int> numbers;
  for (const auto& [no, e] : comments_)
    if (e.fresh) numbers.push_back(no);
  return numbers;
}

std::vector<HiddenComment> ThreadModel::Hidden() const {
  std::vector<HiddenComment> hidden;
  for (const auto& [no, e] : comments_)
    if (e.why) hidden.push_back({no, *e.why});
  return hidden;
}

std::vector<int> ThreadModel::Own() const {
  std::vector<int> numbers;
  for (const auto& [no, e] : comments_)
    if (e.own) numbers.push_back(no);
  return numbers;
}

std::vector<int> ThreadModel::QuotedBy(int no) const {
  const auto it = quoted_by_.find(no);
  if (it == quoted_by_.end()) return {};
  return {it->second.begin(), it->second.end()};
}

namespace {

void WriteInts(JsonWriter& w, const std::vector<int>& numbers) {
  w.BeginArray();
  for (int n : numbers) w.Int(n);
  w.EndArray();
}

}  // namespace

std::string DeltaJson(const ThreadDelta& d) {
  JsonWriter w;
  w.BeginObject();
  if (d.open) {
    w.Key("open").BeginObject().Key("mode").String(OpenModeName(d.open->mode));
    w.Key("no").Int(d.open->no).EndObject();
  }
  w.Key("added").BeginArray();
  for (const Placement& p : d.added) w.BeginObject().Key("no").Int(p.no).Key("after").Int(p.after).EndObject();
  w.EndArray();
  w.Key("anchors").BeginArray();
  for (const CommentAnchors& c : d.anchors) {
    w.BeginObject().Key("no").Int(c.no).Key("spans").BeginArray();
    for (const Anchor& a : c.anchors) {
      w.BeginObject().Key("start").Int(static_cast<std::int64_t>(a.start));
      w.Key("end").Int(static_cast<std::int64_t>(a.end)).Key("targets");
      WriteInts(w, a.targets);
      w.EndObject();
    }
    w.EndArray().EndObject();
  }
  w.EndArray();
  w.Key("replies").BeginObject();
  for (const auto& [target, r] : d.replies) {
    // JSON object keys are strings, so target numbers are written as keys such as "3".
    w.Key(std::to_string(target)).BeginObject().Key("count").Int(r.count).Key("from");
    WriteInts(w, r.from);
    w.EndObject();
  }
  w.EndObject();
  w.Key("hide").BeginArray();
  for (const HiddenComment& h : d.hide) w.BeginObject().Key("no").Int(h.no).Key("why").String(h.why).EndObject();
  w.EndArray();
  w.Key("show");
  WriteInts(w, d.show);
  w.Key("fresh");
  WriteInts(w, d.fresh);
  w.Key("own");
  WriteInts(w, d.own);
  if (d.news_line > 0) w.Key("newsLine").Int(d.news_line);
  w.EndObject();
  return w.Text();
}

}  // namespace nobaru::reader
