#include "reader/thread_decisions.h"

#include <algorithm>
#include <set>

#include "reader/json.h"

namespace nobaru::reader {

namespace {

std::set<int> AsSet(const std::vector<int>& numbers) { return {numbers.begin(), numbers.end()}; }

std::vector<int> Numbers(const std::vector<Comment>& comments) {
  std::vector<int> numbers;
  for (const Comment& c : comments) numbers.push_back(c.no);
  return numbers;
}

void WriteInts(JsonWriter& w, const std::vector<int>& numbers) {
  w.BeginArray();
  for (int n : numbers) w.Int(n);
  w.EndArray();
}

void WriteHidden(JsonWriter& w, const std::vector<HiddenComment>& hidden) {
  w.BeginArray();
  for (const HiddenComment& h : hidden) w.BeginObject().Key("no").Int(h.no).Key("why").String(h.why).EndObject();
  w.EndArray();
}

std::vector<HiddenComment> Hidden(const std::vector<Comment>& comments, const HideList& hide) {
  std::vector<HiddenComment> hidden;
  for (const Comment& c : comments)
    if (auto why = HiddenReason(hide, c.label, c.text)) hidden.push_back({c.no, std::move(*why)});
  return hidden;
}

const char* ModeName(OpenMode mode) {
  switch (mode) {
    case OpenMode::FirstUnread: return "first-unread";
    case OpenMode::LastRead: return "last-read";
    case OpenMode::Top: break;
  }
  return "top";
}

}  // namespace

std::optional<CommentsMessage> ParseCommentsMessage(std::string_view json) {
  const std::optional<JsonValue> doc = ParseJson(json);
  if (!doc || !doc->IsObject()) return std::nullopt;
  const JsonValue* kind = doc->Find("kind");
  if (!kind || kind->AsString() != "comments") return std::nullopt;
  CommentsMessage message;
  if (const JsonValue* url = doc->Find("url")) message.url = url->AsString();
  const JsonValue* list = doc->Find("comments");
  if (!list || !list->IsArray()) return std::nullopt;
  std::set<int> seen;
  for (const JsonValue& item : list->AsArray()) {
    const JsonValue* no = item.Find("no");
    const auto n = no ? no->AsInteger(1, kMaxCommentNumber) : std::nullopt;
    // A number seen twice (a quoted label in a body, say) keeps its first comment.
    if (!n || !seen.insert(static_cast<int>(*n)).second) continue;
    Comment c{static_cast<int>(*n), {}, {}};
    if (const JsonValue* label = item.Find("label")) c.label = label->AsString();
    if (const JsonValue* text = item.Find("text")) c.text = text->AsString();
    message.comments.push_back(std::move(c));
  }
  return message;
}

OpenAt OpenPosition(const ReadState& read, const std::vector<int>& numbers,
                    const std::vector<int>& own_numbers) {
  if (numbers.empty()) return {OpenMode::Top, 0};
  const auto [lowest, highest] = std::minmax_element(numbers.begin(), numbers.end());
  if (!read.read_before) return {OpenMode::Top, *lowest};
  const std::vector<int> fresh = NewComments(read, numbers, own_numbers);
  if (!fresh.empty()) return {OpenMode::FirstUnread, fresh.front()};
  // The last comment read that the page still shows, else the page's last one.
  int last = 0;
  for (int n : numbers)
    if (n <= read.read_count) last = std::max(last, n);
  if (last == 0) last = read.read_count > *highest ? *highest : *lowest;
  return {OpenMode::LastRead, last};
}

std::vector<int> NewComments(const ReadState& read, const std::vector<int>& numbers,
                             const std::vector<int>& own_numbers) {
  if (!read.read_before) return {};
  const std::set<int> own = AsSet(own_numbers);
  std::vector<int> fresh;
  for (int n : numbers)
    if (n > read.read_count && !own.contains(n)) fresh.push_back(n);
  std::sort(fresh.begin(), fresh.end());
  return fresh;
}

ThreadDecisions Decide(const std::vector<Comment>& comments, const ReadState& read,
                       const HideList& hide, const std::vector<int>& own_numbers) {
  ThreadDecisions d;
  const std::vector<int> numbers = Numbers(comments);
  d.open = OpenPosition(read, numbers, own_numbers);
  d.new_numbers = NewComments(read, numbers, own_numbers);
  std::vector<CommentAnchors> all;
  for (const Comment& c : comments) {
    CommentAnchors a{c.no, FindAnchors(c.text)};
    if (!a.anchors.empty()) all.push_back(std::move(a));
  }
  const std::set<int> on_page = AsSet(numbers);
  for (auto& [target, from] : ReverseAnchors(all))
    if (on_page.contains(target)) d.replies.emplace(target, std::move(from));
  d.anchors = std::move(all);
  d.hidden = Hidden(comments, hide);
  for (int n : AsSet(own_numbers))
    if (on_page.contains(n)) d.own.push_back(n);
  return d;
}

std::string DecisionsJson(const ThreadDecisions& d) {
  JsonWriter w;
  w.BeginObject();
  w.Key("open").BeginObject().Key("mode").String(ModeName(d.open.mode)).Key("no").Int(d.open.no).EndObject();
  w.Key("new");
  WriteInts(w, d.new_numbers);
  w.Key("newCount").Int(static_cast<std::int64_t>(d.new_numbers.size()));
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
  for (const auto& [target, from] : d.replies) {
    w.Key(std::to_string(target));
    WriteInts(w, from);
  }
  w.EndObject();
  w.Key("hidden");
  WriteHidden(w, d.hidden);
  w.Key("own");
  WriteInts(w, d.own);
  w.EndObject();
  return w.Text();
}

std::string DecideThread(const std::string& comments_json, const ReadState& read,
                         const HideList& hide, const std::vector<int>& own_numbers) {
  const std::optional<CommentsMessage> message = ParseCommentsMessage(comments_json);
  if (!message || message->comments.empty()) return "";
  return DecisionsJson(Decide(message->comments, read, hide, own_numbers));
}

std::string DecideHidden(const std::string& comments_json, const HideList& hide) {
  const std::optional<CommentsMessage> message = ParseCommentsMessage(comments_json);
  if (!message || message->comments.empty()) return "";
  JsonWriter w;
  w.BeginObject().Key("hidden");
  WriteHidden(w, Hidden(message->comments, hide));
  w.EndObject();
  return w.Text();
}

}  // namespace nobaru::reader
