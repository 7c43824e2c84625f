// The reader layer in the main window: a thread page that has arrived is asked for its
// comments, the reader module decides, and the page's script applies the decisions; the
// hidden list, the keys' status, and the thread after a post the board accepted.

#include "main_window/form_main_reader.h"

#include "board/thread_address.h"
#include "core/failure.h"
#include "core/trace.h"
#include "main_window/form_main.h"
#include "reader/json.h"
#include "reader/thread_decisions.h"

namespace nobaru::main_window {

namespace {

constexpr const char* kCommentBoard = "program/comment.php3";

int IntOf(const reader::JsonValue* value, int fallback = 0) {
  if (!value) return fallback;
  return static_cast<int>(value->AsInteger(-1000000, 1000000).value_or(fallback));
}

std::string Kind(const reader::JsonValue& message) {
  const reader::JsonValue* kind = message.Find("kind");
  return kind ? kind->AsString() : "";
}

}  // namespace

bool OpenJumps(const PageVisit& visit) {
  return !visit.again && visit.navigation != "back_forward" && !visit.fragment;
}

bool ReplacesMarks(const PageVisit& visit) {
  return !visit.again && visit.navigation != "back_forward";
}

std::optional<std::string> PostedThreadPage(const std::vector<std::string>& links,
                                            const std::string& board_base_url,
                                            const std::string& thread) {
  if (!board::IsThreadNumber(thread)) return std::nullopt;
  for (const std::string& link : links) {
    if (!link.starts_with(board_base_url)) continue;
    if (link.find('#') != std::string::npos || link.find('?') != std::string::npos) continue;
    const board::ThreadAddress address = board::ParseThreadAddress(link);
    if (address.bbs_number == thread && address.shown_count > 0 && link.ends_with(".html") &&
        link.find("_slink_") == std::string::npos)
      return link;
  }
  return std::nullopt;
}

std::string JumpStatus(bool found, int direction, int index, int count) {
  if (!found) return direction > 0 ? "この先に新着はありません" : "これより前に新着はありません";
  return "新着 " + std::to_string(index) + "/" + std::to_string(count) + " 件目";
}

reader::HideListStore& FormMain::HideList() {
  if (!hide_list_) {
    hide_list_ = std::make_unique<reader::HideListStore>(Path_Name + reader::kHideListFileName);
    const std::string problem = hide_list_->Load();
    if (!problem.empty()) c_.textURL.SetText(problem);  // said once: the store is kept
    hide_list_->signal_changed().connect([this] { ReaderHideListChanged(); });
  }
  return *hide_list_;
}

void FormMain::ReaderArrival(const std::string& url, bool read_before, int read_count) {
  reader_ = ReaderPage{};
  reader_.url = url;
  reader_.room = para0;
  reader_.thread = bbs_number;
  reader_.read.read_before = read_before;
  reader_.read.read_count = read_count;
  if (posted_ && posted_->thread == bbs_number && posted_->room == para0) {
    reader_.open_at = posted_->number;
    reader_.status_note = "書き込みました（" + std::to_string(posted_->number) + " 件目）";
  }
  posted_.reset();
  // A reply a notice told of: the thread opens there.
  if (open_at_ && board::ThreadKey::FromAddress(url, endpoints_.BoardBaseUrl) == open_at_->first)
    reader_.open_at = open_at_->second;
  open_at_.reset();
  if (trace::On()) trace::Mark("reader-ask", url);
  c_.WB1.CallPageFunction(url, "comments", "null");
}

void FormMain::WB1_PageMessage(const std::string& message_json) {
  const std::optional<reader::JsonValue> message = reader::ParseJson(message_json);
  if (!message) return;
  const std::string kind = Kind(*message);
  const reader::JsonValue* url = message->Find("url");
  if (kind == "error") {
    const reader::JsonValue* where = message->Find("where");
    const reader::JsonValue* what = message->Find("message");
    c_.textURL.SetText("ページの補助機能でエラーが起きました（" + (where ? where->AsString() : "") +
                       ": " + (what ? what->AsString() : "") + "）");
    return;
  }
  if (kind == "jump") {
    const reader::JsonValue* found = message->Find("found");
    c_.textURL.SetText(JumpStatus(found && found->AsBool(), IntOf(message->Find("direction"), 1),
                                  IntOf(message->Find("index")), IntOf(message->Find("count"))));
    return;
  }
  if (kind == "applied") {
    if (trace::On()) {
      const reader::JsonValue* ms = message->Find("ms");
      trace::Mark("reader-jumped", (url ? url->AsString() : "") + " script " +
                                       std::to_string(ms ? static_cast<int>(ms->AsNumber()) : -1) +
                                       " ms");
    }
    return;
  }
  // The rest answer for the page last arrived; an answer for one gone since is dropped.
  if (!url || url->AsString() != reader_.url || reader_.url.empty()) return;
  if (kind == "comments") {
    if (trace::On()) {
      const reader::JsonValue* ms = message->Find("ms");
      trace::Mark("reader-comments",
                  std::to_string(message_json.size()) + " bytes, script " +
                      std::to_string(ms ? static_cast<int>(ms->AsNumber()) : -1) + " ms");
    }
    ReaderComments(*message, message_json);
  } else if (kind == "selection") {
    const reader::JsonValue* text = message->Find("text");
    ReaderHideWord(text ? text->AsString() : "");
  }
}

void FormMain::ReaderComments(const reader::JsonValue& message, const std::string& message_json) {
  const std::optional<reader::CommentsMessage> found = reader::ParseCommentsMessage(message_json);
  if (!found || found->comments.empty()) return;  // not a thread page: nothing to do
  PageVisit visit;
  if (const reader::JsonValue* again = message.Find("again")) visit.again = again->AsBool();
  if (const reader::JsonValue* nav = message.Find("navigation")) visit.navigation = nav->AsString();
  if (const reader::JsonValue* fragment = message.Find("fragment"))
    visit.fragment = fragment->AsBool();
  reader_.comments_json = message_json;
  IndexShownComments(found->comments);

  const std::vector<int> own = OwnCommentsOf(reader_.url);
  const reader::ThreadDecisions decisions =
      reader::Decide(found->comments, reader_.read, HideList().list(), own);
  const bool marks = ReplacesMarks(visit);
  reader::JsonWriter args;
  args.BeginObject();
  args.Key("jump").Bool(OpenJumps(visit));
  args.Key("marks").Bool(marks);
  args.Key("openAt").Int(reader_.open_at);
  args.EndObject();
  // The decisions are JSON the reader module wrote; they go in whole.
  std::string argument = args.Text();
  argument.insert(argument.size() - 1, ",\"decisions\":" + reader::DecisionsJson(decisions));
  if (trace::On()) trace::Mark("reader-apply", std::to_string(argument.size()));
  c_.WB1.CallPageFunction(reader_.url, "apply", argument);

  // Ahead of what the arrival put on the status line (the page's title).
  std::string status;
  if (marks && !decisions.new_numbers.empty())
    status = "新着 " + std::to_string(decisions.new_numbers.size()) + " 件";
  if (marks && !reader_.status_note.empty())
    status += (status.empty() ? "" : "　") + std::exchange(reader_.status_note, "");
  if (!status.empty()) {
    const std::string shown = c_.textURL.Text();
    c_.textURL.SetText(status + (shown.empty() ? "" : "　" + shown));
  }
}

void FormMain::ReaderHideSelection() {
  const std::string url = c_.WB1.LocationURL();
  if (url != reader_.url || reader_.comments_json.empty()) {
    c_.textURL.SetText("スレッドのページで語を選んでください");
    return;
  }
  c_.WB1.CallPageFunction(url, "selection", "null");
}

void FormMain::ReaderHideWord(const std::string& selected) {
  // One line of it; the list trims the blanks around an entry.
  std::string word = selected.substr(0, selected.find_first_of("\r\n"));
  // Only blanks: the bytes of U+3000 make no other character.
  if (word.find_first_not_of(" \t\u3000") == std::string::npos) {
    c_.textURL.SetText("非表示にする語を選んでください");
    return;
  }
  const std::string problem = HideList().Add(reader::HideKind::Word, word);
  c_.textURL.SetText(problem.empty() ? "「" + word + "」を含む書き込みを非表示にしました"
                                     : problem);
}

void FormMain::ReaderHideListChanged() {
  // The page in view follows at once, where it stands.
  if (reader_.comments_json.empty() || c_.WB1.LocationURL() != reader_.url) return;
  const std::string hidden = reader::DecideHidden(reader_.comments_json, HideList().list());
  if (hidden.empty()) return;
  c_.WB1.CallPageFunction(reader_.url, "apply",
                          "{\"jump\":false,\"marks\":false,\"decisions\":" + hidden + "}");
}

void FormMain::ReaderSecondPaneArrived(const std::string& url) {
  // The board's answer to the comment form: its links tell whether the post was taken.
  if (url != endpoints_.BoardBaseUrl + kCommentBoard) return;
  posting_ = Posting{para0, bbs_number, 0};
  c_.WB2.CallPageFunction(url, "links", "null");
}

void FormMain::WB2_PageMessage(const std::string& message_json) {
  const std::optional<reader::JsonValue> message = reader::ParseJson(message_json);
  if (!message || Kind(*message) != "links" || !posting_) return;
  const Posting posting = *std::exchange(posting_, std::nullopt);
  std::vector<std::string> links;
  if (const reader::JsonValue* list = message->Find("links"))
    for (const reader::JsonValue& link : list->AsArray()) links.push_back(link.AsString());
  const std::optional<std::string> page =
      PostedThreadPage(links, endpoints_.BoardBaseUrl, posting.thread);
  if (!page) return;  // refused: the board's answer says why, in the lower pane
  const int number = board::ParseThreadAddress(*page).shown_count;
  RecordOwnComment(*page, number);
  posted_ = Posting{posting.room, posting.thread, number};
  // The thread again, with the new count in its address: the count boxes and the read
  // log follow it, and it opens at the reader's comment.
  TryStep([&] { c_.WB1.Navigate(*page); });
}

void FormMain::ReaderScriptFailed(const std::string& function, const std::string& what) {
  c_.textURL.SetText("ページの補助機能が動きませんでした（" + function + ": " + what + "）");
}

}  // namespace nobaru::main_window
