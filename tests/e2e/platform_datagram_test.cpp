// GioDatagramSocket on loopback.
#include <gio/gio.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/failure.h"
#include "platform/event_gate.h"
#include "platform/gtk/gio_datagram_socket.h"
#include "platform/gtk/nested_wait.h"

// A resolver whose lookups never end unless cancelled: a name server that does not answer.
struct SilentResolver {
  // The parent instance comes first, as GObject subclassing requires.
  GResolver parent;
};
struct SilentResolverClass {
  GResolverClass parent_class;
};
// Defines silent_resolver_get_type and expects the class_init and init functions below.
G_DEFINE_TYPE(SilentResolver, silent_resolver, G_TYPE_RESOLVER)

static void silent_resolver_lookup_async(GResolver* resolver, const gchar*,
                                         GCancellable* cancellable, GAsyncReadyCallback callback,
                                         gpointer data) {
  // Nothing ever completes this task on its own; only cancellation ends it.
  GTask* task = g_task_new(resolver, cancellable, callback, data);
  // The cancel handler is the task's only way out, returning a cancelled error. g_object_unref is
  // the data's destroy notify, so the task's reference is dropped once the handler is
  // disconnected.
  g_cancellable_connect(cancellable, G_CALLBACK(+[](GCancellable*, gpointer task) {
                          g_task_return_new_error(G_TASK(task), G_IO_ERROR, G_IO_ERROR_CANCELLED,
                                                  "cancelled");
                        }),
                        task, g_object_unref);
}
// No pointer is ever returned through the task, so this always yields null and the cancellation
// error.
static GList* silent_resolver_lookup_finish(GResolver*, GAsyncResult* result, GError** error) {
  return static_cast<GList*>(g_task_propagate_pointer(G_TASK(result), error));
}
// Only by-name lookups are replaced; numeric hosts never need the resolver.
static void silent_resolver_class_init(SilentResolverClass* klass) {
  G_RESOLVER_CLASS(klass)->lookup_by_name_async = silent_resolver_lookup_async;
  G_RESOLVER_CLASS(klass)->lookup_by_name_finish = silent_resolver_lookup_finish;
}
static void silent_resolver_init(SilentResolver*) {}

namespace nobaru::platform::gtk {
namespace {

using namespace std::chrono_literals;

struct Arrival {
  std::string bytes, host;
  int port;
};

// Both sockets share one gate. WaitUntil runs the main loop so their reads can deliver.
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
  // Port 0 lets the system pick a free port, read back through LocalPort.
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
  // The sender port seen by b is a's bound port, so b can answer on it.
  EXPECT_EQ(at_b[0].port, a.LocalPort());

  // Goes through name resolution rather than a numeric address.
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
    // The failure message must name the port that was taken.
    second.Bind(first.LocalPort());
    FAIL() << "bound a port already in use";
  } catch (const Failure& e) {
    EXPECT_NE(std::string(e.what()).find(std::to_string(first.LocalPort())), std::string::npos)
        << e.what();
  }
  // second never got a remote, so sending has nowhere to go; port 0 is refused even with a usable
  // host.
  EXPECT_THROW(second.SendData("x"), Failure);
  EXPECT_THROW(second.SetRemote("127.0.0.1", 0), Failure);
  second.Bind(0);  // a failed bind leaves the socket usable
  EXPECT_NE(second.LocalPort(), 0);
}

TEST(DatagramTest, TroublesCarryTheirKindAndTheRemoteItsNumericAddress) {
  EventGate gate;
  GioDatagramSocket first(gate), second(gate);
  first.Bind(0);
  try {
    second.Bind(first.LocalPort());
    FAIL() << "bound a port already in use";
  } catch (const SocketFailure& e) {
    EXPECT_EQ(e.trouble, SocketTrouble::PortInUse) << e.what();
  }
  // Only one IPv4 host can be a partner.
  for (const char* host :
       {"", "::1", "0.0.0.0", "224.0.0.1", "255.255.255.255", "no-such.invalid"}) {
    try {
      second.SetRemote(host, 1002);
      ADD_FAILURE() << "accepted " << host;
    } catch (const SocketFailure& e) {
      EXPECT_EQ(e.trouble, SocketTrouble::UnusableHost) << host << ": " << e.what();
    }
  }
  // The failed attempts leave no remote behind.
  EXPECT_EQ(second.RemoteAddress(), "");
  second.SetRemote("localhost", 1002);
  EXPECT_EQ(second.RemoteHost(), "localhost");
  // RemoteHost keeps the name as given; RemoteAddress holds what it resolved to.
  EXPECT_EQ(second.RemoteAddress(), "127.0.0.1");
}

