#pragma once

#include <chrono>
#include <string>

#include "platform/clipboard.h"
#include "platform/gtk/nested_wait.h"

typedef struct _GCancellable GCancellable;

namespace nobaru::platform::gtk {

// Clipboard on the default display's Gdk::Clipboard. Reading is asynchronous in GTK 4,
// so GetText waits for it in a nested main loop, bounded like a fetch.
class GdkClipboardAdapter : public Clipboard {
 public:
  GdkClipboardAdapter();
  ~GdkClipboardAdapter() override;
  GdkClipboardAdapter(const GdkClipboardAdapter&) = delete;
  GdkClipboardAdapter& operator=(const GdkClipboardAdapter&) = delete;

  void Clear() override;
  std::string GetText() override;
  void SetText(const std::string& text) override;
  void Cancel() override;

  void SetDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }

 private:
  std::chrono::milliseconds deadline_{5000};
  PendingOperations pending_;
  bool clear_pending_ = false;
  unsigned clear_source_ = 0;
};

}  // namespace nobaru::platform::gtk
