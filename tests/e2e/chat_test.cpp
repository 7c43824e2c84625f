// The real chat window: two of them talking over loopback, a stranger ignored, the
// troubles said in the status bar; and the chat opened by the program beside the main window.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "chat/form_chat_view.h"
#include "core/cp932.h"
#include "core/date_time.h"
#include "core/text_file.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"
#include "tests/support/board_endpoints.h"
#include "tests/support/board_process.h"

namespace nobaru::e2e {
namespace {

using namespace std::chrono_literals;
using chat::FormChatView;
using platform::gtk::WaitUntil;

const std::string kSep(74, '-');

std::string MakeFolder(const std::string& handle) {
  gchar* made = g_dir_make_tmp("nobaru-chat-XXXXXX", nullptr);
  std::string dir = std::string(made) + "/";
  g_free(made);
  WriteTextLines(dir + "nobaru.ini",
                 {handle, "pass", "mail", "home", "2002/01/10", "1", "1", "1", "1", "1", "1"});
  return dir;
}

// Two loopback ports nobody uses now.
chat::ChatPorts FreePorts() {
  platform::EventGate gate;
  platform::gtk::GioDatagramSocket first(gate), second(gate);
  first.Bind(0);
  second.Bind(0);
  return {first.LocalPort(), second.LocalPort()};
}

// A raw socket bound to `host`, to play a partner or a stranger.
class Peer {
 public:
  explicit Peer(const std::string& host, int port = 0) {
    socket_ =
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_DATAGRAM, G_SOCKET_PROTOCOL_UDP, nullptr);
    GInetAddress* address = g_inet_address_new_from_string(host.c_str());
    GSocketAddress* local = g_inet_socket_address_new(address, static_cast<guint16>(port));
    bound_ = g_socket_bind(socket_, local, FALSE, nullptr);
    g_object_unref(local);
    g_object_unref(address);
    g_socket_set_blocking(socket_, FALSE);
  }
  ~Peer() { g_object_unref(socket_); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool Bound() const { return bound_; }

  void SendTo(int port, const std::string& text) {
    GInetAddress* loopback = g_inet_address_new_from_string("127.0.0.1");
    GSocketAddress* to = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
    const std::string bytes = Utf8ToCp932(text);
    EXPECT_EQ(g_socket_send_to(socket_, to, bytes.data(), bytes.size(), nullptr, nullptr),
              static_cast<gssize>(bytes.size()));
    g_object_unref(to);
    g_object_unref(loopback);
  }

  // What has arrived, decoded.
  std::vector<std::string>& Received() {
    char buffer[65536];
    gssize size;
    while ((size = g_socket_receive(socket_, buffer, sizeof buffer, nullptr, nullptr)) >= 0)
      received_.push_back(Cp932ToUtf8(std::string(buffer, static_cast<std::size_t>(size))));
    return received_;
  }

 private:
  GSocket* socket_;
  bool bound_ = false;
  std::vector<std::string> received_;
};

class ChatWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ports_ = FreePorts();
    dir_a_ = MakeFolder("花子");
    dir_b_ = MakeFolder("太郎");
    a_ = std::make_unique<FormChatView>(dir_a_, services_, ports_);
    b_ = std::make_unique<FormChatView>(dir_b_, services_, ports_);
    a_->present();
    b_->present();
    ASSERT_TRUE(WaitUntil([&] { return a_->form().handle == "花子"; }, 10s));
    ASSERT_TRUE(WaitUntil([&] { return b_->form().handle == "太郎"; }, 10s));
  }
  void TearDown() override {
    a_.reset();
    b_.reset();
    std::filesystem::remove_all(dir_a_);
    std::filesystem::remove_all(dir_b_);
  }

  static void Click(FormChatView& view, const std::string& name) {
    g_signal_emit_by_name(view.button(name).gobj(), "clicked");
  }
  static void Type(FormChatView& view, const std::string& text) {
    view.TInput().set_text(text);
    g_signal_emit_by_name(view.TInput().gobj(), "activate");
  }
  static void Connect(FormChatView& view, const std::string& host, bool speaks_first) {
    view.THost().set_text(host);
    if (speaks_first) g_signal_emit_by_name(view.OSvr().gobj(), "activate");
    Click(view, "CBind");
  }
  static std::string Status(FormChatView& view) { return view.SB().get_text(); }
  static bool Shows(FormChatView& view, std::size_t lines) {
    return WaitUntil([&] { return view.Lines().size() >= lines; }, 10s);
  }

  platform::gtk::DesktopServices services_{platform::ProgramGate()};
  chat::ChatPorts ports_;
  std::string dir_a_, dir_b_;
  std::unique_ptr<FormChatView> a_, b_;
};

