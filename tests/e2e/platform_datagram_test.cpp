// GioDatagramSocket on loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "platform/event_gate.h"
#include "platform/gtk/gio_datagram_socket.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::platform::gtk {
namespace {

using namespace std::chrono_literals;

struct Arrival {
  std::string bytes, host;
  int port;
};

TEST(DatagramTest, TwoSocketsExchangeDatagramsAndSeeTheSender) {
  EventGate gate;
  GioDatagramSocket a(gate), b(gate);
  std::vector<Arrival> at_a, at_b;
  a.DataArrival.connect([&](const std::string& bytes, const std::string& host, int port) {
    at_a.push_back({bytes, host, port});
  });
  b.DataArrival.connect([&](const std::string& bytes, const std::string& host, int port) {
    at_b.push_back({bytes, host, port});
  });
  a.Bind(0);
  b.Bind(0);
  ASSERT_NE(a.LocalPort(), 0);
  ASSERT_NE(b.LocalPort(), 0);

  // Raw bytes pass untouched: Shift_JIS, a NUL, a CR LF.
  const std::string message("\x82\xCC\x82\xCE\x82\xE9\0\r\n", 9);
  a.SetRemote("127.0.0.1", b.LocalPort());
  EXPECT_EQ(a.RemoteHost(), "127.0.0.1");
  EXPECT_EQ(a.RemotePort(), b.LocalPort());
  a.SendData(message);
  ASSERT_TRUE(WaitUntil([&] { return !at_b.empty(); }, 5s));
  EXPECT_EQ(at_b[0].bytes, message);
  EXPECT_EQ(at_b[0].host, "127.0.0.1");
  EXPECT_EQ(at_b[0].port, a.LocalPort());

  b.SetRemote("localhost", a.LocalPort());  // by name
  b.SendData("reply");
  ASSERT_TRUE(WaitUntil([&] { return !at_a.empty(); }, 5s));
  EXPECT_EQ(at_a[0].bytes, "reply");
  EXPECT_EQ(at_a[0].port, b.LocalPort());

  a.Close();
  b.SendData("to nobody");  // a closed peer is no failure for the sender
}

TEST(DatagramTest, BindingAPortInUseOrSendingWithoutARemoteFails) {
  EventGate gate;
  GioDatagramSocket first(gate), second(gate);
  first.Bind(0);
  try {
    second.Bind(first.LocalPort());
    FAIL() << "bound a port already in use";
  } catch (const Failure& e) {
    EXPECT_NE(std::string(e.what()).find(std::to_string(first.LocalPort())), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(second.SendData("x"), Failure);
  EXPECT_THROW(second.SetRemote("127.0.0.1", 0), Failure);
  EXPECT_THROW(second.SetRemote("::1", 1002), Failure);  // the chat speaks IPv4
  second.Bind(0);                                        // a failed bind leaves the socket usable
  EXPECT_NE(second.LocalPort(), 0);
}

}  // namespace
}  // namespace nobaru::platform::gtk
