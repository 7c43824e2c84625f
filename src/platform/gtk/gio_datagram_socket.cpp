/*
 * Wraps a non-blocking IPv4 UDP Gio::Socket whose readability the main loop watches. OnReadable
 * reads one datagram per wake-up, drops those from senders other than accepted_ or beyond the
 * waiting bounds, and posts the rest through lifeline_ to the EventGate, where they are emitted as
 * signals. Resolve accepts a numeric address at once and otherwise waits for an asynchronous
 * GResolver lookup in a nested loop that a deadline or Close() can end. SendData needs SetRemote
 * first; Bind always starts on a fresh socket.
 */
#include "platform/gtk/gio_datagram_socket.h"

#include <gio/gio.h>
#include <giomm/inetaddress.h>
#include <giomm/socketsource.h>

#include <memory>
#include <utility>

#include "core/failure.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::platform::gtk {

namespace {

// On expiry the lookup is cancelled and Resolve throws "could not be resolved in time".
constexpr std::chrono::milliseconds kResolveDeadline{10000};
// The largest value the UDP length field can hold, so the buffer takes any datagram whole.
constexpr std::size_t kLargestDatagram = 65535;

// One name lookup; the callback may come after the socket is gone, so it owns its state.
struct Lookup {
  NestedWait wait;
  // The resolver's address list, null when the lookup failed; the destructor frees it.
  GList* found = nullptr;
  std::string error;
  ~Lookup() { g_resolver_free_addresses(found); }
};

// Takes ownership of the heap shared_ptr passed as user data, so the Lookup lives until this runs
// even if Resolve has already returned; the unique_ptr drops that reference on exit.
void OnLookedUp(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Lookup>> holder(static_cast<std::shared_ptr<Lookup>*>(data));
  Lookup& lookup = **holder;
  GError* error = nullptr;
  lookup.found = g_resolver_lookup_by_name_finish(G_RESOLVER(source), result, &error);
  if (error) {
    // The message is copied before the GError is freed.
    lookup.error = error->message;
    g_error_free(error);
  }
  lookup.wait.Finish();
}

// For host "x" and why "is empty" the message reads: remote host "x" is empty.
SocketFailure Unusable(const std::string& host, const std::string& why) {
  return SocketFailure(SocketTrouble::UnusableHost, "remote host \"" + host + "\" " + why);
}

// Only one IPv4 host can be a partner: no other family, no wildcard, group or broadcast.
Glib::RefPtr<Gio::InetAddress> CheckHost(const std::string& host,
                                         const Glib::RefPtr<Gio::InetAddress>& address) {
  // A numeric IPv6 address is refused here as well, not only resolved ones.
  if (address->get_family() != Gio::SocketFamily::IPV4)
    throw Unusable(host, "is not an IPv4 address");
  if (address->get_is_any() || address->get_is_multicast() ||
      address->to_string() == "255.255.255.255")
    throw Unusable(host, "is not the address of one host");
  return address;
}

}  // namespace

