#pragma once

#include <functional>
#include <memory>
#include <string>

namespace nobaru::platform {

// How a background fetch ended: the body, or a technical description of the failure.
struct FetchResult {
  bool ok = false;
  std::string body;     // decoded from CP932, when ok
  std::string failure;  // when not ok
};

// A background fetch under way. Cancelling it, or destroying the handle, ends the fetch
// and its callback never runs.
class BackgroundFetch {
 public:
  virtual ~BackgroundFetch() = default;
  virtual void Cancel() = 0;
};

// A blocking page fetch. OpenURL returns the body decoded from CP932 (bad bytes become
// U+FFFD) or throws Failure on a network error, a status outside 200-299, the 20 s
// deadline, or Cancel. While it waits the window keeps repainting and other events
// queue at the event gate.
class HttpFetch {
 public:
  virtual ~HttpFetch() = default;
  virtual std::string OpenURL(const std::string& url) = 0;
  // Makes a fetch under way fail at once; harmless when none is. Background fetches go on.
  virtual void Cancel() = 0;

  // The same fetch without holding the caller: it returns at once, and `done` later runs
  // once, as an event of its own at the event gate, with the answer or the failure.
  virtual std::unique_ptr<BackgroundFetch> OpenURLAsync(
      const std::string& url, std::function<void(const FetchResult&)> done) = 0;
  // Ends every background fetch under way without running its callback: for closing.
  virtual void CancelBackground() = 0;
};

}  // namespace nobaru::platform
