// What the client adds beyond the board's own pages, against nobaru-board: marks on the
// thread list in the main pane, and a desktop notice when the monitor lights a room.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "board/thread_list.h"
#include "core/cp932.h"
#include "core/text_file.h"
#include "core/version.h"
#include "main_window/form_main_view.h"
#include "main_window_fixture.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "tests/support/board_process.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using nobaru::testing::BoardProcess;
using platform::gtk::WaitUntil;

constexpr std::size_t kPelo = 0, kTabeno = 4;

std::string MakeTempDir(const char* pattern) {
  gchar* dir = g_dir_make_tmp(pattern, nullptr);
  std::string path = dir ? std::string(dir) + "/" : "";
  g_free(dir);
  return path;
}

// The mark a link shows, as the page renders it: the text of its ::after box, quoted
// ("\"+1\""), or "none"; "missing" when no link starts with `href_prefix`.
std::string ShownMark(platform::gtk::WebKitPane& pane, const std::string& href_prefix) {
  return Evaluate(pane, "(() => { const a = document.querySelector('a[href^=\"" + href_prefix +
                            "\"]'); return a ? getComputedStyle(a, '::after').content : "
                            "'missing'; })()");
}

class ListMarks : public MainWindowFixture {
 protected:
  ListMarks() : MainWindowFixture("nobaru-marks-") {}

  std::string Count(const std::string& selector) {
    return Evaluate(view_->wb1(), "document.querySelectorAll('" + selector + "').length");
  }

  // Lists the current room's own page and waits for its marks.
  void List() {
    view_->chkSaikin().set_active(false);
    wb1_loads_.clear();
    Click("cmdList");
    ASSERT_TRUE(WaitUntil(
        [&] { return Shown(view_->wb1(), wb1_loads_, FileUri(dir_ + "wb1.htm")); }, kLoad));
    ASSERT_TRUE(WaitUntil([&] { return Count("a[data-nobaru-state]") != "0"; }, kLoad));
  }

  // What the list rule makes of the room's page as the board serves it now.
  std::string RewrittenRoomPage() {
    const std::string page =
        Cp932ToUtf8(board_->Send("GET", endpoints_.RoomUrl(RoomTable[kTabeno])));
    return Utf8ToCp932(board::RewriteThreadList(page, endpoints_.BoardBaseUrl),
                       Unmappable::NumericReference) +
           "\r\n";
  }
};

TEST_F(ListMarks, AThreadReadThenPostedInShowsPlusOneAndTheListFileStaysAsTheBoardMadeIt) {
  Click("cmdRoomTabeno");
  List();
  const std::string room = endpoints_.BoardBaseUrl + "tabeno/";
  EXPECT_EQ(Count("a[href^=\"" + room + "\"]"), Count("a[data-nobaru-mark=\"新\"]"))
      << "nothing read yet: every thread is new";
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"), RewrittenRoomPage());

  // Read the first thread, post in it through the board's form in the second pane.
  wb1_loads_.clear();
  wb2_loads_.clear();
  const std::string number =
      Evaluate(view_->wb1(), "(() => { const a = document.querySelector('a[href^=\"" + room +
                                 "0\"]'); a.click(); return a.getAttribute('href').substr(" +
                                 std::to_string(room.size()) + ", 6); })()");
  ASSERT_EQ(number.size(), 6u) << number;
  ASSERT_TRUE(WaitUntil(
      [&] { return Shown(view_->wb2(), wb2_loads_, FileUri(dir_ + "comment.htm")); }, kLoad));
  EXPECT_EQ(view_->form().bbs_number, number);
  // The thread page gets nothing, even when asked to mark it as if it were the list.
  view_->wb1().MarkLinks(dir_ + "wb1.htm", "[[\"" + room + "\",\"新\",\"new\"]]");
  WaitUntil([] { return false; }, 300ms);
  EXPECT_EQ(Count("[data-nobaru-state], #nobaru-unread-style"), "0");

  // Someone else posts in it (the reader's own posts bring the thread and its read log
  // up to date at once).
  board_->Send("POST", endpoints_.BoardBaseUrl + "program/comment.php3",
               "room_name=tabeno&num=" + number + "&name=other&msg=mark");

  List();
  EXPECT_EQ(ShownMark(view_->wb1(), room + number + "_"), "\"+1\"");
  EXPECT_EQ(Evaluate(view_->wb1(), "document.querySelector('a[href^=\"" + room + number +
                                       "_\"]').dataset.nobaruState"),
            "more");
  EXPECT_EQ(Count("a[data-nobaru-mark=\"新\"]"),
            std::to_string(std::stoi(Count("a[href^=\"" + room + "\"]")) - 1));
  EXPECT_EQ(ReadFileBytes(dir_ + "wb1.htm"), RewrittenRoomPage());

  // Read again: nothing new, the link greys and shows no mark.
  wb1_loads_.clear();
  Evaluate(view_->wb1(),
           "document.querySelector('a[href^=\"" + room + number + "_\"]').click(); ''");
  ASSERT_TRUE(WaitUntil(
      [&] { return !wb1_loads_.empty() && wb1_loads_.back().rfind(room + number, 0) == 0; },
      kLoad));
  List();
  EXPECT_EQ(ShownMark(view_->wb1(), room + number + "_"), "none");
  EXPECT_EQ(Evaluate(view_->wb1(), "getComputedStyle(document.querySelector('a[href^=\"" + room +
                                       number + "_\"]')).color"),
            "rgb(140, 140, 140)");
}

