#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "platform/http_fetch.h"

typedef struct _SoupSession SoupSession;
typedef struct _GCancellable GCancellable;

namespace nobaru::platform::gtk {

struct BackgroundRequest;

// HttpFetch on libsoup: an asynchronous request, awaited in a nested main loop by
// OpenURL, or left to run with its answer posted to the event gate by OpenURLAsync.
class SoupHttpFetch : public HttpFetch {
 public:
  explicit SoupHttpFetch(EventGate& gate = ProgramGate());
  ~SoupHttpFetch() override;
  SoupHttpFetch(const SoupHttpFetch&) = delete;
  SoupHttpFetch& operator=(const SoupHttpFetch&) = delete;

  std::string OpenURL(const std::string& url) override;
  void Cancel() override;
  std::unique_ptr<BackgroundFetch> OpenURLAsync(
      const std::string& url, std::function<void(const FetchResult&)> done) override;
  void CancelBackground() override;
  std::unique_ptr<BackgroundFetch> OpenURLConditional(
      const std::string& url, const PageValidators& known,
      std::function<void(const FetchResult&)> done) override;

  // The bound on a whole request, 20 s unless a test shortens it.
  void SetDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }
  // The largest page, kFetchSizeLimit unless a test makes it smaller.
  void SetSizeLimit(std::size_t bytes) { size_limit_ = bytes; }

 private:
  EventGate& gate_;
  SoupSession* session_;
  std::chrono::milliseconds deadline_{20000};
  std::size_t size_limit_ = kFetchSizeLimit;
  PendingOperations pending_;
  std::vector<std::weak_ptr<BackgroundRequest>> background_;
};

}  // namespace nobaru::platform::gtk