// A raw socket bound to a loopback address, to send from it.
class Sender {
 public:
  // Binds to the given loopback address on a system-chosen port. bound_ stays false if that
  // address cannot be bound, which the test asserts on.
  explicit Sender(const char* host) {
    socket_ =
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_DATAGRAM, G_SOCKET_PROTOCOL_UDP, nullptr);
    GInetAddress* address = g_inet_address_new_from_string(host);
    GSocketAddress* local = g_inet_socket_address_new(address, 0);
    bound_ = g_socket_bind(socket_, local, FALSE, nullptr);
    g_object_unref(local);
    g_object_unref(address);
  }
  ~Sender() { g_object_unref(socket_); }
  bool Bound() const { return bound_; }
  void SendTo(int port, const std::string& bytes) {
    GInetAddress* loopback = g_inet_address_new_from_string("127.0.0.1");
    GSocketAddress* to = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
    g_socket_send_to(socket_, to, bytes.data(), bytes.size(), nullptr, nullptr);
    g_object_unref(to);
    g_object_unref(loopback);
  }

 private:
  GSocket* socket_;
  bool bound_ = false;
};

// While a handler runs (a nested wait), datagrams wait at the gate: a stranger's are
// dropped as they are read, and the partner's wait only up to a bound; both are told once.
TEST(DatagramTest, WhatWaitsForABusyProgramIsBoundedAndStrangersAreDroppedAtOnce) {
  EventGate gate;
  GioDatagramSocket socket(gate);
  socket.Bind(0);
  // Datagrams from any other host are dropped and reported through StrangerDropped.
  socket.AcceptOnlyFrom("127.0.0.1");
  std::size_t arrived = 0, arrived_bytes = 0, lost = 0;
  std::vector<std::string> strangers;
  socket.DataArrival.connect([&](const std::string& bytes, const std::string&, int) {
    ++arrived;
    arrived_bytes += bytes.size();
  });
  socket.StrangerDropped.connect([&](const std::string& host) { strangers.push_back(host); });
  socket.DatagramsLost.connect([&](std::size_t count) { lost += count; });
  Sender partner("127.0.0.1"), stranger("127.0.0.2");
  ASSERT_TRUE(partner.Bound());
  ASSERT_TRUE(stranger.Bound());

  const std::string big(8192, 'p');
  std::size_t waiting_most = 0;
  // The handler keeps the gate busy for about 40 × 10 ms. In that time 2000 stranger datagrams and
  // 400 partner datagrams of 8 KiB each arrive, so the partner's far exceed the waiting bound.
  gate.Post([&] {
    for (int round = 0; round < 40; ++round) {
      for (int i = 0; i < 50; ++i) stranger.SendTo(socket.LocalPort(), "s");
      for (int i = 0; i < 10; ++i) partner.SendTo(socket.LocalPort(), big);
      WaitUntil([] { return false; }, 10ms);  // the socket reads meanwhile
      // Samples the queue each round and keeps the largest length seen.
      waiting_most = std::max(waiting_most, gate.Pending());
    }
  });
  // At most the bound of datagrams and one report of each kind waited.
  EXPECT_LE(waiting_most, GioDatagramSocket::kMaxWaitingBytes / big.size() + 2);
  EXPECT_GT(arrived, 0u);
  EXPECT_LE(arrived_bytes, GioDatagramSocket::kMaxWaitingBytes);
  EXPECT_GT(lost, 0u);
  // A single report for the whole busy spell, not one per stranger datagram.
  EXPECT_EQ(strangers, std::vector<std::string>{"127.0.0.2"});

  // Not busy: every datagram of the partner arrives again, a stranger's never.
  arrived = 0;
  for (int i = 0; i < 20; ++i) partner.SendTo(socket.LocalPort(), "p");
  stranger.SendTo(socket.LocalPort(), "s");
  EXPECT_TRUE(WaitUntil([&] { return arrived == 20; }, 5s)) << arrived;
  // A second stranger report shows the once-only report holds per busy spell, not for the socket's
  // life.
  EXPECT_TRUE(WaitUntil([&] { return strangers.size() == 2; }, 5s));
}

// Closing the window ends a name lookup that waits on a silent name server.
TEST(DatagramTest, CloseEndsANameLookupUnderWay) {
  // Replaces the process's default resolver so the socket's name lookup goes to SilentResolver.
  GResolver* silent = G_RESOLVER(g_object_new(silent_resolver_get_type(), nullptr));
  GResolver* usual = g_resolver_get_default();
  g_resolver_set_default(silent);
  EventGate gate;
  GioDatagramSocket socket(gate);
  // The timeout fires inside the wait that SetRemote runs, and Close cancels the lookup from
  // there.
  Glib::signal_timeout().connect_once([&] { socket.Close(); }, 100);
  try {
    socket.SetRemote("partner.example", 1002);
    ADD_FAILURE() << "a silent lookup resolved";
  } catch (const SocketFailure& e) {
    EXPECT_EQ(e.trouble, SocketTrouble::UnusableHost);
    EXPECT_NE(std::string(e.what()).find("cancelled"), std::string::npos) << e.what();
  }
  // Restores the default before dropping references. g_resolver_get_default returned a new
  // reference, hence the unref.
  g_resolver_set_default(usual);
  g_object_unref(usual);
  g_object_unref(silent);
}

}  // namespace
}  // namespace nobaru::platform::gtk