TEST_F(ChatWindows, TwoWindowsTalkAndOnlyThePartnerIsHeard) {
  EXPECT_EQ(a_->get_title(), "のばるチャット");
  EXPECT_EQ(a_->FocusedName(), "THost");

  Connect(*a_, "127.0.0.1", true);
  EXPECT_FALSE(a_->button("CBind").get_sensitive());
  const std::string before = DateTimeText(LocalNow());
  Connect(*b_, "localhost", false);  // a name does as well as an address
  const std::string after = DateTimeText(LocalNow());
  ASSERT_TRUE(Shows(*a_, 3));
  // B's notice, framed; A's went out before B listened, and nobody sees their own.
  const std::string joined = "太郎があなたの「のばるチャット」に接続しました\u3000";
  EXPECT_EQ(a_->Lines()[0], kSep);
  EXPECT_TRUE(a_->Lines()[1] == joined + before || a_->Lines()[1] == joined + after)
      << a_->Lines()[1];
  EXPECT_EQ(a_->Lines()[2], kSep);
  EXPECT_TRUE(b_->Lines().empty());

  Type(*a_, "こんにちは、太郎さん");
  ASSERT_TRUE(Shows(*b_, 1));
  EXPECT_EQ(b_->Lines()[0], "（花子）\u3000こんにちは、太郎さん");
  EXPECT_EQ(a_->Lines().back(), b_->Lines()[0]);
  EXPECT_EQ(a_->TInput().get_text(), "");

  // A stranger on another loopback address is not shown; the partner's next line is.
  Peer stranger("127.0.0.2");
  ASSERT_TRUE(stranger.Bound());
  stranger.SendTo(ports_.first, "（偽物）\u3000だまされないで");
  ASSERT_TRUE(WaitUntil([&] { return Status(*a_).find("127.0.0.2") != std::string::npos; }, 10s));
  Type(*b_, "やあ");
  ASSERT_TRUE(Shows(*a_, 5));
  EXPECT_EQ(a_->Lines()[4], "（太郎）\u3000やあ");
  EXPECT_EQ(b_->Lines().back(), "（太郎）\u3000やあ");

  // The option stays checked; changing it after 接続 changes nothing.
  g_signal_emit_by_name(a_->OSvr().gobj(), "activate");
  EXPECT_TRUE(a_->OSvr().get_active());

  // B ends the chat: A reads the leave notice; B's window closes and frees its port.
  Click(*b_, "CClose");
  ASSERT_TRUE(Shows(*a_, 8));
  EXPECT_EQ(a_->Lines()[6].rfind("太郎が「のばるチャット」を終了しました\u3000", 0), 0u);
  EXPECT_EQ(a_->Lines()[7], kSep);
  EXPECT_TRUE(WaitUntil([&] { return !b_->is_visible(); }, 10s));
  Peer listener("127.0.0.1", ports_.second);  // B's port is free again
  ASSERT_TRUE(listener.Bound());
  Type(*a_, "まだいる？");
  ASSERT_TRUE(WaitUntil([&] { return listener.Received().size() == 1; }, 10s));

  // The close box sends nothing, and frees the port too.
  a_->close();
  EXPECT_TRUE(WaitUntil([&] { return !a_->is_visible(); }, 10s));
  WaitUntil([] { return false; }, 300ms);
  EXPECT_EQ(listener.Received().size(), 1u);
  EXPECT_TRUE(Peer("0.0.0.0", ports_.first).Bound());
}

TEST_F(ChatWindows, TroubleIsSaidInTheStatusBarAndNothingTypedIsLost) {
  Type(*a_, "早すぎ");
  EXPECT_EQ(Status(*a_).find("先に「接続」を押してください"), 0u) << Status(*a_);
  EXPECT_EQ(a_->TInput().get_text(), "早すぎ");

  for (const std::string host : {"", "::1", "224.0.0.1"}) {
    Connect(*a_, host, true);
    EXPECT_NE(Status(*a_).find("相手のIPアドレス"), std::string::npos) << host;
    EXPECT_TRUE(a_->button("CBind").get_sensitive());
  }

  // Another program on our port.
  {
    Peer squatter("0.0.0.0", ports_.first);
    ASSERT_TRUE(squatter.Bound());
    Connect(*a_, "127.0.0.1", true);
    EXPECT_EQ(Status(*a_).find("ポート" + std::to_string(ports_.first) + "は他のプログラム"), 0u)
        << Status(*a_);
    EXPECT_TRUE(a_->button("CBind").get_sensitive());
  }
  Click(*a_, "CBind");  // the port is free again
  EXPECT_FALSE(a_->button("CBind").get_sensitive());
  EXPECT_EQ(a_->TInput().get_text(), "早すぎ");

  const std::string huge(65534, 'x');  // as much as the box holds, and the name on top
  Type(*a_, huge);
  EXPECT_EQ(Status(*a_).find("メッセージが長すぎて送れません"), 0u) << Status(*a_);
  EXPECT_TRUE(std::string(a_->TInput().get_text()) == huge);
  EXPECT_TRUE(a_->Lines().empty());

  // The tab order passes over 接続 once it is disabled.
  a_->THost().grab_focus();
  std::vector<std::string> order;
  for (int i = 0; i < 7; ++i) {
    a_->FocusNext(false);
    order.push_back(a_->FocusedName());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"OSvr", "CClose", "LB", "TInput", "Command1",
                                             "Command2", "THost"}));
  a_->FocusNext(true);
  EXPECT_EQ(a_->FocusedName(), "Command2");
}

