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
  void AcceptOnlyFrom(const std::string& address) override { accepted_ = address; }

  // What may wait at the gate, at most: datagrams read but not yet handled.
  static constexpr std::size_t kMaxWaiting = 256;
  static constexpr std::size_t kMaxWaitingBytes = 1024 * 1024;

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
  // Only this sender's datagrams are kept; empty: anyone's.
  std::string accepted_;
  // Read once, for every datagram: only what arrived is copied out of it.
  std::string buffer_;
  // Datagrams posted to the gate and not yet handled, and their bytes.
  std::size_t waiting_ = 0, waiting_bytes_ = 0;
  // Drops not yet reported, and whether their report waits at the gate.
  std::string stranger_;
  bool stranger_report_waiting_ = false;
  std::size_t lost_ = 0;
  bool lost_report_waiting_ = false;
  platform::Lifeline lifeline_;
};

}  // namespace nobaru::platform::gtk
