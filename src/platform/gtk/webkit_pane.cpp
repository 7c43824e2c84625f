#include "platform/gtk/webkit_pane.h"

#include <giomm/appinfo.h>
#include <glibmm/main.h>
#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <utility>

#include "core/failure.h"
#include "core/trace.h"
#include "platform/gtk/page_scripts.h"
#include "platform/page_policy.h"
#include "platform/gtk/pane_error_page.h"

namespace nobaru::platform::gtk {

namespace {

constexpr char kMethodKey[] = "nobaru-http-method";
// A page message larger than this is not taken.
constexpr std::size_t kMaxPageMessage = 4 << 20;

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
      case WEBKIT_LOAD_STARTED: {
        pane.load_.emplace();
        pane.load_->posted = std::exchange(pane.posting_, false);
        pane.load_->target = std::exchange(pane.navigating_to_, std::string());
        pane.load_->serial = ++pane.loads_begun_;
        pane.load_->error_page_for = std::exchange(pane.error_page_due_, std::nullopt);
        const char* uri = webkit_web_view_get_uri(view);
        pane.load_->began = uri ? uri : "";
        if (pane.stopped_unbegun_ && *pane.stopped_unbegun_ == (uri ? uri : "")) {
          // WebKit went on with the navigation the user stopped: stop it again.
          pane.load_->ended = true;
          webkit_web_view_stop_loading(view);
          break;
        }
        pane.stopped_unbegun_.reset();
        if (auto given_up = std::exchange(pane.superseded_unbegun_, std::nullopt);
            given_up && given_up->uri == (uri ? uri : "")) {
          // WebKit began the navigation given up for a newer one, and would drop the newer
          // one when it commits: end it, and ask for the newer one again.
          pane.load_->ended = true;
          pane.load_->superseded = true;
          webkit_web_view_stop_loading(view);
          if (!given_up->next.empty()) webkit_web_view_load_uri(view, given_up->next.c_str());
          break;
        }
        // The navigation a Navigate waits on is given up whatever it brings: no error page.
        if (pane.go_at_commit_) pane.load_->superseded = true;
        pane.at_rest_ = false;
        if (!pane.load_->error_page_for) pane.WatchLoad();
        if (trace::On()) trace::Mark("nav-start", pane.trace_name_ + " " + (uri ? uri : ""));
        break;
      }
      case WEBKIT_LOAD_REDIRECTED:
        break;
      case WEBKIT_LOAD_COMMITTED: {
        const char* uri = webkit_web_view_get_uri(view);
        pane.in_view_ = uri ? uri : "";
        // A page has come from a process that answers; a question asked of the process it
        // replaced (a swap for a local file) may never be answered, and is not waited for.
        pane.ForgetProbe();
        if (!pane.load_) break;
        pane.load_->committed = pane.in_view_;
        pane.load_deadline_timer_.disconnect();  // answered
        // Remember the method on the history item, so that coming back to a page from
        // the page cache (no new response) still knows how it was fetched.
        WebKitBackForwardListItem* item =
            webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
        if (item && !pane.load_->method.empty() && !pane.load_->error_page_for)
          g_object_set_data_full(G_OBJECT(item), kMethodKey, g_strdup(pane.load_->method.c_str()),
                                 g_free);
        if (pane.go_at_commit_ && pane.deferred_) {
          // The navigation waited for has its place in the history: the newer one goes now.
          const std::string next = *std::exchange(pane.deferred_, std::nullopt);
          pane.NavigateNow(next);
        }
        break;
      }
      case WEBKIT_LOAD_FINISHED:
        Finished(pane, webkit_web_view_is_loading(view));
        break;
    }
  }

  static void Finished(WebKitPane& pane, bool loading_on) {
    pane.UnwatchLoad();
    const std::optional<WebKitPane::Load> load = std::exchange(pane.load_, std::nullopt);
    if (load && load->posted) {
      const bool accepted =
          !load->ended && !load->committed.empty() && load->status >= 200 && load->status < 300;
      pane.Post([accepted](WebKitPane& p) { p.PostEnded.emit(accepted); });
    }
    if (load) pane.stopped_unbegun_.reset();
    if (pane.deferred_) {
      pane.LoadDeferred();
      loading_on = true;
    }
    if (!load || load->ended || load->committed.empty()) {
      // Nothing new is in view. Once nothing else is coming either (stopped, not
      // superseded, no error page due), the bar goes back to rest.
      if (!loading_on && !pane.error_page_due_ && !pane.at_rest_) pane.PostRest();
      return;
    }
    if (pane.wanted_ && load->committed != *pane.wanted_ &&
        std::find(pane.given_up_.begin(), pane.given_up_.end(), load->committed) !=
            pane.given_up_.end()) {
      // A page given up for a newer one arrived all the same, and WebKit may have dropped
      // the newer one for it: not reported, and the newer one asked for again.
      if (trace::On()) trace::Mark("given-up-arrived", pane.trace_name_ + " " + load->committed);
      if (!loading_on) {
        const std::string again = *std::exchange(pane.wanted_, std::nullopt);
        webkit_web_view_load_uri(pane.view_, again.c_str());
      }
      return;
    }
    pane.wanted_.reset();
    pane.given_up_.clear();
    pane.error_page_in_view_ = load->error_page_for.has_value();
    pane.status_in_view_ = load->status;
    const std::string shown = load->error_page_for.value_or(load->committed);
    if (trace::On()) trace::Mark("finished", pane.trace_name_ + " " + shown);
    pane.Post([shown](WebKitPane& p) { p.NavigateComplete2.emit(shown); });
    pane.PostRest();
  }

  static gboolean LoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                             gpointer data) {
    auto& pane = *static_cast<WebKitPane*>(data);
    pane.UnwatchLoad();
    if (pane.load_) pane.load_->ended = true;
    GError* timed_out = nullptr;
    if (pane.load_ && pane.load_->timed_out) {
      // Given up at the deadline: said on the pane's page, like a fetch that timed out.
      timed_out = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "no answer in time");
      error = timed_out;
    } else if (LeavesNoErrorPage(error)) {
      return FALSE;
    }
    // A load already given up for a newer navigation: an error page now would take the
    // newer one's place.
    if (pane.load_ && pane.load_->superseded) return TRUE;
    const std::string failed = uri ? uri : "";
    if (pane.FailureStandIn && pane.FailureStandIn(failed)) {
      if (timed_out) g_error_free(timed_out);
      return TRUE;
    }
    pane.error_page_due_ = failed;
    // Our own page in place of WebKit's English one, loaded as WebKit loads its own: the
    // next load, reported as the failed address.
    webkit_web_view_load_alternate_html(view, PaneErrorPage(failed, error).c_str(), failed.c_str(),
                                        nullptr);
    if (timed_out) g_error_free(timed_out);
    return TRUE;
  }

  static void Loading(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& pane = *static_cast<WebKitPane*>(data);
    // The navigation waited for ended without beginning: the newer one goes now.
    if (pane.go_at_commit_ && !pane.load_ && !webkit_web_view_is_loading(view)) pane.LoadDeferred();
  }

  static void Progress(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& pane = *static_cast<WebKitPane*>(data);
    if (!webkit_web_view_is_loading(view)) return;  // the end is reported on FINISHED
    const auto progress = static_cast<std::int32_t>(
        std::lround(webkit_web_view_get_estimated_load_progress(view) * 10000.0));
    pane.at_rest_ = false;
    pane.Post([progress](WebKitPane& p) { p.ProgressChange.emit(progress, 10000); });
  }

  static void Terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                         gpointer data) {
    auto& pane = *static_cast<WebKitPane*>(data);
    if (pane.load_ && pane.load_->too_slow) {
      pane.Abandon("ページが大きすぎて、時間内に表示できませんでした。");
      return;
    }
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // ours: Recover goes on
    if (trace::On()) trace::Mark("web-process-ended", pane.trace_name_);
    // The view would stay blank: it says what happened instead.
    if (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT)
      pane.Abandon("ページが大きすぎて、表示のためのメモリーが足りなくなりました。");
    else
      pane.Abandon("ページを表示する処理が止まりました。");
  }

  static void Responsive(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto& pane = *static_cast<WebKitPane*>(data);
    if (!webkit_web_view_get_is_web_process_responsive(view)) pane.SetAnswering(false);
  }

  static void Title(WebKitWebView*, GParamSpec*, gpointer data) {
    static_cast<WebKitPane*>(data)->Post([](WebKitPane& p) { p.TitleChange.emit(); });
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
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      // Ctrl+click and a middle click ask for the browser, as in a browser they ask for a
      // tab; a plain click stays in the pane.
      const bool asked = webkit_navigation_action_get_mouse_button(action) == 2 ||
                         (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK);
      if (asked && webkit_navigation_action_get_navigation_type(action) ==
                       WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        webkit_policy_decision_ignore(decision);
        if (uri && *uri && pane.open_in_browser_) pane.open_in_browser_(uri);
        return TRUE;
      }
      const char* method =
          webkit_uri_request_get_http_method(webkit_navigation_action_get_request(action));
      pane.posting_ = method && std::string(method) == "POST";
      const char* to = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      pane.navigating_to_ = to ? to : "";
      // Decided before the page is parsed (also when 戻る brings it back): the setting
      // drops the page's script markup as it is read.
      pane.AllowOwnScripts(pane.navigating_to_);
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
        const char* method = webkit_uri_request_get_http_method(
            webkit_response_policy_decision_get_request(response));
        if (pane.load_) {
          pane.load_->method = method ? method : "GET";
          pane.load_->status = webkit_uri_response_get_status_code(
              webkit_response_policy_decision_get_response(response));
        }
      }
    }
    return FALSE;  // WebKit's default decision
  }

  static void CallDone(GObject* view, GAsyncResult* result, gpointer data);

  static void ScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto& pane = *static_cast<WebKitPane*>(data);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    // Our scripts hand over their findings in parts well below this.
    if (message.size() > kMaxPageMessage) {
      std::cerr << "nobaru: a page message of " << message.size() << " bytes dropped\n";
      return;
    }
    pane.Post([message = std::move(message)](WebKitPane& p) { p.PageMessage.emit(message); });
  }
};

