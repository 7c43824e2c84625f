#pragma once

#include <string>

typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace nobaru::platform::gtk {

// A WebKit network session of the program's own: WebKit's data (cookies, local storage,
// HSTS, media keys) in `data_dir`, its cache in `cache_dir`, instead of the folders
// WebKit would choose by itself. Give it to every pane that is to share them; it must
// outlive them.
class WebKitSession {
 public:
  // An empty folder leaves that one to WebKit's default.
  WebKitSession(const std::string& data_dir, const std::string& cache_dir);
  // One that keeps nothing on disk: cookies and site storage go with the program.
  WebKitSession();
  ~WebKitSession();
  WebKitSession(const WebKitSession&) = delete;
  WebKitSession& operator=(const WebKitSession&) = delete;

  WebKitNetworkSession* get() const { return session_; }

 private:
  WebKitNetworkSession* session_;
};

}  // namespace nobaru::platform::gtk
