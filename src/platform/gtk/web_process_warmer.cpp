/*
 * Warms WebKit's process switch: a hidden view, related to a pane's view, first loads an empty
 * page named as a web address, then a local file, and is released once that second load has
 * finished. Control runs from the constructor through LoadChanged, which is called on each
 * finished load, to a low-priority idle callback that calls Done.
 */
#include "platform/gtk/web_process_warmer.h"

#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include "core/trace.h"
#include "platform/gtk/webkit_pane.h"

namespace nobaru::platform::gtk {

WebProcessWarmer::WebProcessWarmer(WebKitPane& beside, const std::string& web_address,
                                   const std::string& file_path) {
  gchar* uri = g_filename_to_uri(file_path.c_str(), nullptr, nullptr);
  // If the path cannot become a file URI, view_ stays null and nothing is warmed; the destructor
  // then returns early.
  if (!uri) return;
  file_uri_ = uri;
  g_free(uri);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view",
                                       beside.Widget().gobj(), nullptr));
  // Takes ownership of the floating reference, since the view is never placed in a window.
  g_object_ref_sink(view_);
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&WebProcessWarmer::LoadChanged), this);
  if (trace::On()) trace::Mark("warm-start");
  // An empty page that only names the site: the board sees no request.
  webkit_web_view_load_html(view_, "<html></html>", web_address.c_str());
}

WebProcessWarmer::~WebProcessWarmer() {
  // A pending idle would otherwise call Done on a destroyed object.
  if (idle_) g_source_remove(idle_);
  if (!view_) return;
  g_signal_handlers_disconnect_by_data(view_, this);
  webkit_web_view_stop_loading(view_);
  g_object_unref(view_);
}

void WebProcessWarmer::LoadChanged(WebKitWebView* view, int event, void* data) {
  auto& self = *static_cast<WebProcessWarmer*>(data);
  // Once idle_ is set, Done is already scheduled and later events are ignored.
  if (event != WEBKIT_LOAD_FINISHED || self.idle_) return;
  if (!self.on_file_) {
    self.on_file_ = true;
    webkit_web_view_load_uri(view, self.file_uri_.c_str());
    return;
  }
  // WebKit starts its spare process when a page has finished: the view is done.
  self.idle_ = g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer me) -> gboolean {
        auto& warmer = *static_cast<WebProcessWarmer*>(me);
        // Cleared first so the destructor does not remove a source that is already being removed.
        warmer.idle_ = 0;
        warmer.Done();
        return G_SOURCE_REMOVE;
      },
      &self, nullptr);
}

void WebProcessWarmer::Done() {
  if (trace::On()) trace::Mark("warm-done");
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
  // A null view_ makes the destructor skip the disconnect and unref.
  view_ = nullptr;
}

}  // namespace nobaru::platform::gtk