WebKitPane::WebKitPane(EventGate& gate, WebKitNetworkSession* session) : gate_(gate) {
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session",
                                       session ? session : webkit_network_session_get_default(),
                                       nullptr));
  g_object_ref_sink(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  // Board pages and local files without a charset declaration are Shift_JIS.
  webkit_settings_set_default_charset(settings, "Shift_JIS");
  // The pages are plain text and links. Drawn on the CPU, a web process needs no GL
  // context: without a GPU (software GL) one costs tens of MiB and some hundred ms of
  // shader compiling per process, and every list opens a new web process.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view_, "load-changed", G_CALLBACK(PaneSignals::LoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(PaneSignals::LoadFailed), this);
  g_signal_connect(view_, "notify::estimated-load-progress", G_CALLBACK(PaneSignals::Progress),
                   this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(PaneSignals::DecidePolicy), this);
  g_signal_connect(view_, "notify::is-loading", G_CALLBACK(PaneSignals::Loading), this);
  calls_ = g_cancellable_new();

  // The pane's own scripts, in a world of their own: the page's scripts neither see them
  // nor the channel back.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  for (const PageScript& script : PageScripts()) {
    WebKitUserScript* user_script = webkit_user_script_new_for_world(
        script.source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, kScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  }
  // The comment form's watcher, on local pages only: the client's own form is one.
  static const gchar* const kLocalPages[] = {"file:///*", nullptr};
  WebKitUserScript* forms = webkit_user_script_new_for_world(
      PageFile("comment_form.js"), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, kScriptWorld, kLocalPages, nullptr);
  webkit_user_content_manager_add_script(content, forms);
  webkit_user_script_unref(forms);
  // The look of what the reader's script adds, there before the page is first laid out:
  // a sheet added later would have the whole page styled and laid out again.
  WebKitUserStyleSheet* sheet =
      webkit_user_style_sheet_new(PageFile("reader.css"), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_STYLE_LEVEL_AUTHOR, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);
  g_signal_connect(content, "script-message-received::nobaru",
                   G_CALLBACK(PaneSignals::ScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler(content, "nobaru", kScriptWorld);
  g_signal_connect(view_, "notify::title", G_CALLBACK(PaneSignals::Title), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(PaneSignals::Terminated), this);
  g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(PaneSignals::Responsive),
                   this);
  widget_ = Glib::wrap(GTK_WIDGET(view_));
  reads_ = g_cancellable_new();
  probes_ = g_cancellable_new();
  probe_timer_ = Glib::signal_timeout().connect(
      [this] {
        Probe();
        return true;
      },
      static_cast<unsigned>(kProbeEvery.count()));
}

WebKitPane::~WebKitPane() {
  lifeline_.End();
  probe_timer_.disconnect();
  g_cancellable_cancel(probes_);
  g_object_unref(probes_);
  g_cancellable_cancel(reads_);
  g_object_unref(reads_);
  deferred_timeout_.disconnect();
  UnwatchLoad();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_cancellable_cancel(calls_);
  g_object_unref(calls_);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
  webkit_web_view_stop_loading(view_);
  g_object_unref(view_);
}

Gtk::Widget& WebKitPane::Widget() { return *widget_; }

bool WebKitPane::IsLoading() const { return webkit_web_view_is_loading(view_); }

void WebKitPane::WatchLoad() {
  UnwatchLoad();
  // A link followed from a page may begin under the page's own address.
  const std::string target = load_->target.empty() ? load_->began : load_->target;
  const unsigned serial = load_->serial;
  load_waiting_ = Glib::signal_timeout().connect(
      [this, target, serial] {
        // Told only while that load is still the one under way when the event is handled.
        Post([target, serial](WebKitPane& p) {
          if (p.load_ && p.load_->serial == serial && !p.load_->ended) p.LoadWaiting.emit(target);
        });
        return false;
      },
      700);
  if (!IsWebAddress(target)) {
    // A local file answers at once; one that does not show in time is more than the pane
    // can show (a list of some hundred thousand links), and its process is ended.
    show_deadline_timer_ = Glib::signal_timeout().connect(
        [this, serial] {
          if (load_ && load_->serial == serial && !load_->ended) {
            if (trace::On()) trace::Mark("show-deadline", trace_name_ + " " + load_->began);
            load_->too_slow = true;
            webkit_web_view_terminate_web_process(view_);
          }
          return false;
        },
        static_cast<unsigned>(load_deadline_.count()));
    return;
  }
  load_deadline_timer_ = Glib::signal_timeout().connect(
      [this] {
        if (load_ && load_->committed.empty() && !load_->ended) {
          if (trace::On()) trace::Mark("nav-deadline", trace_name_ + " " + load_->began);
          load_->timed_out = true;
          webkit_web_view_stop_loading(view_);
        }
        return false;
      },
      static_cast<unsigned>(load_deadline_.count()));
}

void WebKitPane::UnwatchLoad() {
  load_waiting_.disconnect();
  load_deadline_timer_.disconnect();
  show_deadline_timer_.disconnect();
}

void WebKitPane::Abandon(const std::string& why) {
  const char* uri = webkit_web_view_get_uri(view_);
  std::string address = uri ? uri : "";
  if (load_) {
    if (!load_->committed.empty()) address = load_->committed;
    // Whatever WebKit still says of this load, the error page below is what is reported.
    load_->ended = true;
    load_->superseded = true;
  }
  UnwatchLoad();
  if (address.empty()) return;
  if (trace::On()) trace::Mark("abandoned", trace_name_ + " " + address);
  Post([address, why](WebKitPane& p) { p.PageAbandoned.emit(address, why); });
  error_page_due_ = address;
  webkit_web_view_load_alternate_html(view_, PaneErrorPage(address, why).c_str(), address.c_str(),
                                      nullptr);
}

void WebKitPane::AllowOwnScripts(const std::string& uri) {
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  const gboolean run = local_pages_run_scripts_ || RunsOwnScripts(uri);
  if (webkit_settings_get_enable_javascript_markup(settings) != run)
    webkit_settings_set_enable_javascript_markup(settings, run);
}

void WebKitPane::Post(std::function<void(WebKitPane&)> event) {
  lifeline_.Post(gate_, [this, event = std::move(event)] { event(*this); });
}

void WebKitPane::PostRest() {
  at_rest_ = true;
  Post([](WebKitPane& p) { p.ProgressChange.emit(0, 0); });
}

void WebKitPane::ShowHtml(const std::string& path, const std::string& html) {
  gchar* file_uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!file_uri) throw Failure("cannot show " + path + ": bad path");
  const std::string uri = file_uri;
  g_free(file_uri);
  Recover();
  Supersede();
  wanted_ = uri;
  AllowOwnScripts(uri);
  webkit_web_view_load_html(view_, html.c_str(), uri.c_str());
}

