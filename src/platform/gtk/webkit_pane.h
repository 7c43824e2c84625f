#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "platform/browser_pane.h"
#include "platform/event_gate.h"
#include "platform/gtk/pane_forms.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitNetworkSession WebKitNetworkSession;
typedef struct _GCancellable GCancellable;

namespace Gtk {
class Widget;
}

namespace nobaru::platform::gtk {

// BrowserPane on a WebKitWebView. Panes given the same network session share cookies,
// storage and the cache; without one a pane uses WebKit's default session.
class WebKitPane : public BrowserPane {
 public:
  explicit WebKitPane(EventGate& gate, WebKitNetworkSession* session = nullptr);
  ~WebKitPane() override;
  WebKitPane(const WebKitPane&) = delete;
  WebKitPane& operator=(const WebKitPane&) = delete;

  // The view, to be placed in a container by the window.
  Gtk::Widget& Widget();

  void Navigate(const std::string& url_or_path) override;
  void ShowHtml(const std::string& path, const std::string& html) override;
  void ShowSaved(const std::string& url, const std::string& bytes,
                 const std::string& charset) override;
  bool ShowsFailure() const override { return error_page_in_view_ || status_in_view_ >= 500; }
  void GoBack() override;
  void GoForward() override;
  void Refresh() override;
  void Stop() override;
  std::string LocationURL() const override;
  std::string LocationName() const override;
  bool IsLoading() const override;
  // Each page is shown only once the reader's script has placed it (or after a moment):
  // for the pane that shows threads. Pages at `whole_pages` (a pattern as WebKit's allow
  // lists take it) opened afresh are not even laid out until then.
  void HoldFirstFrame(const std::string& whole_pages);

  // How long a page may go unanswered before the pane gives it up, 20 s (as a fetch)
  // unless a test shortens it; a local file, which answers at once, gets as long to show.
  void SetLoadDeadline(std::chrono::milliseconds deadline) { load_deadline_ = deadline; }
  // Local pages run no scripts of their own (RunsOwnScripts); the pane's own tests, whose
  // pages are local files, let them.
  void SetLocalPagesRunScripts(bool run) { local_pages_run_scripts_ = run; }
  void CallPageFunction(const std::string& page_url, const std::string& function,
                        const std::string& argument_json) override;

  // How long the page's process may leave the pane unanswered before it counts as not
  // answering: 4 s unless a test changes it.
  void SetUnansweredAfter(std::chrono::milliseconds after) { unanswered_after_ = after; }
  // What stands in the box of the comment form in view, for the closing, which must not
  // wait behind the gate: handed to `done` straight from the main loop within `deadline`
  // (nothing when the page has no form or does not answer in time), never once the pane
  // has gone.
  void ReadCommentForm(std::chrono::milliseconds deadline,
                       std::function<void(const std::optional<FormText>&)> done) {
    platform::gtk::ReadCommentForm(view_, kScriptWorld, calls_, deadline, std::move(done));
  }

  // The script world the pane's own scripts run in.
  static constexpr const char* kScriptWorld = "nobaru";
  void ReadReceivedPage(std::function<void(const ReceivedPage&)> done) override;

  // Where a link that asks for a new window goes; the desktop's default browser unless
  // replaced (tests do).
  void SetExternalOpener(std::function<void(const std::string& uri)> opener) {
    open_external_ = std::move(opener);
  }

  // Where a link goes that the user asked to see in the browser (Ctrl+click, middle click):
  // the desktop's default browser unless replaced.
  void SetBrowserOpener(std::function<void(const std::string& uri)> opener) {
    open_in_browser_ = std::move(opener);
  }

  // The WebKit view, for the window's find bar, text size and context menu.
  WebKitWebView* View() const { return view_; }

  // The pane's name in the trace (NOBARU_TRACE).
  void SetTraceName(std::string name) { trace_name_ = std::move(name); }

  // A link asking for a new window, opened in the desktop's default browser.
  static void OpenInDefaultBrowser(const std::string& uri);

 private:
  friend struct PaneSignals;
  friend struct PageReads;

  void Post(std::function<void(WebKitPane&)> event);
  // Lets the page at `uri`, about to be shown, run its own scripts or not (RunsOwnScripts).
  void AllowOwnScripts(const std::string& uri);
  std::string CurrentMethod() const;
  // Ends whatever is loading before a new navigation is asked for.
  void Supersede();
  // Progress (0, 0): the end of a navigation.
  void PostRest();
  // Asks WebKit for the address now, or once the uncommitted load being stopped has ended.
  void LoadUri(const std::string& uri);
  void LoadDeferred();
  void AwaitCommit(const std::string& uri);
  void NavigateNow(const std::string& uri);
  void DropDeferred();