Glib::RefPtr<Gio::InetAddress> GioDatagramSocket::Resolve(const std::string& host) {
  if (host.empty()) throw Unusable(host, "is empty");
  // A string that is not a numeric address gives an empty pointer and falls through to the name
  // lookup.
  if (auto numeric = Gio::InetAddress::create(host)) return CheckHost(host, numeric);
  // A name lookup can take seconds; the window must keep living meanwhile, and closing
  // it ends the wait at once.
  auto lookup = std::make_shared<Lookup>();
  GResolver* resolver = g_resolver_get_default();
  // The cancellable is registered in pending_, so Close() can cancel the lookup while it is under
  // way.
  GCancellable* cancellable = pending_.Begin();
  g_resolver_lookup_by_name_async(resolver, host.c_str(), cancellable, OnLookedUp,
                                  new std::shared_ptr<Lookup>(lookup));
  g_object_unref(resolver);
  // Run reports whether the lookup finished before the deadline.
  const bool done = lookup->wait.Run(kResolveDeadline);
  if (!done) g_cancellable_cancel(cancellable);
  // Read before End, while the cancellable is still held; it is true after a timeout and also
  // after Close() cancelled it.
  const bool cancelled = g_cancellable_is_cancelled(cancellable);
  pending_.End(cancellable);
  // Checked before `cancelled`, because a timeout cancels the lookup too.
  if (!done) throw Unusable(host, "could not be resolved in time");
  if (cancelled) throw Unusable(host, "was not resolved: the lookup was cancelled");
  // The first IPv4 address in the resolver's order is used. A name with only IPv6 addresses and no
  // error ends in ": no IPv4 address".
  for (GList* item = lookup->found; item; item = item->next) {
    // Passing true adds a reference, because the list keeps its own until ~Lookup frees it.
    auto address = Glib::wrap(G_INET_ADDRESS(item->data), true);
    if (address->get_family() == Gio::SocketFamily::IPV4) return CheckHost(host, address);
  }
  throw Unusable(
      host, "could not be resolved" +
                (lookup->error.empty() ? std::string(": no IPv4 address") : ": " + lookup->error));
}

GioDatagramSocket::GioDatagramSocket(EventGate& gate) : gate_(gate) {}

// Ends lifeline_ before Close(), which also cancels a lookup still pending.
GioDatagramSocket::~GioDatagramSocket() {
  lifeline_.End();
  Close();
}

// Does nothing when a socket exists. Non-blocking mode means a read with nothing waiting fails
// with WOULD_BLOCK instead of stalling the loop.
void GioDatagramSocket::Open() {
  if (socket_) return;
  try {
    socket_ = Gio::Socket::create(Gio::SocketFamily::IPV4, Gio::Socket::Type::DATAGRAM,
                                  Gio::Socket::Protocol::UDP);
  } catch (const Glib::Error& e) {
    throw Failure(std::string("cannot create a datagram socket: ") + e.what());
  }
  socket_->set_blocking(false);
  watch_ = Gio::signal_socket().connect(sigc::mem_fun(*this, &GioDatagramSocket::OnReadable),
                                        socket_, Glib::IOCondition::IO_IN);
}

