/*
 * Asks the page, through a script run in a given script world, what stands in the comment form,
 * and hands the answer to a callback at most once. ReadCommentForm makes a shared FormRead and
 * gives one reference to a deadline timer and another to WebKit's asynchronous call. Whichever of
 * FormReadAnswered or the timer comes first calls Finish, which clears done so that the later one
 * does nothing. A cancelled GCancellable suppresses the callback on either path.
 */
#include "platform/gtk/pane_forms.h"

#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <iostream>
#include <memory>
#include <utility>

#include "platform/gtk/page_scripts.h"

namespace nobaru::platform::gtk {

namespace {

// Empty text when the property is missing or not a string; both the JSCValue reference and the
// converted string are released here.
std::string Property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (value && jsc_value_is_string(value)) {
    gchar* s = jsc_value_to_string(value);
    text = s ? s : "";
    g_free(s);
  }
  if (value) g_object_unref(value);
  return text;
}

// One read of the form's box: answered by the page or by the deadline, whichever comes first.
struct FormRead {
  std::function<void(const std::optional<FormText>&)> done;
  GCancellable* cancel = nullptr;
  guint deadline = 0;
  // Releases the reference ReadCommentForm took on cancel.
  ~FormRead() { g_object_unref(cancel); }

  void Finish(const std::optional<FormText>& typed) {
    if (!done) return;
    // done is emptied before anything runs, so a second Finish from the other path returns at
    // once.
    const auto call = std::exchange(done, nullptr);
    // When the page answers first, removing the timer also deletes the shared_ptr it held.
    if (deadline) g_source_remove(std::exchange(deadline, 0));
    // A cancelled read still clears done and the timer, but the callback is skipped.
    if (!g_cancellable_is_cancelled(cancel)) call(typed);
  }
};

void FormReadAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes back the reference handed to the call; it is dropped when this handler returns.
  std::unique_ptr<std::shared_ptr<FormRead>> read(static_cast<std::shared_ptr<FormRead>*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::optional<FormText> typed;
  // Any answer that is not an object leaves typed empty, which done then receives as nothing.
  if (value && jsc_value_is_object(value))
    typed = FormText{Property(value, "room"), Property(value, "thread"), Property(value, "text")};
  // Cancelled calls are expected and not logged.
  if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    std::cerr << "nobaru: the comment form was not read: " << error->message << '\n';
  g_clear_error(&error);
  if (value) g_object_unref(value);
  (*read)->Finish(typed);
}

}  // namespace

void ReadCommentForm(WebKitWebView* view, const char* world, GCancellable* cancel,
                     std::chrono::milliseconds deadline,
                     std::function<void(const std::optional<FormText>&)> done) {
  auto read = std::make_shared<FormRead>();
  read->done = std::move(done);
  read->cancel = G_CANCELLABLE(g_object_ref(cancel));
  // The timer owns a heap shared_ptr, deleted by the destroy notify whether the source fires or is
  // removed.
  read->deadline = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(deadline.count()),
      [](gpointer data) -> gboolean {
        FormRead& r = **static_cast<std::shared_ptr<FormRead>*>(data);
        r.deadline = 0;  // this source ends with this call
        r.Finish(std::nullopt);
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<FormRead>(read),
      [](gpointer data) { delete static_cast<std::shared_ptr<FormRead>*>(data); });
  // Both asynchronous paths hold a reference, so the FormRead lives until the later of the two
  // ends; -1 means the script text is nul-terminated.
  webkit_web_view_call_async_javascript_function(view, PageFile("comment_form_read.js"), -1,
                                                 nullptr, world, nullptr, cancel,
                                                 &FormReadAnswered,
                                                 new std::shared_ptr<FormRead>(read));
}

}  // namespace nobaru::platform::gtk