void WebKitPane::ShowSaved(const std::string& url, const std::string& bytes,
                           const std::string& charset) {
  Supersede();
  wanted_ = url;
  GBytes* page = g_bytes_new(bytes.data(), bytes.size());
  webkit_web_view_load_bytes(view_, page, "text/html", charset.empty() ? nullptr : charset.c_str(),
                             url.c_str());
  g_bytes_unref(page);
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
  Recover();
  if (uri == in_view_ && webkit_web_view_is_loading(view_) && !stopped_unbegun_ &&
      !(load_ && (load_->ended || !load_->committed.empty()))) {
    AwaitCommit(uri);
    return;
  }
  NavigateNow(uri);
}

void WebKitPane::NavigateNow(const std::string& uri) {
  Supersede();
  if (superseded_unbegun_) superseded_unbegun_->next = uri;
  wanted_ = uri;
  LoadUri(uri);
}

void WebKitPane::AwaitCommit(const std::string& uri) {
  // The page in view asked for again while a navigation is on its way to another web
  // process (a second list over its wait page): stopped there, that navigation can keep a
  // place in the history that the page then fails to take, and 戻る skips the page. It is
  // let commit first, for a moment at most.
  if (trace::On()) trace::Mark("nav-await-commit", trace_name_ + " " + uri);
  error_page_due_.reset();
  DropDeferred();
  wanted_ = uri;
  go_at_commit_ = true;
  if (load_) load_->superseded = true;
  deferred_ = uri;
  deferred_timeout_ = Glib::signal_timeout().connect(
      [this] {
        if (trace::On()) trace::Mark("nav-await-timeout", trace_name_);
        if (deferred_) NavigateNow(*std::exchange(deferred_, std::nullopt));
        return false;
      },
      kCommitWaitMs);
}

