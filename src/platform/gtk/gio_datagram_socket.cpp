#include "platform/gtk/gio_datagram_socket.h"

#include <giomm/inetaddress.h>
#include <giomm/resolver.h>
#include <giomm/socketsource.h>

#include <vector>

#include "core/failure.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::platform::gtk {

namespace {

constexpr std::chrono::milliseconds kResolveDeadline{10000};
constexpr std::size_t kLargestDatagram = 65535;

Glib::RefPtr<Gio::InetAddress> Resolve(const std::string& host) {
  if (auto numeric = Gio::InetAddress::create(host)) {
    if (numeric->get_family() != Gio::SocketFamily::IPV4)
      throw Failure("remote host " + host + " is not an IPv4 address");
    return numeric;
  }
  // A name lookup can take seconds; the window must keep living meanwhile.
  auto resolver = Gio::Resolver::get_default();
  auto cancellable = Gio::Cancellable::create();
  auto wait = std::make_shared<NestedWait>();
  auto found = std::make_shared<std::vector<Glib::RefPtr<Gio::InetAddress>>>();
  auto error = std::make_shared<std::string>();
  resolver->lookup_by_name_async(
      host,
      [resolver, wait, found, error](Glib::RefPtr<Gio::AsyncResult>& result) {
        try {
          *found = resolver->lookup_by_name_finish(result);
        } catch (const Glib::Error& e) {
          *error = e.what();
        }
        wait->Finish();
      },
      cancellable);
  if (!wait->Run(kResolveDeadline)) {
    cancellable->cancel();
    throw Failure("remote host " + host + " could not be resolved in time");
  }
  for (const auto& address : *found)
    if (address->get_family() == Gio::SocketFamily::IPV4) return address;
  throw Failure("remote host " + host + " could not be resolved" +
                (error->empty() ? std::string(": no IPv4 address") : ": " + *error));
}

}  // namespace

GioDatagramSocket::GioDatagramSocket(EventGate& gate) : gate_(gate) {}

GioDatagramSocket::~GioDatagramSocket() {
  *alive_ = false;
  Close();
}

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
    throw Failure("cannot bind port " + std::to_string(local_port) + ": not a port number");
  Close();
  Open();
  auto address = Gio::InetSocketAddress::create(
      Gio::InetAddress::create_any(Gio::SocketFamily::IPV4), static_cast<guint16>(local_port));
  try {
    socket_->bind(address, false);
  } catch (const Glib::Error& e) {
    Close();
    throw Failure("cannot bind port " + std::to_string(local_port) + ": " + e.what());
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
  if (port < 1 || port > 65535)
    throw Failure("remote port " + std::to_string(port) + " is not a port number");
  remote_ = Gio::InetSocketAddress::create(Resolve(host), static_cast<guint16>(port));
  remote_host_ = host;
  remote_port_ = port;
}

void GioDatagramSocket::SendData(const std::string& bytes) {
  if (!remote_) throw Failure("cannot send: no remote host set");
  Open();
  try {
    const gssize sent = socket_->send_to(remote_, bytes.data(), bytes.size());
    if (sent != static_cast<gssize>(bytes.size()))
      throw Failure("cannot send: only part of the datagram was sent");
  } catch (const Glib::Error& e) {
    throw Failure(std::string("cannot send: ") + e.what());
  }
}

void GioDatagramSocket::Close() {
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

bool GioDatagramSocket::OnReadable(Glib::IOCondition) {
  // One datagram per wake-up; the source fires again while more are waiting.
  std::string buffer(kLargestDatagram, '\0');
  Glib::RefPtr<Gio::SocketAddress> sender;
  try {
    const gssize size = socket_->receive_from(sender, buffer.data(), buffer.size());
    buffer.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
  } catch (const Glib::Error& e) {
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
  Post([bytes = std::move(buffer), host, port](GioDatagramSocket& s) {
    s.DataArrival.emit(bytes, host, port);
  });
  return true;
}

void GioDatagramSocket::Post(std::function<void(GioDatagramSocket&)> event) {
  std::weak_ptr<bool> alive = alive_;
  gate_.Post([this, alive, event = std::move(event)] {
    if (auto still = alive.lock(); still && *still) event(*this);
  });
}

}  // namespace nobaru::platform::gtk
