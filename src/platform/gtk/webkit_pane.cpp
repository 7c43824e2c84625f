#include "platform/gtk/webkit_pane.h"

#include <giomm/appinfo.h>
#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include <cmath>
#include <iostream>

#include "core/failure.h"

namespace nobaru::platform::gtk {

namespace {

constexpr char kMethodKey[] = "nobaru-http-method";

// An error after which WebKit shows no error page and loads nothing more.
bool LeavesNoErrorPage(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD);
}

bool IsWebAddress(const std::string& uri) {
  const char* scheme = g_uri_peek_scheme(uri.c_str());
  if (!scheme) return false;
  const std::string s = scheme;  // interned, not ours to free
  return s == "http" || s == "https";
}

}  // namespace

struct PaneSignals {
  static void LoadChanged(WebKitWebView* view, WebKitLoadEvent load_event, gpointer data) {
    auto& pane = *static_cast<WebKitPane*>(data);
    switch (load_event) {
      case WEBKIT_LOAD_STARTED:
        pane.committed_ = false;
        pane.pending_method_.clear();
        break;
      case WEBKIT_LOAD_REDIRECTED:
        break;
      case WEBKIT_LOAD_COMMITTED: {
        pane.committed_ = true;
        // Remember the method on the history item, so that coming back to a page from
        // the page cache (no new response) still knows how it was fetched.
        WebKitBackForwardListItem* item =
            webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
        if (item && !pane.pending_method_.empty() && !pane.error_page_loading_)
          g_object_set_data_full(G_OBJECT(item), kMethodKey, g_strdup(pane.pending_method_.c_str()),
                                 g_free);
        break;
      }
      case WEBKIT_LOAD_FINISHED: {
        if (pane.skip_finished_) {
          // WebKit ends the failed load here and then loads its error page.
          pane.skip_finished_ = false;
          pane.error_page_loading_ = true;
          break;
        }
        std::string shown;
        if (pane.error_page_loading_) {
          pane.error_page_loading_ = false;
          shown = pane.failed_uri_;
        } else if (pane.committed_) {
          const char* uri = webkit_web_view_get_uri(view);
          shown = uri ? uri : "";
        } else {
          // Stopped before anything new was shown: the old page stays, nothing arrived.
          pane.Post([](WebKitPane& p) {
            p.ProgressChange.emit(0, 0);
          });
          break;
        }
        pane.Post([shown](WebKitPane& p) {
          p.NavigateComplete2.emit(shown);
        });
        pane.Post([](WebKitPane& p) {
          p.ProgressChange.emit(0, 0);
        });
        break;
      }
    }
  }

  static gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                             gpointer data) {
    auto& pane = *static_cast<WebKitPane*>(data);
    if (!LeavesNoErrorPage(error)) {
      pane.skip_finished_ = true;
      pane.failed_uri_ = uri ? uri : "";
    }
    return FALSE;  // WebKit shows its own error page
  }

  static void Progress(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& pane = *static_cast<WebKitPane*>(data);
    if (!webkit_web_view_is_loading(view)) return;  // the end is reported on FINISHED
    const auto progress = static_cast<std::int32_t>(
        std::lround(webkit_web_view_get_estimated_load_progress(view) * 10000.0));
    pane.Post([progress](WebKitPane& p) {
      p.ProgressChange.emit(progress, 10000);
    });
  }

  static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer data) {
    auto& pane = *static_cast<WebKitPane*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      webkit_policy_decision_ignore(decision);
      if (uri && *uri && pane.open_external_) pane.open_external_(uri);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        const char* method = webkit_uri_request_get_http_method(
            webkit_response_policy_decision_get_request(response));
        pane.pending_method_ = method ? method : "GET";
      }
    }
    return FALSE;  // WebKit's default decision
  }
};