void WebKitPane::LoadUri(const std::string& uri) {
  if (load_ && load_->committed.empty() && !load_->ended) {
    deferred_ = uri;
    if (trace::On()) trace::Mark("nav-deferred", trace_name_ + " " + uri);
    // Should WebKit never end the stopped load, the navigation goes ahead all the same.
    deferred_timeout_.disconnect();
    deferred_timeout_ = Glib::signal_timeout().connect(
        [this] {
          if (trace::On()) trace::Mark("nav-deferral-timeout", trace_name_);
          LoadDeferred();
          return false;
        },
        500);
    return;
  }
  webkit_web_view_load_uri(view_, uri.c_str());
}

void WebKitPane::DropDeferred() {
  go_at_commit_ = false;
  deferred_timeout_.disconnect();
  deferred_.reset();
}

void WebKitPane::LoadDeferred() {
  go_at_commit_ = false;
  deferred_timeout_.disconnect();
  if (auto uri = std::exchange(deferred_, std::nullopt))
    webkit_web_view_load_uri(view_, uri->c_str());
}

void WebKitPane::GoBack() {
  if (!webkit_web_view_can_go_back(view_)) throw Failure("no page to go back to");
  Recover();
  Supersede();
  webkit_web_view_go_back(view_);
}

void WebKitPane::GoForward() {
  if (!webkit_web_view_can_go_forward(view_)) throw Failure("no page to go forward to");
  Recover();
  Supersede();
  webkit_web_view_go_forward(view_);
}

