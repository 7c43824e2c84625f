// The tools between the panes on the real window, the display's clipboard and the
// local board: copy a link page's address, quote, clear the number, open by number.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#endif

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

class ClipboardTools : public MainWindowFixture {
 protected:
  ClipboardTools() : MainWindowFixture("nobaru-tools-") {}

  bool Shown(const std::string& url) const {
    return !wb1_loads_.empty() && wb1_loads_.back() == url && view_->wb1().LocationURL() == url;
  }
  void OpenInWB1(const std::string& url) {
    wb1_loads_.clear();
    view_->wb1().Navigate(url);
    ASSERT_TRUE(WaitUntil([&] { return Shown(url); }, kLoad)) << url;
  }
  // The first match of `pattern`'s group 1 in the board page at `path`.
  std::string FindOnPage(const std::string& path, const std::string& pattern) {
    const std::string page = services_.fetch.OpenURL(endpoints_.BoardBaseUrl + path);
    std::smatch m;
    EXPECT_TRUE(std::regex_search(page, m, std::regex(pattern))) << path;
    return m.empty() ? "" : m[1].str();
  }
};

TEST_F(ClipboardTools, CopiesALinkPageAsItsThreadAndOpensThreadsByNumber) {
  const std::string number = FindOnPage("kunedo/", R"(\.\./kunedo/(\d{6})_\d+\.html)");
  ASSERT_EQ(number.size(), 6u);
  const std::string link =
      FindOnPage("kunedo/" + number + ".html", R"(href="(\d{6}_slink_\d+\.html)\")");
  ASSERT_FALSE(link.empty());

  OpenInWB1(endpoints_.BoardBaseUrl + "kunedo/" + link);
  Click("cmdCopyUrl");
  const std::string copied = services_.clipboard.GetText();
  const std::string comment = link.substr(link.find("_slink") + 6, 7);
  EXPECT_EQ(copied, endpoints_.BoardBaseUrl + "kunedo/" + number + comment + ".html");
  OpenInWB1(copied);  // the copied address is a page of the thread

  // 表示 opens the number as typed, in kunedo whatever room is current.
  Click("cmdRoomRimaso");
  view_->entry("textMSGNo").set_text(number);
  wb1_loads_.clear();
  Click("cmdShowSled");
  const std::string thread = endpoints_.BoardBaseUrl + "kunedo/" + number + ".html";
  EXPECT_TRUE(WaitUntil([&] { return Shown(thread); }, kLoad));
  EXPECT_EQ(std::string(view_->entry("textMSGNo").get_text()), number);
  Click("commandMSGNoClear");
  EXPECT_EQ(std::string(view_->entry("textMSGNo").get_text()), "");

  // While the local list is shown there is no address to give.
  view_->chkSaikin().set_active(false);
  wb1_loads_.clear();
  Click("cmdList");
  gchar* uri = g_filename_to_uri((dir_ + "wb1.htm").c_str(), nullptr, nullptr);
  const std::string list = uri;
  g_free(uri);
  ASSERT_TRUE(WaitUntil([&] { return Shown(list); }, kLoad));
  Click("cmdCopyUrl");
  EXPECT_EQ(services_.clipboard.GetText(), "");
}

TEST_F(ClipboardTools, QuotesTheClipboardText) {
  services_.clipboard.SetText("一行目\r\n二行目 😀\nつづき");
  Click("commandInyou");
  EXPECT_EQ(services_.clipboard.GetText(), "\r>>一行目\r>>二行目 😀\nつづき");
  services_.clipboard.Clear();
  Click("commandInyou");
  EXPECT_EQ(services_.clipboard.GetText(), "\r>>");
}

#ifdef GDK_WINDOWING_X11
// Another client owns the clipboard and never answers: the quote gives up, leaves the
// clipboard to its owner and says so on the status line.
TEST_F(ClipboardTools, AClipboardThatDoesNotAnswerIsLeftAsItWas) {
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) GTEST_SKIP() << "needs an X11 display";
  Display* other = XOpenDisplay(gdk_display_get_name(display));
  ASSERT_NE(other, nullptr);
  const Window owner = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
  XSetSelectionOwner(other, clipboard, owner, CurrentTime);
  XSync(other, False);
  GdkClipboard* ours = gdk_display_get_clipboard(display);
  ASSERT_TRUE(WaitUntil([&] { return !gdk_clipboard_is_local(ours); }, 10s));

  services_.clipboard.SetDeadline(500ms);
  view_->entry("textURL").set_text("");
  Click("commandInyou");
  EXPECT_NE(view_->entry("textURL").get_text().find("クリップボードを読めませんでした"),
            std::string::npos);
  EXPECT_EQ(XGetSelectionOwner(other, clipboard), owner);
  XCloseDisplay(other);
}
#endif

}  // namespace
}  // namespace nobaru::e2e