TEST_F(ChatWindows, TabOrderWhileUnconnected) {
  std::vector<std::string> order;
  for (int i = 0; i < 8; ++i) {
    a_->FocusNext(false);
    order.push_back(a_->FocusedName());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"OSvr", "CBind", "CClose", "LB", "TInput", "Command1",
                                             "Command2", "THost"}));
}

// The program opens one chat window beside the main window, and keeps running for it
// after the main window has closed.
TEST(ChatInTheProgram, OpensOnceAndOutlivesTheMainWindow) {
  testing::BoardProcess board;
  const auto endpoints = nobaru::testing::BoardEndpoints(board);
  const std::string dir = MakeFolder("花子");
  const chat::ChatPorts ports = FreePorts();
  {
    app::Application program(endpoints, main_window::FolderChoice{dir, "", "", ""}, ports);
    program.Start();
    ASSERT_NE(program.MainWindow(), nullptr);
    auto click_chat = [&] {
      g_signal_emit_by_name(program.MainWindow()->button("commandChat").gobj(), "clicked");
    };
    ASSERT_TRUE(WaitUntil([&] { return !platform::ProgramGate().Busy(); }, 10s));
    click_chat();
    ASSERT_TRUE(WaitUntil([&] { return program.ChatWindow() != nullptr; }, 10s));
    Gtk::Window* window = program.ChatWindow();
    auto& chat = dynamic_cast<FormChatView&>(*window);
    EXPECT_TRUE(chat.is_visible());
    ASSERT_TRUE(WaitUntil([&] { return chat.form().handle == "花子"; }, 10s));
    click_chat();
    EXPECT_EQ(program.ChatWindow(), window);

    // A partner in the test talks with it.
    Peer partner("127.0.0.1", ports.second);
    ASSERT_TRUE(partner.Bound());
    chat.THost().set_text("127.0.0.1");
    g_signal_emit_by_name(chat.OSvr().gobj(), "activate");
    g_signal_emit_by_name(chat.button("CBind").gobj(), "clicked");
    ASSERT_TRUE(WaitUntil([&] { return partner.Received().size() >= 3; }, 10s));
    EXPECT_EQ(partner.Received()[1].rfind("花子があなたの「のばるチャット」に接続しました", 0), 0u);
    partner.SendTo(ports.first, "（太郎）\u3000こんばんは");
    ASSERT_TRUE(WaitUntil([&] { return chat.Lines().size() == 1; }, 10s));
    EXPECT_EQ(chat.Lines()[0], "（太郎）\u3000こんばんは");

    // The main window goes; the chat stays, and the program with it.
    program.MainWindow()->close();
    ASSERT_TRUE(WaitUntil([&] { return !program.MainWindow()->is_visible(); }, 20s));
    EXPECT_TRUE(chat.is_visible());
    EXPECT_EQ(program.Windows(), std::vector<Gtk::Window*>{window});
    chat.TInput().set_text("まだいるよ");
    g_signal_emit_by_name(chat.TInput().gobj(), "activate");
    ASSERT_TRUE(WaitUntil([&] { return partner.Received().size() >= 4; }, 10s));
    EXPECT_EQ(partner.Received()[3], "（花子）\u3000まだいるよ");

    // Ending the chat closes the last window.
    g_signal_emit_by_name(chat.button("CClose").gobj(), "clicked");
    ASSERT_TRUE(WaitUntil([&] { return program.ChatWindow() == nullptr; }, 10s));
    EXPECT_TRUE(program.Windows().empty());
    EXPECT_EQ(partner.Received().size(), 7u);
  }
  std::filesystem::remove_all(dir);
}