void WebKitPane::Supersede() {
  // A new navigation that must run in another web process (a local file after a web
  // page) does not stop a load under way in the old one; when that load then commits,
  // WebKit drops the new navigation without a word. Stopping first (also a load the page
  // itself began that WebKit has not told us of yet) keeps the old one from committing.
  // An error page not yet begun is no longer due either.
  error_page_due_.reset();
  stopped_unbegun_.reset();
  superseded_unbegun_.reset();
  DropDeferred();
  wanted_.reset();
  given_up_.clear();
  if (load_) {
    load_->superseded = true;
    given_up_.push_back(load_->began);
    if (!load_->committed.empty()) given_up_.push_back(load_->committed);
  } else if (webkit_web_view_is_loading(view_)) {
    const char* uri = webkit_web_view_get_uri(view_);
    superseded_unbegun_ = Superseded{uri ? uri : "", ""};
    given_up_.push_back(superseded_unbegun_->uri);
  }
  webkit_web_view_stop_loading(view_);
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
  Recover();
  Supersede();
  webkit_web_view_reload(view_);
}

void WebKitPane::Stop() {
  // A navigation stopped before WebKit has begun it either ends without a word from
  // WebKit, its address staying WebKit's current one, or begins all the same a moment
  // later. The pane ends it itself, and stops it again should it begin.
  const std::string shown = LocationURL();
  if (Recover()) {
    // The page that did not answer is gone: the pane says so in its place.
    ShowTrouble(shown, static_cast<int>(PaneTrouble::Unanswering));
    return;
  }
  const bool unbegun = !load_ && webkit_web_view_is_loading(view_);
  error_page_due_.reset();
  DropDeferred();
  wanted_.reset();
  webkit_web_view_stop_loading(view_);
  if (!unbegun) return;
  const char* uri = webkit_web_view_get_uri(view_);
  stopped_unbegun_ = uri ? uri : "";
  if (!at_rest_) PostRest();
}

