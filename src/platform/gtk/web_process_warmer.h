#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace nobaru::platform::gtk {

class WebKitPane;

// WebKit shows a local page reached from a web page (the list, the comment form) in a web
// process of its own, and keeps a spare one ready for that only once some view has changed
// process. Until then the first list and the first comment form each wait for a process to
// start (~0.3 s with WebKit's sandbox). This has a hidden view beside a pane make that one
// change early, with nothing fetched, and goes once WebKit has made its spare.
class WebProcessWarmer {
 public:
  // `beside`: the pane whose web process the hidden view starts in; `web_address`: an
  // address of that pane's site (only named, never fetched); `file_path`: any local file.
  WebProcessWarmer(WebKitPane& beside, const std::string& web_address,
                   const std::string& file_path);
  ~WebProcessWarmer();
  WebProcessWarmer(const WebProcessWarmer&) = delete;
  WebProcessWarmer& operator=(const WebProcessWarmer&) = delete;

 private:
  static void LoadChanged(WebKitWebView* view, int event, void* self);
  void Done();

  WebKitWebView* view_ = nullptr;
  std::string file_uri_;
  bool on_file_ = false;
  unsigned idle_ = 0;
};

}  // namespace nobaru::platform::gtk
