// What a screen reader finds: the program's windows and pictures as the desktop's
// accessibility bus (AT-SPI) reports them, asked over D-Bus as a screen reader asks.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/application.h"
#include "main_window_fixture.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "tests/support/board_process.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::WaitUntil;

// One object on the accessibility bus: its owner's bus name and its path.
struct Node {
  std::string bus, path;
};

// Asks the accessibility bus. The calls wait with the main loop running: the objects
// asked about are this process's own, answered from that loop.
class AtSpi {
 public:
  AtSpi() {
    GError* error = nullptr;
    GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!session) {
      problem_ = std::string("no session bus: ") + error->message;
      g_error_free(error);
      return;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    g_object_unref(session);
    if (!reply) {
      problem_ =
          std::string("no accessibility bus (is at-spi2-core installed?): ") + error->message;
      g_error_free(error);
      return;
    }
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    bus_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_variant_unref(reply);
    if (!bus_) {
      problem_ = std::string("cannot connect to the accessibility bus: ") + error->message;
      g_error_free(error);
    }
  }
  ~AtSpi() {
    if (bus_) g_object_unref(bus_);
  }
  const std::string& Problem() const { return problem_; }

  std::vector<Node> Children(const Node& node) {
    std::vector<Node> children;
    GVariant* reply = Call(node, "org.a11y.atspi.Accessible", "GetChildren", nullptr);
    if (!reply) return children;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(so))", &iter);
    const gchar *bus = nullptr, *path = nullptr;
    while (g_variant_iter_next(iter, "(&s&o)", &bus, &path)) children.push_back({bus, path});
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return children;
  }
  // The role a screen reader sees: the number (GetRoleName gives the toolkit's own word,
  // which can say "window" where the number says "filler").
  std::string RoleName(const Node& node) {
    GVariant* reply = Call(node, "org.a11y.atspi.Accessible", "GetRole", nullptr);
    if (!reply) return "";
    guint32 role = 0;
    g_variant_get(reply, "(u)", &role);
    g_variant_unref(reply);
    switch (role) {  // AtspiRole
      case 16:
        return "dialog";
      case 20:
        return "filler";
      case 23:
        return "frame";
      case 27:
        return "image";
      case 69:
        return "window";
      default:
        return "role " + std::to_string(role);
    }
  }
  std::string Name(const Node& node) {
    GVariant* reply = Call(node, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"));
    if (!reply) return "";
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    std::string name = g_variant_is_of_type(boxed, G_VARIANT_TYPE_STRING)
                           ? g_variant_get_string(boxed, nullptr)
                           : "";
    g_variant_unref(boxed);
    g_variant_unref(reply);
    return name;
  }

  // Every object under `node` whose role is `role`, in this program's own widgets (a pane's
  // page is the web process's).
  void Collect(const Node& node, const std::string& role, std::vector<Node>& found, int depth = 0) {
    if (depth > 20) return;
    for (const Node& child : Children(node)) {
      if (child.bus != node.bus) continue;
      if (RoleName(child) == role) found.push_back(child);
      Collect(child, role, found, depth + 1);
    }
  }
  // Every object under `node` in this program's own widgets, whatever its role.
  void CollectAll(const Node& node, std::vector<Node>& found, int depth = 0) {
    if (depth > 25) return;
    for (const Node& child : Children(node)) {
      if (child.bus != node.bus) continue;
      found.push_back(child);
      CollectAll(child, found, depth + 1);
    }
  }
  // The role's number as the bus gives it.
  guint32 Role(const Node& node) {
    GVariant* reply = Call(node, "org.a11y.atspi.Accessible", "GetRole", nullptr);
    if (!reply) return 0;
    guint32 role = 0;
    g_variant_get(reply, "(u)", &role);
    g_variant_unref(reply);
    return role;
  }

 private:
  GVariant* Call(const Node& node, const char* interface, const char* method,
                 GVariant* parameters) {
    struct Pending {
      bool done = false;
      GVariant* reply = nullptr;
    } pending;
    g_dbus_connection_call(
        bus_, node.bus.c_str(), node.path.c_str(), interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
          p->done = true;
        },
        &pending);
    WaitUntil([&] { return pending.done; }, 15s);
    return pending.reply;
  }

  GDBusConnection* bus_ = nullptr;
  std::string problem_;
};

