#pragma once

#include <giomm/inetsocketaddress.h>
#include <giomm/socket.h>
#include <sigc++/connection.h>

#include <memory>
#include <string>

#include "platform/datagram_socket.h"
#include "platform/event_gate.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::platform::gtk {

// DatagramSocket on a non-blocking IPv4 Gio::Socket watched by the main loop.
class GioDatagramSocket : public DatagramSocket {
 public:
  explicit GioDatagramSocket(EventGate& gate);
  ~GioDatagramSocket() override;
  GioDatagramSocket(const GioDatagramSocket&) = delete;
  GioDatagramSocket& operator=(const GioDatagramSocket&) = delete;

  // On all IPv4 interfaces; port 0 lets the system choose (see LocalPort).
  void Bind(int local_port) override;
  // Resolves a numeric address or a host name (waiting in a nested loop that Close() ends).
  void SetRemote(const std::string& host, int port) override;
  std::string RemoteHost() const override { return remote_host_; }
  int RemotePort() const override { return remote_port_; }
  std::string RemoteAddress() const override;
  void SendData(const std::string& bytes) override;
  // Releases the port and ends a name lookup under way.
  void Close() override;

  // The bound port, 0 when the socket has none yet.
  int LocalPort() const;

 private:
  void Open();
  Glib::RefPtr<Gio::InetAddress> Resolve(const std::string& host);
  bool OnReadable(Glib::IOCondition condition);
  void Post(std::function<void(GioDatagramSocket&)> event);

  EventGate& gate_;
  Glib::RefPtr<Gio::Socket> socket_;
  sigc::connection watch_;
  std::string remote_host_;
  int remote_port_ = 0;
  Glib::RefPtr<Gio::InetSocketAddress> remote_;
  PendingOperations pending_;
  platform::Lifeline lifeline_;
};

}  // namespace nobaru::platform::gtk