  EventGate& gate_;
  bool local_pages_run_scripts_ = false;
  WebKitWebView* view_;
  Gtk::Widget* widget_;
  // Events still queued at the gate when the pane goes away must not reach it.
  platform::Lifeline lifeline_;
  std::function<void(const std::string&)> open_external_ = &WebKitPane::OpenInDefaultBrowser;
  std::function<void(const std::string&)> open_in_browser_ = &WebKitPane::OpenInDefaultBrowser;
  std::string trace_name_ = "pane";
  // Ends the page-function calls still out when the pane goes away.
  GCancellable* calls_;

  // One main-frame load, from its load-changed STARTED to its FINISHED. WebKit ends a
  // load that was interrupted or stopped with a load-failed before its FINISHED, and that
  // FINISHED already carries the next load's address; so the address reported is the one
  // the load committed, and an ended load is never reported.
  struct Load {
    std::string began;      // WebKit's address for it when it began
    std::string method;     // of its main resource's response
    std::string committed;  // the address it put in view; empty until it commits
    bool ended = false;     // failed, interrupted or stopped
    bool superseded = false;  // a navigation was asked for after it began
    std::optional<std::string> error_page_for;  // WebKit's own page for this failed address
    bool posted = false;  // it sends a form
    bool timed_out = false;  // given up at the deadline
    bool too_slow = false;   // a local file not shown by the deadline
    std::string target;  // the address asked for, as the navigation named it
    unsigned serial = 0;  // which load this is
    unsigned status = 0;  // of its main resource's response
  };
  std::optional<Load> load_;
  // A load failed with an error WebKit shows a page for: the next load is that page.
  std::optional<std::string> error_page_due_;
  // The last progress reported was (0, 0); no second one until a load moves again.
  bool at_rest_ = true;
  // The address of the page last put in view, for while WebKit's is still that of a
  // navigation stopped before it began, whose address that was.
  std::string in_view_;
  std::optional<std::string> stopped_unbegun_;
  // A navigation given up for a newer one before WebKit had begun it, which WebKit may
  // still begin (and then drop the newer one): its address, and the newer one's if a
  // Navigate asked for it.
  struct Superseded {
    std::string uri;
    std::string next;
  };
  std::optional<Superseded> superseded_unbegun_;
  // A navigation asked for while a load that had begun but not committed was being
  // stopped. WebKit, starting it in another web process at once, may commit it into the
  // stopped load's history item (戻る then skips it), so it waits for that load's end.
  std::optional<std::string> deferred_;
  // A Navigate waits for the navigation under way to commit (AwaitCommit).
  bool go_at_commit_ = false;
  static constexpr unsigned kCommitWaitMs = 1000;
  // The address the last Navigate asked for, until its page is reported, and the
  // addresses of the loads it gave up: one of those arriving instead is not its page.
  std::optional<std::string> wanted_;
  std::vector<std::string> given_up_;
  sigc::connection deferred_timeout_;
  // The navigation WebKit was last asked to allow: whether it sends a form, and where to.
  bool posting_ = false;
  std::string navigating_to_;
  unsigned loads_begun_ = 0;
  // A load that goes on says so after a moment, and one left unanswered is given up.
  void WatchLoad();
  void UnwatchLoad();
  std::chrono::milliseconds load_deadline_{20000};
  sigc::connection load_waiting_, load_deadline_timer_, show_deadline_timer_;
  // Gives up the page in view or on its way, whose web process is gone (or is ended here
  // for a local file that does not show in time): the pane's error page takes its place.
  void Abandon(const std::string& why);
  // The page in view is the pane's own error page: nothing was received for its address.
  bool error_page_in_view_ = false;
  unsigned status_in_view_ = 0;  // of the page in view's response; 0 for one not from a server
  // Cancelled when the pane goes: a read of a page's bytes then ends without reaching it.
  GCancellable* reads_;

  // Whether the page's process answers: a small call goes to it every moment, and one left
  // unanswered too long says it does not.
  friend struct Probes;
  void Probe();
  void ForgetProbe();
  void SetAnswering(bool answering);
  // Ends a process that does not answer, before a navigation; false when it answers.
  bool Recover();
  void ShowTrouble(const std::string& uri, int trouble);
  sigc::connection probe_timer_;
  GCancellable* probes_;
  bool probe_out_ = false;
  unsigned probe_serial_ = 0;
  std::chrono::steady_clock::time_point probe_sent_;
  std::chrono::milliseconds unanswered_after_{4000};
  static constexpr std::chrono::milliseconds kProbeEvery{500};
  std::chrono::steady_clock::time_point last_probe_tick_{};
  bool answering_ = true;
};

}  // namespace nobaru::platform::gtk