TEST(Accessibility, EachWindowIsAWindowWithItsTitleAndEveryPictureHasAName) {
  AtSpi atspi;
  ASSERT_EQ(atspi.Problem(), "");
  testing::BoardProcess board;
  gchar* made = g_dir_make_tmp("nobaru-a11y-XXXXXX", nullptr);
  const std::string dir = std::string(made) + "/";
  g_free(made);
  {
    app::Application program(BoardEndpoints(board), main_window::FolderChoice{dir, "", "", ""});
    program.Start();
    ASSERT_NE(program.MainWindow(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !platform::ProgramGate().Busy(); }, kLoad));
    program.ShowSettei();
    program.ShowChat();
    ASSERT_TRUE(WaitUntil(
        [&] {
          return program.SetteiWindow() && program.SetteiWindow()->get_mapped() &&
                 program.ChatWindow() && program.ChatWindow()->get_mapped();
        },
        kLoad));

    // This program among the desktop's: the one that shows the main window.
    const std::string caption = program.MainWindow()->get_title();
    std::vector<std::pair<std::string, std::string>> windows;  // (role, name)
    std::vector<Node> window_nodes;
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (const Node& app :
               atspi.Children({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"})) {
            windows.clear();
            window_nodes = atspi.Children(app);
            for (const Node& w : window_nodes)
              windows.push_back({atspi.RoleName(w), atspi.Name(w)});
            bool main_found = false, all_three = windows.size() >= 3;
            for (const auto& [role, name] : windows) main_found = main_found || name == caption;
            if (main_found && all_three) return true;
          }
          return false;
        },
        kLoad))
        << ::testing::PrintToString(windows);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"frame", caption}, {"dialog", "設定"}, {"frame", "のばるチャット"}};
    for (const auto& window : expected)
      EXPECT_NE(std::find(windows.begin(), windows.end(), window), windows.end())
          << window.first << " " << window.second << " in " << ::testing::PrintToString(windows);

    // Pictures: each named after what it shows.
    std::vector<Node> images;
    for (const Node& w : window_nodes) atspi.Collect(w, "image", images);
    // The rooms' pictures parked beyond the window's edge are not shown, so not met either.
    EXPECT_EQ(images.size(), 2u) << "the current room's picture and the chat banner";
    for (const Node& image : images) {
      const std::string name = atspi.Name(image);
      EXPECT_FALSE(name.empty() || name.starts_with("Gtk") || name.starts_with("gtkmm"))
          << image.path << " is named \"" << name << "\"";
    }
    // No object a screen reader meets is named after the toolkit's class: each says what
    // it is, or is kept from it. The find bar and the other small windows are open too.
    main_window::FormMainView& main = *program.MainWindow();
    main.activate_action("win.find");
    main.ShowHideListWindow();
    main.activate_action("win.shortcuts");
    ASSERT_TRUE(WaitUntil(
        [&] {
          return main.find_bar().is_visible() && main.hide_list_window() &&
                 main.hide_list_window()->get_mapped();
        },
        kLoad));
    std::vector<Node> all_windows;
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (const Node& app :
               atspi.Children({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"})) {
            all_windows = atspi.Children(app);
            for (const Node& w : all_windows)
              if (atspi.Name(w) == caption && all_windows.size() >= 5) return true;
          }
          return false;
        },
        kLoad));
    std::vector<std::string> class_named;
    for (const Node& w : all_windows) {
      std::vector<Node> all;
      atspi.CollectAll(w, all);
      for (const Node& node : all) {
        const std::string name = atspi.Name(node);
        if (name.starts_with("Gtk") || name.starts_with("gtkmm") || name.starts_with("Gsk") ||
            name.starts_with("WebKit"))
          class_named.push_back(name + " (role " + std::to_string(atspi.Role(node)) + ") in " +
                                atspi.Name(w));
      }
    }
    EXPECT_TRUE(class_named.empty()) << ::testing::PrintToString(class_named);

    program.CloseAll();
    EXPECT_TRUE(WaitUntil([&] { return program.Windows().empty(); }, kLoad));
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace nobaru::e2e
