#pragma once

#include <chrono>
#include <string>
#include <vector>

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
  // A handler waiting on a fetch can let another handler's fetch start (only the
  // stop command runs past the gate), so Cancel covers every fetch under way.
  std::vector<GCancellable*> active_;
};

}  // namespace nobaru::platform::gtk
