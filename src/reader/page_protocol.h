#pragma once

// The messages between the panes' own page scripts and the program: one type per message,
// each way, named "Area.What". A type lists its fields once (Fields); reading and writing
// follow from that list, here and nowhere else. What a page sends is outside input: a
// field that is missing or of another kind keeps its default, and a message of an unknown
// type is none.
//
// Adding a message: a struct here with kType and Fields, in Incoming when pages send it,
// and one handler where it is received.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "board/draft_store.h"
#include "board/unread_marks.h"
#include "platform/browser_pane.h"
#include "reader/json.h"
#include "reader/thread_decisions.h"
#include "reader/thread_model.h"

namespace nobaru::reader::protocol {

// ---- from the pages ------------------------------------------------------------------

// Comments the reader's script found. In parts for a long page, `complete` with the last;
// `staged` when they come from a newer copy of the thread (Reader.Stage), not the page.
struct ReaderComments {
  static constexpr std::string_view kType = "Reader.Comments";
  std::string url;
  std::string document;  // the document's own token, the same for all its messages
  bool again = false;    // the page already bears decisions: come back from the history
  std::string navigation;  // "navigate", "reload", "back_forward", …
  bool fragment = false;   // the address points into the page ("#c5")
  bool staged = false;
  bool complete = true;
  double ms = 0;       // from the script's start of this part to its sending
  double work = 0;     // of which the script's own
  double longest = 0;  // its longest slice
  std::vector<Comment> comments;
  std::vector<int> folded;  // comments the page shows folded now
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("url", s.url), f("document", s.document), f("again", s.again), f("navigation", s.navigation),
        f("fragment", s.fragment), f("staged", s.staged), f("complete", s.complete), f("ms", s.ms),
        f("work", s.work), f("longest", s.longest), f("comments", s.comments),
        f("folded", s.folded);
  }
};

// The page is too big for the reader's features: it stays as it came.
struct ReaderTooBig {
  static constexpr std::string_view kType = "Reader.TooBig";
  std::string url;
  int comments = 0;  // found so far
  double chars = 0;  // of text found so far
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("url", s.url), f("comments", s.comments), f("chars", s.chars);
  }
};

// Decisions are on the page: `ms` from their arrival, of which `work` was the script's own
// in `slices`, the longest taking `longest`.
struct ReaderApplied {
  static constexpr std::string_view kType = "Reader.Applied";
  std::string url;
  int top = 0;  // the comment the page went to; 0 when it stayed
  double ms = 0, work = 0, longest = 0;
  int slices = 0;
  std::string parts;  // the script's time by part, for the trace
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("url", s.url), f("top", s.top), f("ms", s.ms), f("work", s.work), f("longest", s.longest),
        f("slices", s.slices), f("parts", s.parts);
  }
};

// The "n" and "p" keys: the new comment gone to, or none that way.
struct ReaderJump {
  static constexpr std::string_view kType = "Reader.Jump";
  bool found = false;
  int direction = 1;
  int no = 0, index = 0, count = 0;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("found", s.found), f("direction", s.direction), f("no", s.no), f("index", s.index),
        f("count", s.count);
  }
};

struct ReaderSelection {
  static constexpr std::string_view kType = "Reader.Selection";
  std::string url, text;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("url", s.url), f("text", s.text);
  }
};

// At a context menu of the reader's own (not one a page script made): the text of the
// comment label under the pointer, or of the label holding the selection; empty when none.
struct ReaderPointed {
  static constexpr std::string_view kType = "Reader.Pointed";
  std::string url, label;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("url", s.url), f("label", s.label);
  }
};

// The page handed all its comments over before it was asked: the ask crossed them.
struct ReaderSent {
  static constexpr std::string_view kType = "Reader.Sent";
  std::string url, document;
  int count = 0;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("url", s.url), f("document", s.document), f("count", s.count);
  }
};

// The page has shown the reader its comments up to `no` (new ones taken in while it was
// open count as read only from then on).
struct ReaderSeen {
  static constexpr std::string_view kType = "Reader.Seen";
  std::string url, document;
  int no = 0;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("url", s.url), f("document", s.document), f("no", s.no);
  }
};

// The page's links, absolute (a board's answer names the thread).
struct PageLinks {
  static constexpr std::string_view kType = "Page.Links";
  std::string url;
  std::vector<std::string> links;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("url", s.url), f("links", s.links);
  }
};

// A page script failed; the page goes on without it.
struct PageError {
  static constexpr std::string_view kType = "Page.Error";
  std::string where, message;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("where", s.where), f("message", s.message);
  }
};

// What stands in a comment form's box of a local page: after a pause in typing, on reset,
// when the page goes, and (`sending`) as the form is sent. Room and thread are the form's
// own fields, unchecked.
struct FormTyped {
  static constexpr std::string_view kType = "Form.Typed";
  std::string page, room, thread, text;
  bool sending = false;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("page", s.page), f("room", s.room), f("thread", s.thread), f("text", s.text),
        f("sending", s.sending);
  }
};