// What this process holds in memory now.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A stranger floods the chat's port while the main window waits on a list the board holds:
// nothing of it waits in memory, and the chat tells of the stranger once the window is free.
TEST(ChatInTheProgram, AStrangersFloodWhileTheMainWindowWaitsTakesNoMemory) {
  testing::BoardProcess board;
  const std::string dir = MakeFolder("花子");
  const chat::ChatPorts ports = FreePorts();
  app::Application program(testing::BoardEndpoints(board),
                           main_window::FolderChoice{dir, "", "", ""}, ports);
  program.Start();
  main_window::FormMainView& window = *program.MainWindow();
  ASSERT_TRUE(WaitUntil([&] { return !platform::ProgramGate().Busy(); }, 10s));
  g_signal_emit_by_name(window.button("commandChat").gobj(), "clicked");
  ASSERT_TRUE(WaitUntil([&] { return program.ChatWindow() != nullptr; }, 10s));
  auto& chat = dynamic_cast<FormChatView&>(*program.ChatWindow());
  ASSERT_TRUE(WaitUntil([&] { return chat.form().handle == "花子"; }, 10s));
  Peer partner("127.0.0.1", ports.second);
  ASSERT_TRUE(partner.Bound());
  chat.THost().set_text("127.0.0.1");
  g_signal_emit_by_name(chat.OSvr().gobj(), "activate");
  g_signal_emit_by_name(chat.button("CBind").gobj(), "clicked");
  ASSERT_TRUE(WaitUntil([&] { return partner.Received().size() >= 3; }, 10s));
  WaitUntil([] { return false; }, 2s);  // the panes' first pages
  const std::size_t idle = ResidentBytes();

  // 50,000 one-byte datagrams from another address, while the list waits on the board.
  board.Control("/control/status?code=hang");
  window.chkSaikin().set_active(false);
  std::atomic<bool> flooded = false;
  const auto flood = [&] {
    GSocket* socket =
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_DATAGRAM, G_SOCKET_PROTOCOL_UDP, nullptr);
    GInetAddress* from = g_inet_address_new_from_string("127.0.0.2");
    GSocketAddress* local = g_inet_socket_address_new(from, 0);
    g_socket_bind(socket, local, FALSE, nullptr);
    GInetAddress* loopback = g_inet_address_new_from_string("127.0.0.1");
    GSocketAddress* to = g_inet_socket_address_new(loopback, static_cast<guint16>(ports.first));
    for (int i = 0; i < 50000; ++i) {
      g_socket_send_to(socket, to, "x", 1, nullptr, nullptr);
      if (i % 10 == 9) std::this_thread::sleep_for(1ms);  // about as fast as it is read
    }
    for (gpointer object : {static_cast<gpointer>(to), static_cast<gpointer>(loopback),
                            static_cast<gpointer>(local), static_cast<gpointer>(from),
                            static_cast<gpointer>(socket)})
      g_object_unref(object);
    flooded = true;
  };
  std::thread flooder;
  std::size_t peak = 0;
  bool held = false, stopped = false;
  auto sampler = Glib::signal_timeout().connect(
      [&] {
        peak = std::max(peak, ResidentBytes());
        // The flood begins once the list waits on the board.
        if (!flooder.joinable() && platform::ProgramGate().Busy()) flooder = std::thread(flood);
        if (flooded && !stopped) {
          held = platform::ProgramGate().Busy();
          stopped = true;
          g_signal_emit_by_name(window.button("commandStop").gobj(), "clicked");
        }
        return true;
      },
      50);
  Glib::signal_idle().connect_once(
      [&] { g_signal_emit_by_name(window.button("cmdList").gobj(), "clicked"); });
  EXPECT_TRUE(WaitUntil([&] { return stopped && !platform::ProgramGate().Busy(); }, 120s));
  if (flooder.joinable()) flooder.join();
  sampler.disconnect();
  board.Control("/control/status?code=ok");
  EXPECT_TRUE(held) << "the main window was still waiting on the list when the flood ended";
  EXPECT_LT(peak, 2 * idle) << "idle " << idle / 1024 / 1024 << " MiB, peak "
                            << peak / 1024 / 1024 << " MiB";

  EXPECT_TRUE(WaitUntil([&] { return chat.SB().get_text().find("127.0.0.2") != std::string::npos; },
                        10s))
      << std::string(chat.SB().get_text());
  EXPECT_TRUE(chat.Lines().empty());
  partner.SendTo(ports.first, "（太郎）\u3000まだいる？");
  EXPECT_TRUE(WaitUntil([&] { return chat.Lines().size() == 1; }, 10s));
  g_signal_emit_by_name(chat.button("CClose").gobj(), "clicked");
  window.close();
  WaitUntil([&] { return program.Windows().empty(); }, 20s);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nobaru::e2e
