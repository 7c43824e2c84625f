#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/browser_pane.h"
#include "platform/event_gate.h"

typedef struct _WebKitWebView WebKitWebView;

namespace Gtk {
class Widget;
}

namespace nobaru::platform::gtk {

// BrowserPane on a WebKitWebView. Every pane of the program shares WebKit's default
// network session, so cookies and the cache are common to all of them.
class WebKitPane : public BrowserPane {
 public:
  explicit WebKitPane(EventGate& gate);
  ~WebKitPane() override;
  WebKitPane(const WebKitPane&) = delete;
  WebKitPane& operator=(const WebKitPane&) = delete;

  // The view, to be placed in a container by the window.
  Gtk::Widget& Widget();

  void Navigate(const std::string& url_or_path) override;
  void GoBack() override;
  void GoForward() override;
  void Refresh() override;
  void Stop() override;
  std::string LocationURL() const override;
  std::string LocationName() const override;

  // Where a link that asks for a new window goes; the desktop's default browser unless
  // replaced (tests do).
  void SetExternalOpener(std::function<void(const std::string& uri)> opener) {
    open_external_ = std::move(opener);
  }

  // A link asking for a new window, opened in the desktop's default browser.
  static void OpenInDefaultBrowser(const std::string& uri);

 private:
  friend struct PaneSignals;

  void Post(std::function<void(WebKitPane&)> event);
  std::string CurrentMethod() const;

  EventGate& gate_;
  WebKitWebView* view_;
  Gtk::Widget* widget_;
  // Events still queued at the gate when the pane goes away must not reach it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::function<void(const std::string&)> open_external_ = &WebKitPane::OpenInDefaultBrowser;

  // The navigation under way: its response's method, whether it has put a page in
  // view, and whether it failed into WebKit's error page.
  std::string pending_method_;
  bool committed_ = false;
  bool skip_finished_ = false;
  bool error_page_loading_ = false;
  std::string failed_uri_;
};

}  // namespace nobaru::platform::gtk
