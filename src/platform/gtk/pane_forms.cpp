#include "platform/gtk/pane_forms.h"

#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <iostream>
#include <memory>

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

}  // namespace nobaru::platform::gtk