// A comment form was sent with nothing in its box (blanks alone): it was held back.
struct FormEmpty {
  static constexpr std::string_view kType = "Form.Empty";
  template <class S, class F>
  static void Fields(S&, F&&) {}
};

// Whether the page's focus is in a text field, where the keys a field uses are its own.
struct PageTextFocus {
  static constexpr std::string_view kType = "Page.TextFocus";
  bool editable = false;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("editable", s.editable);
  }
};

// The list's switch: one line per thread, or the board's own lines.
struct ListView {
  static constexpr std::string_view kType = "List.View";
  bool by_thread = true;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("byThread", s.by_thread);
  }
};

using Incoming = std::variant<ReaderComments, ReaderTooBig, ReaderApplied, ReaderJump,
                              ReaderSelection, ReaderPointed, ReaderSeen, ReaderSent, PageLinks, PageError, FormTyped, FormEmpty,
                              PageTextFocus, ListView>;

// The message, or nothing when it is not one (not JSON, no known "type").
std::optional<Incoming> Parse(std::string_view json);

// ---- to the pages --------------------------------------------------------------------

// JSON text this program wrote, put in whole.
struct RawJson {
  std::string text;
};


// The reader's script finds the page's comments (once per document; a document that
// already bears our decisions says so). Comments it has handed over already are only said
// to be sent (Reader.Sent), unless `resend`.
struct ReaderCollect {
  static constexpr std::string_view kType = "Reader.Collect";
  bool resend = false;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("resend", s.resend);
  }
};

// Decisions for the page: `jump` moves it to decisions.open, `reveal` shows a page held
// until then; `document` is the token of the document they are for.
struct ReaderApply {
  static constexpr std::string_view kType = "Reader.Apply";
  std::string document;
  bool jump = false;
  bool reveal = true;
  ThreadDelta decisions;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("document", s.document), f("jump", s.jump), f("reveal", s.reveal),
        f("decisions", s.decisions);
  }
};

// A newer copy of the thread's page (its text): the script finds the comments in it that
// the page lacks and holds them, unshown, until decisions place them.
struct ReaderStage {
  static constexpr std::string_view kType = "Reader.Stage";
  std::string document;
  std::string html;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("document", s.document), f("html", s.html);
  }
};

// The text the reader has selected (answered by Reader.Selection).
struct ReaderSelect {
  static constexpr std::string_view kType = "Reader.Select";
  template <class S, class F>
  static void Fields(S&, F&&) {}
};

// The page's links (answered by Page.Links).
struct PageCollectLinks {
  static constexpr std::string_view kType = "Page.CollectLinks";
  template <class S, class F>
  static void Fields(S&, F&&) {}
};

// Marks on the links of the local thread list.
struct ListMarkLinks {
  static constexpr std::string_view kType = "List.MarkLinks";
  std::vector<std::string> links;
  std::vector<board::UnreadMark> marks;  // one per link
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("marks", RawJson{board::UnreadMarksJson(s.links, s.marks)});
  }
};

// The list since the last access shown a line per thread (board::ThreadLinesJson), or as
// the board wrote it.
struct ListThreadLines {
  static constexpr std::string_view kType = "List.ThreadLines";
  std::string json;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("data", RawJson{s.json});
  }
};

// The comment form of a local page gets back the text kept for its room and thread, when
// its box is empty.
struct FormFill {
  static constexpr std::string_view kType = "Form.Fill";
  std::vector<board::Draft> drafts;
  template <class S, class F>
  static void Fields(S& s, F&& f) {
    f("drafts", RawJson{board::DraftsJson(s.drafts)});
  }
};

namespace detail {

void Put(JsonWriter& w, bool v);
void Put(JsonWriter& w, int v);
void Put(JsonWriter& w, double v);
void Put(JsonWriter& w, const std::string& v);
void Put(JsonWriter& w, const std::vector<int>& v);
void Put(JsonWriter& w, const std::vector<std::string>& v);
void Put(JsonWriter& w, const std::vector<Comment>& v);
void Put(JsonWriter& w, const ThreadDelta& v);
void Put(JsonWriter& w, const RawJson& v);

template <class M>
void PutFields(JsonWriter& w, const M& message) {
  M::Fields(message, [&w](const char* key, const auto& value) {
    w.Key(key);
    Put(w, value);
  });
}

}  // namespace detail

// The message as JSON text, with its "type".
template <class M>
std::string Write(const M& message) {
  JsonWriter w;
  w.BeginObject().Key("type").String(M::kType);
  detail::PutFields(w, message);
  w.EndObject();
  return w.Text();
}

// Calls the page function the message names with its fields, in `pane`, if the page in
// view is still `page_url`.
template <class M>
void Send(platform::BrowserPane& pane, const std::string& page_url, const M& message) {
  JsonWriter w;
  w.BeginObject();
  detail::PutFields(w, message);
  w.EndObject();
  pane.CallPageFunction(page_url, std::string(M::kType), w.Text());
}

}  // namespace nobaru::reader::protocol
