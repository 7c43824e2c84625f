// The tools between the panes on the real window, the display's clipboard and the
// local board: copy a link page's address, quote, clear the number, open by number.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <webkit/webkit.h>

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
// What another X client (xclip, a process of its own) reads from the clipboard; "(no
// answer)" when it got none in time.
std::string ReadByOtherProgram() {
  const char* argv[] = {"xclip", "-o", "-selection", "clipboard", nullptr};
  GPid pid = 0;
  int out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                                &pid, nullptr, &out, nullptr, &error)) {
    std::string cause = error ? error->message : "";
    g_clear_error(&error);
    return "(cannot start xclip: " + cause + ")";
  }
  bool exited = false;
  const guint watch = g_child_watch_add(
      pid, [](GPid, gint, gpointer done) { *static_cast<bool*>(done) = true; }, &exited);
  const bool answered = WaitUntil([&] { return exited; }, 5s);
  std::string text;
  if (answered) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  } else {
    g_source_remove(watch);
    ::kill(pid, SIGKILL);
    WaitUntil([] { return false; }, 200ms);
    text = "(no answer)";
  }
  ::close(out);
  g_spawn_close_pid(pid);
  return text;
}

// Another program takes the clipboard with `text` (xclip keeps it until someone else
// takes the clipboard).
void OtherProgramCopies(const std::string& text) {
  const char* argv[] = {"xclip", "-i", "-selection", "clipboard", nullptr};
  GPid pid = 0;
  int in = -1;
  ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                       nullptr, &pid, &in, nullptr, nullptr, nullptr));
  ASSERT_EQ(::write(in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(in);
  bool exited = false;
  g_child_watch_add(pid, [](GPid, gint, gpointer done) { *static_cast<bool*>(done) = true; },
                    &exited);
  ASSERT_TRUE(WaitUntil([&] { return exited; }, 5s));  // its server child goes on
  g_spawn_close_pid(pid);
  ASSERT_TRUE(WaitUntil([&] { return ReadByOtherProgram() == text; }, 5s));
}

// Copying an address to paste it into another program is what the tools are for: other
// programs read what they put on the clipboard, again and again, with another program's
// text in between.
TEST_F(ClipboardTools, OtherProgramsReadWhatTheToolsPutOnTheClipboard) {
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) GTEST_SKIP() << "needs an X11 display";
  gchar* xclip = g_find_program_in_path("xclip");
  ASSERT_NE(xclip, nullptr) << "xclip is needed (make installs it)";
  g_free(xclip);

  const std::string number = FindOnPage("kunedo/", R"(\.\./kunedo/(\d{6})_\d+\.html)");
  const std::string thread = endpoints_.BoardBaseUrl + "kunedo/" + number + ".html";
  OpenInWB1(thread);
  for (int round = 0; round < 3; ++round) {
    Click("cmdCopyUrl");
    for (int read = 0; read < 3; ++read)
      EXPECT_EQ(ReadByOtherProgram(), thread) << "round " << round << ", read " << read;

    // Another program's text in between, then the quote tool on it.
    OtherProgramCopies("他のプログラムから " + std::to_string(round));
    Click("commandInyou");
    for (int read = 0; read < 3; ++read)
      EXPECT_EQ(ReadByOtherProgram(), "\r>>他のプログラムから " + std::to_string(round))
          << "round " << round << ", read " << read;
  }
}

// What a reader copied in another program goes into the comment box by a paste and reaches
// the board; the tools' clipboard still answers other programs after it, and the lower pane
// takes a second paste after the post.
TEST_F(ClipboardTools, APasteFromAnotherProgramIntoTheCommentBoxIsPosted) {
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) GTEST_SKIP() << "needs an X11 display";
  gchar* xclip = g_find_program_in_path("xclip");
  ASSERT_NE(xclip, nullptr) << "xclip is needed (make installs it)";
  g_free(xclip);

  const std::string number = FindOnPage("kunedo/", R"(\.\./kunedo/(\d{6})_\d+\.html)");
  ASSERT_EQ(number.size(), 6u);
  view_->entry("textMSGNo").set_text(number);
  wb1_loads_.clear();
  wb2_loads_.clear();
  Click("cmdShowSled");
  const std::string form = FileUri(dir_ + "comment.htm");
  ASSERT_TRUE(WaitUntil([&] { return MainWindowFixture::Shown(view_->wb2(), wb2_loads_, form); }, kLoad))
      << Text("textURL");
  const std::string thread = view_->wb1().LocationURL();

  // Keyboard focus on the window as a window manager would give it: a paste goes to the
  // focused page.
  Display* x = gdk_x11_display_get_xdisplay(display);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(view_->gobj()));
  XSetInputFocus(x, gdk_x11_surface_get_xid(surface), RevertToParent, CurrentTime);
  XSync(x, False);
  auto& wb2 = view_->wb2();
  WebKitWebView* lower = WEBKIT_WEB_VIEW(wb2.Widget().gobj());
  const auto paste = [&](const std::string& expected) {
    wb2.Widget().grab_focus();
    Evaluate(wb2, "const box = document.querySelector('textarea[name=msg]');"
                  "box.value = ''; box.focus(); ''");
    webkit_web_view_execute_editing_command(lower, WEBKIT_EDITING_COMMAND_PASTE);
    return WaitUntil(
        [&] {
          return Evaluate(wb2, "document.querySelector('textarea[name=msg]').value") == expected;
        },
        5s);
  };

  Click("cmdCopyUrl");
  EXPECT_EQ(ReadByOtherProgram(), thread);
  OtherProgramCopies("よそで書いた一文");
  ASSERT_TRUE(paste("よそで書いた一文"))
      << Evaluate(wb2, "document.querySelector('textarea[name=msg]').value");
  Click("cmdCopyUrl");
  EXPECT_EQ(ReadByOtherProgram(), thread) << "the clipboard answers after the paste";

  board_->Control("/control/requests?clear=1");
  wb2_loads_.clear();
  Evaluate(wb2, "document.querySelector('input[type=submit]').click(); ''");
  ASSERT_TRUE(WaitUntil([&] { return board_->Requests().find("POST /program/comment.php3") !=
                                     std::string::npos; },
                        kLoad));
  const std::string after = thread.substr(0, thread.rfind('_') + 1);
  ASSERT_TRUE(WaitUntil(
      [&] { return view_->wb1().LocationURL().rfind(after, 0) == 0 &&
                   view_->wb1().LocationURL() != thread &&
                   MainWindowFixture::Shown(view_->wb2(), wb2_loads_, form); },
      kLoad))
      << view_->wb1().LocationURL();
  const std::string page = Evaluate(view_->wb1(), "document.body.innerText");
  EXPECT_NE(page.find("よそで書いた一文"), std::string::npos);

  // The lower pane is not frozen: another program's text pastes into the fresh form.
  OtherProgramCopies("もう一度よそから");
  EXPECT_TRUE(paste("もう一度よそから"));
}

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