// A stand-in for the desktop's notification server on the test's session bus: it records
// each notice and can click one.
class NoticeServer {
 public:
  NoticeServer() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address)
      connection_ = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
    g_free(address);
    if (!connection_) {
      problem_ = std::string("no session bus: ") + (error ? error->message : "");
      g_clear_error(&error);
      return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.Notifications'>"
        "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='as' direction='in'/>"
        "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable{&NoticeServer::Call, nullptr, nullptr, {}};
    registration_ =
        g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(node);
    if (!registration_) {
      problem_ = std::string("cannot serve notices: ") + (error ? error->message : "");
      g_clear_error(&error);
      return;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u /*DO_NOT_QUEUE*/),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    guint32 answer = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &answer);
      g_variant_unref(reply);
    }
    if (answer != 1 /*PRIMARY_OWNER*/)
      problem_ = "another notification server runs on this session bus";
    g_clear_error(&error);
  }
  ~NoticeServer() {
    if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
  }

  const std::string& Problem() const { return problem_; }

  struct Notice {
    guint32 id;
    std::string summary;
    std::string desktop_entry;
    std::vector<std::string> actions;
  };
  std::vector<Notice> notices;

  // What a click on the notice body sends.
  void ClickDefault(guint32 id) {
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, "default"), nullptr);
  }

 private:
  static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto& self = *static_cast<NoticeServer*>(data);
    if (std::string(method) != "Notify") {
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
    const gchar *summary = nullptr, *entry = nullptr;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", nullptr, nullptr, nullptr, &summary, nullptr,
                  &actions, &hints, nullptr);
    Notice notice{static_cast<guint32>(self.notices.size() + 1), summary, "", {}};
    if (g_variant_lookup(hints, "desktop-entry", "&s", &entry)) notice.desktop_entry = entry;
    const gchar* action = nullptr;
    while (g_variant_iter_loop(actions, "&s", &action)) notice.actions.push_back(action);
    g_variant_iter_free(actions);
    g_variant_unref(hints);
    self.notices.push_back(notice);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notice.id));
  }

  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  std::string problem_;
};

TEST(DesktopNotice, ALitRoomIsNoticedWhileTheWindowIsAwayAndTheClickMakesItCurrent) {
  NoticeServer server;
  ASSERT_EQ(server.Problem(), "");
  BoardProcess board;
  const std::string dir = MakeTempDir("nobaru-notice-XXXXXX");
  // pelo was examined in an earlier run, before the board's latest posts.
  std::filesystem::create_directories(dir + "log");
  WriteTextLines(dir + "log/update.log", {"●[000000-0]", "", "", "", "", "", "", ""});
  {
    app::Application program(BoardEndpoints(board), main_window::FolderChoice{dir, "", "", ""});
    program.Start();
    ASSERT_NE(program.MainWindow(), nullptr);
    main_window::FormMainView& main = *program.MainWindow();
    ASSERT_TRUE(WaitUntil([&] { return !platform::ProgramGate().Busy(); }, 10s));
    EXPECT_EQ(main.form().para0, "kunedo");

    // The user is elsewhere: the window is away. The first tick (pelo) sees a change and
    // lights the lamp.
    main.hide();
    main.SetTimerIntervalsForTest(300);
    ASSERT_TRUE(WaitUntil([&] { return !server.notices.empty(); }, kLoad));
    main.timUpdate().SetEnabled(false);
    WaitUntil([] { return false; }, 1s);  // a second notice for pelo would have come by now
    EXPECT_EQ(main.IndicatorShape(kPelo).FillColor(), IndicatorOn);
    EXPECT_GE(main.desktop_notice().Sent(), 1);
    // A tick for the next room may have been under way: its notice is its own.
    ASSERT_GE(server.notices.size(), 1u);
    const NoticeServer::Notice notice = server.notices.front();
    int for_pelo = 0;
    for (const auto& n : server.notices) for_pelo += n.summary.rfind("pelo", 0) == 0 ? 1 : 0;
    EXPECT_EQ(for_pelo, 1);
    EXPECT_EQ(notice.summary, "pelo熱に新しい書き込みがあります");
    EXPECT_EQ(notice.desktop_entry.rfind(kAppId, 0), 0u) << notice.desktop_entry;
    EXPECT_EQ(notice.actions, (std::vector<std::string>{"default", ""}));

    // The click brings the window back with pelo current, as pelo's button would, and
    // shows pelo's list, as リスト would: the help stays no longer.
    board.Control("/control/requests?clear=1");
    server.ClickDefault(notice.id);
    ASSERT_TRUE(
        WaitUntil([&] { return main.get_visible() && main.form().para0 == "pelo"; }, kLoad));
    EXPECT_EQ(main.IndicatorShape(kPelo).FillColor(), IndicatorOff);
    const std::string list = FileUri(dir + "wb1.htm");
    EXPECT_TRUE(WaitUntil(
        [&] {
          return main.wb1().LocationURL() == list && !main.wb1().IsLoading() &&
                 !platform::ProgramGate().Busy();
        },
        kLoad))
        << main.wb1().LocationURL();
    EXPECT_NE(board.Requests().find("room_name=pelo"), std::string::npos) << board.Requests();

    program.CloseAll();
    EXPECT_TRUE(WaitUntil([&] { return program.Windows().empty(); }, kLoad));
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace nobaru::e2e
