#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/failure.h"

namespace nobaru::platform {

// Why a fetch failed, so that a window can tell its user in its own words.
enum class FetchTrouble {
  Other,       // not a web address, a broken answer, TLS trouble
  NoAnswer,    // nobody listens there, the host is unknown or the network is down
  TimedOut,    // no complete answer before the deadline
  HttpStatus,  // the server answered with a status outside 200-299
  Cancelled,   // 読込中止, or the program is closing
  TooLarge,    // the page passed kFetchSizeLimit
};

// A page larger than this is no board page: the fetch stops once this many bytes
// have arrived.
inline constexpr std::size_t kFetchSizeLimit = 16u * 1024u * 1024u;

class FetchFailure : public Failure {
 public:
  FetchFailure(FetchTrouble trouble, const std::string& what, unsigned status = 0)
      : Failure(what), trouble(trouble), status(status) {}
  FetchTrouble trouble;
  unsigned status;  // the HTTP status, for HttpStatus
};

// What identifies the version of a page the asker already has, from the answer that
// brought it; sent back so the server can answer "not modified" instead of the page.
struct PageValidators {
  std::string etag;           // the ETag header, as it came
  std::string last_modified;  // the Last-Modified header, as it came
  bool Empty() const { return etag.empty() && last_modified.empty(); }
  bool operator==(const PageValidators&) const = default;
};

// How a background fetch ended: the body, or a technical description of the failure.
struct FetchResult {
  bool ok = false;
  std::string body;     // decoded from CP932, when ok
  std::string failure;  // when not ok
  FetchTrouble trouble = FetchTrouble::Other;
  unsigned status = 0;  // the HTTP status, for HttpStatus
  // A conditional fetch the server answered 304: ok, with no body; the page is the one
  // the validators stand for.
  bool not_modified = false;
  // What to send with the next conditional fetch of the same address (when ok).
  PageValidators validators{};
};

// A background fetch under way. Cancelling it, or destroying the handle, ends the fetch
// and its callback never runs.
class BackgroundFetch {
 public:
  virtual ~BackgroundFetch() = default;
  virtual void Cancel() = 0;
};

// A blocking page fetch. OpenURL returns the body decoded from CP932 (bad bytes become
// U+FFFD) or throws FetchFailure on a network error, a status outside 200-299, the 20 s
// deadline, a page larger than kFetchSizeLimit, or Cancel. While it waits the window keeps
// repainting and other events queue at the event gate.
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

  // A background fetch that sends If-None-Match / If-Modified-Since from `known`: a 304
  // comes back ok with not_modified set, never as a failure. Without validators it is a
  // plain fetch. By default the condition is left out, which a server may always do.
  virtual std::unique_ptr<BackgroundFetch> OpenURLConditional(
      const std::string& url, const PageValidators& known,
      std::function<void(const FetchResult&)> done) {
    (void)known;
    return OpenURLAsync(url, std::move(done));
  }
};

}  // namespace nobaru::platform
