#pragma once

#include <chrono>
#include <string>

#include "platform/gtk/nested_wait.h"
#include "platform/http_fetch.h"

typedef struct _SoupSession SoupSession;
typedef struct _GCancellable GCancellable;

namespace nobaru::platform::gtk {

// HttpFetch on libsoup: an asynchronous request awaited in a nested main loop.
class SoupHttpFetch : public HttpFetch {
 public:
  SoupHttpFetch();
  ~SoupHttpFetch() override;
  SoupHttpFetch(const SoupHttpFetch&) = delete;
  SoupHttpFetch& operator=(const SoupHttpFetch&) = delete;

  std::string OpenURL(const std::string& url) override;
  void Cancel() override;

  // The bound on a whole request, 20 s unless a test shortens it.
  void SetDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }

 private:
  SoupSession* session_;
  std::chrono::milliseconds deadline_{20000};
  PendingOperations pending_;
};

}  // namespace nobaru::platform::gtk
