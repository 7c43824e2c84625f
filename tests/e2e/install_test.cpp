// The install: the files in their places and valid for the desktop, and the installed
// program started from its menu entry finds and applies its style sheet.
#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>

#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "client_process.h"
#include "core/version.h"
#include "main_window/form_main_layout.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;
namespace fs = std::filesystem;

// The program's command line as a launcher takes it from the desktop entry.
std::vector<std::string> ExecLine(const std::string& desktop_file) {
  GKeyFile* keys = g_key_file_new();
  std::vector<std::string> argv;
  if (g_key_file_load_from_file(keys, desktop_file.c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
    gchar** words = nullptr;
    if (exec && g_shell_parse_argv(exec, nullptr, &words, nullptr)) {
      for (gchar** w = words; *w; ++w)
        if ((*w)[0] != '%') argv.emplace_back(*w);  // no files or addresses to pass
      g_strfreev(words);
    }
    g_free(exec);
  }
  g_key_file_free(keys);
  return argv;
}

#ifdef GDK_WINDOWING_X11
// The top-level window that process `pid` put on the screen, 0 while there is none.
Window WindowOf(Display* display, Window window, pid_t pid) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    const bool ours = count == 1 && static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid;
    XFree(data);
    XWindowAttributes attributes;
    if (ours && XGetWindowAttributes(display, window, &attributes) &&
        attributes.map_state == IsViewable)
      return window;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = WindowOf(display, children[i], pid);
    if (children) XFree(children);
  }
  return found;
}

// The share of pure blue (0, 0, 255) in the middle line of textURL, found from where the
// blue strip under it is. Its blue comes from the style sheet alone; without it the box
// is the theme's light colour. -1 while the window or the strip is not there.
double TextUrlBlue(pid_t pid) {
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(gdk_display)) return -2;
  Display* display = gdk_x11_display_get_xdisplay(gdk_display);
  gdk_x11_display_error_trap_push(gdk_display);
  const Window window = WindowOf(display, DefaultRootWindow(display), pid);
  XWindowAttributes attributes{};
  XImage* image = nullptr;
  if (window && XGetWindowAttributes(display, window, &attributes))
    image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
  if (!image) return -1;
  auto blue = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return false;
    const unsigned long p = XGetPixel(image, x, y);
    return (p & image->red_mask) == 0 && (p & image->green_mask) == 0 &&
           (p & image->blue_mask) == image->blue_mask;
  };
  int left = image->width, top = image->height, right = -1;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      if (blue(x, y)) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
      }
  double share = -1;
  const main_window::TwipRect& strip = main_window::kStripRect;
  if (right - left + 1 >= strip.width / 15 - 2) {                      // the whole strip is drawn
    const main_window::TwipRect& box = main_window::kEntries[0].rect;  // textURL
    const int x0 = left + (box.left - strip.left) / 15, width = box.width / 15;
    const int y = top + (box.top - strip.top + box.height / 2) / 15;
    int count = 0, total = 0;
    for (int x = x0 + 4; x < x0 + width - 4; ++x, ++total) count += blue(x, y);
    share = total ? static_cast<double>(count) / total : -1;
  }
  XDestroyImage(image);
  return share;
}
#endif

