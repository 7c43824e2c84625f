#pragma once

// Comment forms in a pane, watched and filled from a script world of our own: the page's
// own scripts neither see this nor can they send its messages. The page's markup is never
// changed; its box only gets back the text the reader typed into it before.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GCancellable GCancellable;

namespace nobaru::platform::gtk {

struct FormText {
  std::string room, thread, text;
  bool sending = false;
  bool empty_refused = false;  // a submit with nothing in the box, held back
};

// Reports what is typed into a local page's comment form, through `typed`, until
// StopWatchingCommentForms with the number returned.
unsigned long WatchCommentForms(WebKitWebView* view, std::function<void(const FormText&)> typed);
void StopWatchingCommentForms(WebKitWebView* view, unsigned long watch);

// Fills the empty box of the comment form in view, when the page is still `page`, with the
// text that `drafts_json` ([room, thread, text] …) holds for the form's room and thread.
void FillCommentForm(WebKitWebView* view, const std::string& page, const std::string& drafts_json);

// Hands `done`, once and from the main loop, what stands now in the box of the comment form
// in view: nothing when the page has no comment form of ours, or when its web process has
// not answered within `deadline`. Once `cancel` is cancelled, `done` is never called.
void ReadCommentForm(WebKitWebView* view, GCancellable* cancel, std::chrono::milliseconds deadline,
                     std::function<void(const std::optional<FormText>&)> done);

}  // namespace nobaru::platform::gtk
