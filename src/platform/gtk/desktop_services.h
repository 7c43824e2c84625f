#pragma once

#include "platform/clock.h"
#include "platform/event_gate.h"
#include "platform/gtk/gdk_clipboard.h"
#include "platform/gtk/soup_http_fetch.h"

namespace nobaru::platform::gtk {

// What the program's windows share on the desktop: one gate, one fetch, one clipboard,
// one clock. The application owns it; windows hold a reference.
struct DesktopServices {
  explicit DesktopServices(EventGate& program_gate) : gate(program_gate) {}
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

  // Ends every wait under way, so that closing never hangs on the board or the clipboard,
  // and drops the background polls' fetches.
  void CancelAll() {
    fetch.Cancel();
    fetch.CancelBackground();
    clipboard.Cancel();
  }

  EventGate& gate;
  SoupHttpFetch fetch{gate};  // background answers arrive through this gate
  GdkClipboardAdapter clipboard;
  SystemClock clock;
};

}  // namespace nobaru::platform::gtk
