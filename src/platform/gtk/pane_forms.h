#pragma once

// The comment form's box read at once from a script world of our own, for the closing: the
// page's own scripts neither see this nor can they answer for it.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GCancellable GCancellable;

namespace nobaru::platform::gtk {

struct FormText {
  std::string room, thread, text;
};

// Hands `done`, once and from the main loop, what stands now in the box of the comment form
// in view: nothing when the page has no comment form of ours, or when its web process has
// not answered within `deadline`. Once `cancel` is cancelled, `done` is never called.
// `world` is the script world the question is asked in.
void ReadCommentForm(WebKitWebView* view, const char* world, GCancellable* cancel,
                     std::chrono::milliseconds deadline,
                     std::function<void(const std::optional<FormText>&)> done);

}  // namespace nobaru::platform::gtk