TEST(Install, PutsTheFilesInPlaceTheProgramStartsStyledFromTheMenuAndUninstalls) {
  static_assert(main_window::kEntries[0].name == std::string_view("textURL"));
  const std::string scratch = TempFolder("nobaru-install-XXXXXX");
  const std::string prefix = scratch + "prefix";  // as ~/.local is
  const std::string home = scratch + "home/";
  const Finished install =
      RunToEnd({NOBARU_CMAKE_COMMAND, "--install", NOBARU_BUILD_DIR, "--prefix", prefix,
                // a component of its own: the build's install_manifest.txt stays the user's
                "--component", "Unspecified"},
               Environment({}, {"DESTDIR"}));
  ASSERT_EQ(install.ExitCode(), 0) << install.out << install.err;

  const std::string data = prefix + "/share/" + kAppId + "/";
  const std::string desktop = prefix + "/share/applications/" + kAppId + ".desktop";
  const std::string metainfo = prefix + "/share/metainfo/" + kAppId + ".metainfo.xml";
  for (const std::string& file :
       {prefix + "/bin/nobaru", prefix + "/bin/nobaru-board", data + "nobaru.css",
        data + "rooms/kunedo.svg", desktop, metainfo,
        prefix + "/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        prefix + "/share/man/man1/nobaru.1.gz", prefix + "/share/man/man1/nobaru-board.1.gz",
        prefix + "/share/doc/nobaru/copyright", prefix + "/share/doc/nobaru/changelog.gz"})
    EXPECT_TRUE(fs::is_regular_file(file)) << file;

  const auto env = Environment({});
  const Finished desktop_check = RunToEnd({"desktop-file-validate", desktop}, env);
  EXPECT_EQ(desktop_check.ExitCode(), 0) << desktop_check.out << desktop_check.err;
  EXPECT_EQ(desktop_check.out + desktop_check.err, "");  // not even a hint
  const Finished metainfo_check =
      RunToEnd({"appstreamcli", "validate", "--pedantic", "--no-net", metainfo}, env);
  EXPECT_EQ(metainfo_check.ExitCode(), 0) << metainfo_check.out << metainfo_check.err;
  // Issues come as "E: ...", "W: ...", "I: ...", "P: ..." lines; even the pedantic ones count.
  for (const char* kind : {"E: ", "W: ", "I: ", "P: "})
    EXPECT_EQ((metainfo_check.out + metainfo_check.err).find(kind), std::string::npos)
        << metainfo_check.out << metainfo_check.err;

  // Started as the menu starts it: the entry's command line, with a PATH that does not
  // hold the install (a first install in ~/.local before the next login) and a home of
  // its own, so its files go to the default folder.
  const std::vector<std::string> exec = ExecLine(desktop);
  ASSERT_EQ(exec, std::vector<std::string>{prefix + "/bin/nobaru"});
  fs::create_directories(home);
  const auto menu_env = Environment(
      {{"PATH", "/usr/bin:/bin"}, {"HOME", home}, {"XDG_DATA_HOME", home + ".local/share"}},
      {"NOBARU_DATA_DIR"});
  RunningClient installed(exec, menu_env, scratch + "stderr");
  const std::string folder = home + ".local/share/nobaru/";
  ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(folder + "log"); }, 20s))
      << installed.Stderr();
#ifdef GDK_WINDOWING_X11
  double share = -1;
  EXPECT_TRUE(WaitUntil([&] { return (share = TextUrlBlue(installed.pid())) > 0.5; }, 20s))
      << "blue share of textURL: " << share << " (-2: not an X11 display)";
#else
  ADD_FAILURE() << "the window is looked at through X11";
#endif
  EXPECT_TRUE(installed.Running());
  EXPECT_EQ(installed.Stop(), 0);
  const std::string said = "\n" + installed.Stderr();
  EXPECT_EQ(said.find("\nnobaru: "), std::string::npos) << said;  // no complaint of its own
  EXPECT_TRUE(fs::is_regular_file(folder + "nobaru.ini"));

  // A data file gone: said on stderr, naming it, and no window that looks broken.
  const std::string partial = scratch + "partial/";
  fs::copy(data, partial, fs::copy_options::recursive);
  fs::remove(partial + "rooms/pelo.svg");
  const Finished broken =
      RunToEnd({prefix + "/bin/nobaru", "--dir", scratch + "broken"},
               Environment({{"NOBARU_DATA_DIR", partial}}, {"DISPLAY", "WAYLAND_DISPLAY"}));
  EXPECT_EQ(broken.ExitCode(), 1) << broken.err;
  EXPECT_NE(broken.err.find("missing data file: " + partial + "rooms/pelo.svg"), std::string::npos)
      << broken.err;
  EXPECT_FALSE(fs::exists(scratch + "broken/log"));

  // The uninstall takes every installed file away, and nothing of the user's.
  const Finished uninstall =
      RunToEnd({"make", "-C", NOBARU_SOURCE_DIR, "uninstall", "PREFIX=" + prefix},
               Environment({}, {"MAKEFLAGS", "MFLAGS", "MAKELEVEL"}));
  EXPECT_EQ(uninstall.ExitCode(), 0) << uninstall.out << uninstall.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(prefix))
    if (!entry.is_directory()) left.push_back(entry.path().string());
  EXPECT_EQ(left, std::vector<std::string>{}) << "left after the uninstall";
  EXPECT_FALSE(fs::exists(prefix + "/share/doc/nobaru"));
  EXPECT_TRUE(fs::is_regular_file(folder + "nobaru.ini"));

  fs::remove_all(scratch);
}

}  // namespace
}  // namespace nobaru::e2e