void GioDatagramSocket::Bind(int local_port) {
  if (local_port < 0 || local_port > 65535)
    throw SocketFailure(SocketTrouble::Other,
                        "cannot bind port " + std::to_string(local_port) + ": not a port number");
  // A new socket each time, so a port bound earlier is released first.
  Close();
  Open();
  auto address = Gio::InetSocketAddress::create(
      Gio::InetAddress::create_any(Gio::SocketFamily::IPV4), static_cast<guint16>(local_port));
  try {
    socket_->bind(address, false);
  } catch (const Glib::Error& e) {
    // On failure the socket is dropped again, and socket_ stays empty until the next Open.
    Close();
    SocketTrouble trouble = SocketTrouble::Other;
    if (e.matches(G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE))
      trouble = SocketTrouble::PortInUse;
    else if (e.matches(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
      trouble = SocketTrouble::PortNotPermitted;
    throw SocketFailure(trouble,
                        "cannot bind port " + std::to_string(local_port) + ": " + e.what());
  }
}

int GioDatagramSocket::LocalPort() const {
  if (!socket_) return 0;
  try {
    auto address = std::dynamic_pointer_cast<Gio::InetSocketAddress>(socket_->get_local_address());
    return address ? address->get_port() : 0;
  } catch (const Glib::Error&) {
    return 0;  // not bound yet
  }
}

void GioDatagramSocket::SetRemote(const std::string& host, int port) {
  // Port 0 is refused here, though Bind accepts it.
  if (port < 1 || port > 65535)
    throw SocketFailure(SocketTrouble::Other,
                        "remote port " + std::to_string(port) + " is not a port number");
  // Resolve runs before any field is assigned, so a failed lookup leaves the previous remote in
  // place.
  remote_ = Gio::InetSocketAddress::create(Resolve(host), static_cast<guint16>(port));
  remote_host_ = host;
  remote_port_ = port;
}

void GioDatagramSocket::SendData(const std::string& bytes) {
  if (!remote_) throw Failure("cannot send: no remote host set");
  // Without Bind this creates an unbound socket, and the system picks its port on the first send.
  Open();
  try {
    const gssize sent = socket_->send_to(remote_, bytes.data(), bytes.size());
    // A UDP datagram goes out whole or not at all, so a short count is reported as a failure.
    if (sent != static_cast<gssize>(bytes.size()))
      throw Failure("cannot send: only part of the datagram was sent");
  } catch (const Glib::Error& e) {
    throw SocketFailure(e.matches(G_IO_ERROR, G_IO_ERROR_MESSAGE_TOO_LARGE) ? SocketTrouble::TooLong
                                                                            : SocketTrouble::Other,
                        std::string("cannot send: ") + e.what());
  }
}

std::string GioDatagramSocket::RemoteAddress() const {
  return remote_ ? std::string(remote_->get_address()->to_string()) : std::string();
}

void GioDatagramSocket::Close() {
  // Cancelling first ends any Resolve waiting in its nested loop, and disconnecting the watch
  // stops OnReadable on this socket. The remote address is kept.
  pending_.CancelAll();
  watch_.disconnect();
  if (socket_) {
    try {
      socket_->close();
    } catch (const Glib::Error&) {
      // Closing a socket that failed to bind: nothing left to release.
    }
    socket_.reset();
  }
}

// Returning true keeps the watch connected in every case. The buffer is filled only on the first
// read.
bool GioDatagramSocket::OnReadable(Glib::IOCondition) {
  // One datagram per wake-up; the source fires again while more are waiting.
  if (buffer_.size() != kLargestDatagram) buffer_.assign(kLargestDatagram, '\0');
  Glib::RefPtr<Gio::SocketAddress> sender;
  std::size_t size = 0;
  try {
    const gssize got = socket_->receive_from(sender, buffer_.data(), buffer_.size());
    size = got < 0 ? 0 : static_cast<std::size_t>(got);
  } catch (const Glib::Error& e) {
    // A wake-up with nothing to read is ignored.
    if (e.matches(G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) return true;
    std::string description = e.what();
    Post([description](GioDatagramSocket& s) {
      s.Error.emit(description);
    });
    return true;
  }
  std::string host;
  int port = 0;
  if (auto inet = std::dynamic_pointer_cast<Gio::InetSocketAddress>(sender)) {
    host = inet->get_address()->to_string();
    port = inet->get_port();
  }
  // A stranger's datagram costs nothing but this notice, however many come.
  if (!accepted_.empty() && host != accepted_) {
    stranger_ = host;
    if (!std::exchange(stranger_report_waiting_, true))
      Post([](GioDatagramSocket& s) {
        s.stranger_report_waiting_ = false;
        s.StrangerDropped.emit(s.stranger_);
      });
    return true;
  }
  // While the program is busy, what waits for it stays bounded.
  if (waiting_ >= kMaxWaiting || waiting_bytes_ + size > kMaxWaitingBytes) {
    ++lost_;
    if (!std::exchange(lost_report_waiting_, true))
      Post([](GioDatagramSocket& s) {
        s.lost_report_waiting_ = false;
        s.DatagramsLost.emit(std::exchange(s.lost_, 0));
      });
    return true;
  }
  // These counters go back down when the posted event runs.
  ++waiting_;
  waiting_bytes_ += size;
  // Only the `size` bytes received are copied.
  Post([bytes = buffer_.substr(0, size), host, port](GioDatagramSocket& s) {
    --s.waiting_;
    s.waiting_bytes_ -= bytes.size();
    s.DataArrival.emit(bytes, host, port);
  });
  return true;
}

void GioDatagramSocket::Post(std::function<void(GioDatagramSocket&)> event) {
  // Each event runs later through the gate with this object.
  lifeline_.Post(gate_, [this, event = std::move(event)] { event(*this); });
}

}  // namespace nobaru::platform::gtk
