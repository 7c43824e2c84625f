#pragma once

#include <string>

namespace nobaru::platform {

// A blocking page fetch. OpenURL returns the body decoded from CP932 (bad bytes become
// U+FFFD) or throws Failure on a network error, a status outside 200-299, the 20 s
// deadline, or Cancel. While it waits the window keeps repainting and other events
// queue at the event gate.
class HttpFetch {
 public:
  virtual ~HttpFetch() = default;
  virtual std::string OpenURL(const std::string& url) = 0;
  // Makes a fetch under way fail at once; harmless when none is.
  virtual void Cancel() = 0;
};

}  // namespace nobaru::platform