WebKitPane::WebKitPane(EventGate& gate) : gate_(gate) {
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session",
                                       webkit_network_session_get_default(), nullptr));
  g_object_ref_sink(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // Board pages and local files without a charset declaration are Shift_JIS.
  webkit_settings_set_default_charset(settings, "Shift_JIS");
  g_signal_connect(view_, "load-changed", G_CALLBACK(PaneSignals::LoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(PaneSignals::LoadFailed), this);
  g_signal_connect(view_, "notify::estimated-load-progress", G_CALLBACK(PaneSignals::Progress),
                   this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(PaneSignals::DecidePolicy), this);
  widget_ = Glib::wrap(GTK_WIDGET(view_));
}

WebKitPane::~WebKitPane() {
  *alive_ = false;
  g_signal_handlers_disconnect_by_data(view_, this);
  webkit_web_view_stop_loading(view_);
  g_object_unref(view_);
}

Gtk::Widget& WebKitPane::Widget() { return *widget_; }

void WebKitPane::Post(std::function<void(WebKitPane&)> event) {
  std::weak_ptr<bool> alive = alive_;
  gate_.Post([this, alive, event = std::move(event)] {
    if (auto still = alive.lock(); still && *still) event(*this);
  });
}

void WebKitPane::Navigate(const std::string& url_or_path) {
  std::string uri;
  if (g_path_is_absolute(url_or_path.c_str())) {
    GError* error = nullptr;
    gchar* file_uri = g_filename_to_uri(url_or_path.c_str(), nullptr, &error);
    if (!file_uri) {
      std::string cause = error ? error->message : "bad path";
      g_clear_error(&error);
      throw Failure("cannot navigate to " + url_or_path + ": " + cause);
    }
    uri = file_uri;
    g_free(file_uri);
  } else if (gchar* scheme = g_uri_parse_scheme(url_or_path.c_str())) {
    g_free(scheme);
    uri = url_or_path;
  } else {
    throw Failure("cannot navigate to " + url_or_path + ": not an absolute address or path");
  }
  webkit_web_view_load_uri(view_, uri.c_str());
}

void WebKitPane::GoBack() {
  if (!webkit_web_view_can_go_back(view_)) throw Failure("no page to go back to");
  webkit_web_view_go_back(view_);
}

void WebKitPane::GoForward() {
  if (!webkit_web_view_can_go_forward(view_)) throw Failure("no page to go forward to");
  webkit_web_view_go_forward(view_);
}

std::string WebKitPane::CurrentMethod() const {
  WebKitBackForwardListItem* item =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view_));
  const auto* method =
      item ? static_cast<const char*>(g_object_get_data(G_OBJECT(item), kMethodKey)) : nullptr;
  return method ? method : "GET";
}

void WebKitPane::Refresh() {
  // Reloading the answer to a form would post the form again: a duplicate comment.
  if (CurrentMethod() == "POST") return;
  webkit_web_view_reload(view_);
}

void WebKitPane::Stop() { webkit_web_view_stop_loading(view_); }

std::string WebKitPane::LocationURL() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

std::string WebKitPane::LocationName() const {
  const char* title = webkit_web_view_get_title(view_);
  if (title && *title) return title;
  const std::string uri = LocationURL();
  std::string path = uri;
  if (GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    path = g_uri_get_path(parsed);
    g_uri_unref(parsed);
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
  if (segment.empty()) return uri;
  gchar* unescaped = g_uri_unescape_string(segment.c_str(), nullptr);
  if (unescaped) {
    segment = unescaped;
    g_free(unescaped);
  }
  return segment;
}

void WebKitPane::OpenInDefaultBrowser(const std::string& uri) {
  // A page may only hand web addresses to the desktop, never other schemes.
  if (!IsWebAddress(uri)) {
    std::cerr << "nobaru: not opening a new window for " << uri << '\n';
    return;
  }
  try {
    Gio::AppInfo::launch_default_for_uri_async(uri);
  } catch (const Glib::Error& e) {
    std::cerr << "nobaru: cannot open " << uri << ": " << e.what() << '\n';
  }
}

}  // namespace nobaru::platform::gtk
