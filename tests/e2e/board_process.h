#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

namespace nobaru::e2e {

// nobaru-board as a child process on free loopback ports, for the length of a test.
// The client under test and the board must not share a main context, hence a process.
class BoardProcess {
 public:
  // Starts the board and waits for it to print its two addresses; throws
  // std::runtime_error when it cannot.
  explicit BoardProcess(std::vector<std::string> extra_args = {});
  ~BoardProcess();
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;

  // "http://127.0.0.1:PORT/", the board origin, and the companion sites origin.
  const std::string& BoardUrl() const { return board_url_; }
  const std::string& SitesUrl() const { return sites_url_; }

  // A plain blocking GET of a path on the sites origin ("/control/requests"); the body.
  // Independent of the client's own HTTP code, so tests can trust it.
  std::string Control(const std::string& path_and_query) const;

  // The board's answer to "/control/requests".
  std::string Requests() const { return Control("/control/requests"); }

 private:
  void Stop();

  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  std::thread drain_;
  std::string board_url_, sites_url_;
};

// A loopback TCP port nothing listens on (bound, then released).
int ClosedLoopbackPort();

}  // namespace nobaru::e2e