std::string WebKitPane::LocationURL() const {
  if (deferred_) return *deferred_;  // as WebKit's own address is once a load is asked for
  if (stopped_unbegun_ && webkit_web_view_is_loading(view_)) return in_view_;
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

struct Probes {
  struct Probe {
    WebKitPane* pane;
    GCancellable* cancel;  // a reference of our own: the pane may go first
    unsigned serial;
  };

  static void Answered(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Probe> probe(static_cast<Probe*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) g_object_unref(value);
    g_clear_error(&error);  // a page WebKit shows itself answers with an error: it answers
    const bool gone = g_cancellable_is_cancelled(probe->cancel);
    g_object_unref(probe->cancel);
    if (gone || probe->serial != probe->pane->probe_serial_) return;
    probe->pane->probe_out_ = false;
    probe->pane->SetAnswering(true);
  }
};

void WebKitPane::Probe() {
  const auto now = std::chrono::steady_clock::now();
  // The program itself was held (a busy main loop, a loaded machine): the answer could not
  // be taken in meanwhile, and the page is not to blame for the wait.
  if (now - last_probe_tick_ > 3 * kProbeEvery) probe_sent_ = now;
  last_probe_tick_ = now;
  if (probe_out_) {
    if (answering_ && std::chrono::steady_clock::now() - probe_sent_ > unanswered_after_)
      SetAnswering(false);
    return;
  }
  probe_out_ = true;
  probe_sent_ = std::chrono::steady_clock::now();
  // Asked as our scripts' calls are: a page kept from running its own scripts still
  // answers these.
  webkit_web_view_call_async_javascript_function(
      view_, "return 0;", -1, nullptr, kScriptWorld, nullptr, probes_, &Probes::Answered,
      new Probes::Probe{this, G_CANCELLABLE(g_object_ref(probes_)), ++probe_serial_});
}

void WebKitPane::ForgetProbe() {
  ++probe_serial_;
  probe_out_ = false;
  SetAnswering(true);
}

void WebKitPane::SetAnswering(bool answering) {
  if (answering == answering_) return;
  answering_ = answering;
  if (trace::On()) trace::Mark(answering ? "pane-answers" : "pane-unanswering", trace_name_);
  Post([answering](WebKitPane& p) { p.Answering.emit(answering); });
}

bool WebKitPane::Recover() {
  if (answering_) return false;
  if (trace::On()) trace::Mark("pane-recover", trace_name_ + " " + LocationURL());
  // Whatever it was loading ends with it.
  UnwatchLoad();
  load_.reset();
  error_page_due_.reset();
  DropDeferred();
  webkit_web_view_terminate_web_process(view_);
  ++probe_serial_;  // the probe it left unanswered never counts
  probe_out_ = false;
  SetAnswering(true);
  return true;
}

void WebKitPane::ShowTrouble(const std::string& uri, int trouble) {
  UnwatchLoad();
  load_.reset();
  wanted_.reset();
  error_page_due_ = uri;
  webkit_web_view_load_alternate_html(
      view_, PaneErrorPage(uri, static_cast<PaneTrouble>(trouble)).c_str(), uri.c_str(), nullptr);
}

namespace {

// Calls a function of the pane's own scripts. Arguments travel as data, never as code; a
// page that has gone in the meantime is left alone.
constexpr char kCallScript[] = R"js(
if (location.href !== page) return null;
if (!globalThis.nobaruPage) throw new Error('no page functions');
return globalThis.nobaruPage.call(name, JSON.parse(argument), page) ?? null;
)js";

struct PendingCall {
  WebKitPane* pane;
  std::string function;
};

}  // namespace

