// GdkClipboardAdapter on the display's clipboard.
#include <gtest/gtest.h>

#include "platform/gtk/gdk_clipboard.h"

namespace nobaru::platform::gtk {
namespace {

// Multibyte text with a CR LF must come back byte for byte. After Clear, GetText gives an empty
// string, and setting text again shows Clear leaves the clipboard usable.
TEST(ClipboardTest, TextRoundTripsAndClearLeavesNone) {
  GdkClipboardAdapter clipboard;
  const std::string text = "のばる >>123\r\n二行目 ①";
  clipboard.SetText(text);
  EXPECT_EQ(clipboard.GetText(), text);
  clipboard.Clear();
  EXPECT_EQ(clipboard.GetText(), "");
  clipboard.SetText("again");
  EXPECT_EQ(clipboard.GetText(), "again");
}

}  // namespace
}  // namespace nobaru::platform::gtk
