#pragma once

#include <string>

namespace nobaru::platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void Clear() = 0;
  // Plain text, or empty when the clipboard holds none. Waits like a fetch; throws
  // Failure when the wait is cancelled or the clipboard's owner does not answer in time.
  virtual std::string GetText() = 0;
  virtual void SetText(const std::string& text) = 0;
  // Makes a read under way fail at once.
  virtual void Cancel() = 0;
};

}  // namespace nobaru::platform
