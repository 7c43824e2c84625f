#pragma once

#include <sigc++/signal.h>

#include <cstddef>
#include <string>

#include "core/failure.h"

namespace nobaru::platform {

// Why a socket operation failed, so that a window can tell its user in its own words.
enum class SocketTrouble {
  Other,
  PortInUse,         // another program holds the port
  PortNotPermitted,  // a port below 1024 without the right to bind it
  UnusableHost,      // not an IPv4 host address, or a name that does not resolve to one
  TooLong,           // more than one datagram can carry
};

class SocketFailure : public Failure {
 public:
  SocketFailure(SocketTrouble trouble, const std::string& what) : Failure(what), trouble(trouble) {}
  SocketTrouble trouble;
};

// A UDP socket on the main loop.
class DatagramSocket {
 public:
  virtual ~DatagramSocket() = default;
  // Throws SocketFailure (with a readable description) when the port cannot be bound.
  virtual void Bind(int local_port) = 0;
  // Throws SocketFailure when the host is no usable IPv4 host; the old remote then stays.
  virtual void SetRemote(const std::string& host, int port) = 0;
  virtual std::string RemoteHost() const = 0;
  virtual int RemotePort() const = 0;
  // The remote host's numeric address, as DataArrival reports a sender; empty when none is set.
  virtual std::string RemoteAddress() const = 0;
  // Sends raw bytes to the remote; throws (Socket)Failure when it cannot.
  virtual void SendData(const std::string& bytes) = 0;
  virtual void Close() = 0;
  // From now on only datagrams from `address` (numeric, as DataArrival reports a sender)
  // arrive; any other is dropped as it is read, before anything is kept of it.
  virtual void AcceptOnlyFrom(const std::string& address) = 0;

  // One datagram's raw bytes and the sender's numeric address.
  sigc::signal<void(const std::string& bytes, const std::string& sender_host, int sender_port)>
      DataArrival;
  sigc::signal<void(const std::string& description)> Error;
  // Datagrams from others than the accepted sender were dropped; the last one's sender. One
  // such report waits at a time, however many were dropped.
  sigc::signal<void(const std::string& sender_host)> StrangerDropped;
  // Datagrams were dropped because too many already waited to be handled (the program was
  // busy); how many since the last report. One such report waits at a time.
  sigc::signal<void(std::size_t count)> DatagramsLost;
};

}  // namespace nobaru::platform
