#pragma once

#include <sigc++/signal.h>

#include <string>

namespace nobaru::platform {

// A UDP socket on the main loop.
class DatagramSocket {
 public:
  virtual ~DatagramSocket() = default;
  // Throws Failure (with a readable description) when the port cannot be bound.
  virtual void Bind(int local_port) = 0;
  virtual void SetRemote(const std::string& host, int port) = 0;
  virtual std::string RemoteHost() const = 0;
  virtual int RemotePort() const = 0;
  // Sends raw bytes to the remote; throws Failure when it cannot.
  virtual void SendData(const std::string& bytes) = 0;
  virtual void Close() = 0;

  // One datagram's raw bytes and the sender's numeric address.
  sigc::signal<void(const std::string& bytes, const std::string& sender_host, int sender_port)>
      DataArrival;
  sigc::signal<void(const std::string& description)> Error;
};

}  // namespace nobaru::platform