void PaneSignals::CallDone(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    g_object_unref(value);
    return;
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {  // the pane is gone
    g_clear_error(&error);
    return;
  }
  const std::string what = error ? error->message : "";
  g_clear_error(&error);
  std::cerr << "nobaru: page function " << call->function << " failed: " << what << '\n';
  call->pane->Post([function = call->function, what](WebKitPane& p) {
    p.PageScriptFailed.emit(function, what);
  });
}

void WebKitPane::CallPageFunction(const std::string& page_url, const std::string& function,
                                  const std::string& argument_json) {
  // The pane's own error page stands at the failed list's address: its reload link is no
  // link of the list.
  if (error_page_in_view_ && function == "List.MarkLinks") return;
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "page", "s", page_url.c_str());
  g_variant_dict_insert(&arguments, "name", "s", function.c_str());
  g_variant_dict_insert(&arguments, "argument", "s", argument_json.c_str());
  webkit_web_view_call_async_javascript_function(
      view_, kCallScript, -1, g_variant_dict_end(&arguments), kScriptWorld, nullptr, calls_,
      &PaneSignals::CallDone, new PendingCall{this, function});
}

void WebKitPane::HoldFirstFrame(const std::string& whole_pages) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  WebKitUserScript* hold = webkit_user_script_new_for_world(
      PageFile("reader_hold.js"), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, hold);
  webkit_user_script_unref(hold);
  if (whole_pages.empty()) return;
  const char* const pages[] = {whole_pages.c_str(), nullptr};
  WebKitUserScript* whole = webkit_user_script_new_for_world(
      "globalThis.nobaruHold && globalThis.nobaruHold.whole();", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld, pages, nullptr);
  webkit_user_content_manager_add_script(content, whole);
  webkit_user_script_unref(whole);
}

namespace {

struct PageRead {
  PageRead(WebKitPane* p, GCancellable* reads, std::string url,
           std::function<void(const BrowserPane::ReceivedPage&)> d)
      : pane(p),
        cancel(G_CANCELLABLE(g_object_ref(reads))),
        page{std::move(url), {}, {}},
        done(std::move(d)) {}
  PageRead(const PageRead&) = delete;
  PageRead& operator=(const PageRead&) = delete;
  ~PageRead() { g_object_unref(cancel); }

  WebKitPane* pane;
  GCancellable* cancel;  // a reference of our own: the pane may go first
  BrowserPane::ReceivedPage page;
  std::function<void(const BrowserPane::ReceivedPage&)> done;
};

}  // namespace

struct PageReads {
  static void Read(GObject* resource, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PageRead> read(static_cast<PageRead*>(data));
    gsize length = 0;
    GError* error = nullptr;
    guchar* bytes =
        webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(resource), result, &length, &error);
    const bool pane_gone = g_cancellable_is_cancelled(read->cancel);
    if (bytes) {
      read->page.bytes.emplace(reinterpret_cast<const char*>(bytes), length);
      g_free(bytes);
    } else {
      read->page.failure = error ? error->message : "WebKit gave no data";
    }
    g_clear_error(&error);
    if (pane_gone) return;
    Deliver(std::move(read));
  }

  static void Deliver(std::unique_ptr<PageRead> read) {
    if (trace::On())
      trace::Mark("page-read", read->pane->trace_name_ + " " +
                                   (read->page.bytes ? std::to_string(read->page.bytes->size())
                                                     : "none " + read->page.failure));
    read->pane->Post(
        [page = std::move(read->page), done = std::move(read->done)](WebKitPane&) { done(page); });
  }
};

void WebKitPane::ReadReceivedPage(std::function<void(const ReceivedPage&)> done) {
  auto read = std::make_unique<PageRead>(this, reads_, LocationURL(), std::move(done));
  WebKitWebResource* resource =
      error_page_in_view_ ? nullptr : webkit_web_view_get_main_resource(view_);
  if (!resource) {
    if (!error_page_in_view_) read->page.failure = "no page in view";
    PageReads::Deliver(std::move(read));
    return;
  }
  const char* uri = webkit_web_resource_get_uri(resource);
  const auto document = [](std::string address) { return address.substr(0, address.find('#')); };
  if (!uri || document(uri) != document(read->page.url)) {
    // WebKit's page is not yet or no longer the one the pane names: not its bytes.
    read->page.failure = "the page in view is " + std::string(uri ? uri : "none");
    PageReads::Deliver(std::move(read));
    return;
  }
  webkit_web_resource_get_data(resource, reads_, &PageReads::Read, read.release());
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
