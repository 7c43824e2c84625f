#include "platform/gtk/pane_forms.h"

#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <iostream>
#include <memory>
#include <utility>

#include "platform/gtk/page_scripts.h"

namespace nobaru::platform::gtk {

namespace {

constexpr char kWorld[] = "nobaru-forms";
constexpr char kChannel[] = "nobaruForm";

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

void Received(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  if (!value || !jsc_value_is_object(value)) return;
  FormText typed{Property(value, "room"), Property(value, "thread"), Property(value, "text")};
  JSCValue* sending = jsc_value_object_get_property(value, "sending");
  typed.sending = sending && jsc_value_to_boolean(sending);
  if (sending) g_object_unref(sending);
  JSCValue* empty = jsc_value_object_get_property(value, "empty");
  typed.empty_refused = empty && jsc_value_to_boolean(empty);
  if (empty) g_object_unref(empty);
  (*static_cast<std::function<void(const FormText&)>*>(data))(typed);
}

void Filled(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    g_object_unref(value);
    return;
  }
  std::cerr << "nobaru: the kept comment was not put back: " << (error ? error->message : "")
            << '\n';
  g_clear_error(&error);
}

// One read of the form's box: answered by the page or by the deadline, whichever comes first.
struct FormRead {
  std::function<void(const std::optional<FormText>&)> done;
  GCancellable* cancel = nullptr;
  guint deadline = 0;
  ~FormRead() { g_object_unref(cancel); }

  void Finish(const std::optional<FormText>& typed) {
    if (!done) return;
    const auto call = std::exchange(done, nullptr);
    if (deadline) g_source_remove(std::exchange(deadline, 0));
    if (!g_cancellable_is_cancelled(cancel)) call(typed);
  }
};

void FormReadAnswered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<FormRead>> read(static_cast<std::shared_ptr<FormRead>*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::optional<FormText> typed;
  if (value && jsc_value_is_object(value))
    typed = FormText{Property(value, "room"), Property(value, "thread"), Property(value, "text")};
  if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
    std::cerr << "nobaru: the comment form was not read: " << error->message << '\n';
  g_clear_error(&error);
  if (value) g_object_unref(value);
  (*read)->Finish(typed);
}

}  // namespace

unsigned long WatchCommentForms(WebKitWebView* view, std::function<void(const FormText&)> typed) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  auto* handler = new std::function<void(const FormText&)>(std::move(typed));
  const gulong watch = g_signal_connect_data(
      manager, (std::string("script-message-received::") + kChannel).c_str(), G_CALLBACK(&Received),
      handler,
      [](gpointer data, GClosure*) {
        delete static_cast<std::function<void(const FormText&)>*>(data);
      },
      GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler(manager, kChannel, kWorld);
  // Only the client's own local pages carry its form.
  static const gchar* const kLocalPages[] = {"file:///*", nullptr};
  WebKitUserScript* script = webkit_user_script_new_for_world(
      PageFile("comment_form_watch.js"), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, kWorld, kLocalPages, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  return watch;
}

void StopWatchingCommentForms(WebKitWebView* view, unsigned long watch) {
  g_signal_handler_disconnect(webkit_web_view_get_user_content_manager(view), watch);
}

void FillCommentForm(WebKitWebView* view, const std::string& page, const std::string& drafts_json) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "page", "s", page.c_str());
  g_variant_dict_insert(&arguments, "drafts", "s", drafts_json.c_str());
  webkit_web_view_call_async_javascript_function(view, PageFile("comment_form_fill.js"), -1,
                                                 g_variant_dict_end(&arguments), kWorld, nullptr,
                                                 nullptr, &Filled, nullptr);
}

void ReadCommentForm(WebKitWebView* view, GCancellable* cancel, std::chrono::milliseconds deadline,
                     std::function<void(const std::optional<FormText>&)> done) {
  auto read = std::make_shared<FormRead>();
  read->done = std::move(done);
  read->cancel = G_CANCELLABLE(g_object_ref(cancel));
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
  webkit_web_view_call_async_javascript_function(view, PageFile("comment_form_read.js"), -1,
                                                 nullptr, kWorld, nullptr, cancel,
                                                 &FormReadAnswered,
                                                 new std::shared_ptr<FormRead>(read));
}

}  // namespace nobaru::platform::gtk
