#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace nobaru::testing {

// nobaru-board as a child process on free loopback ports, for the length of a test.
// A process rather than an in-process server, so the client under test and the board
// never share a main context. Stopped and reaped by the destructor.
class BoardProcess {
 public:
  // Starts the board with "--port 0", "--test-hooks" (the /control/ switches) unless
  // test_hooks is false, plus extra_args ("--data", dir), and waits for it to print its
  // two addresses; throws std::runtime_error when it cannot, including when the board
  // refuses to start.
  explicit BoardProcess(std::vector<std::string> extra_args = {}, bool test_hooks = true);
  ~BoardProcess();
  BoardProcess(const BoardProcess&) = delete;
  BoardProcess& operator=(const BoardProcess&) = delete;

  // "http://127.0.0.1:PORT/", the board origin, and the companion sites origin.
  const std::string& BoardUrl() const { return board_url_; }
  const std::string& SitesUrl() const { return sites_url_; }

  // The NOBARU_* variables that point a client process at this board and its sites.
  std::map<std::string, std::string> ClientEnvironment() const;

  // A plain blocking GET of a path on the sites origin ("/control/status?code=ok");
  // the body. Independent of the client's own HTTP code, so tests can trust it.
  // Throws std::runtime_error unless the answer is 200.
  std::string Control(const std::string& path_and_query) const;

  // The board's answer to "/control/requests".
  std::string Requests() const { return Control("/control/requests"); }

  // A plain blocking request to either origin ("http://127.0.0.1:PORT/path?query"), with
  // a form body for a POST; the body of the answer. Throws std::runtime_error unless the
  // answer is 200.
  std::string Send(const std::string& method, const std::string& url,
                   const std::string& form_body = "") const;

  // SIGTERM, then waits (SIGKILL after a while); the board's exit code, or -1 when it
  // did not exit by itself or was already stopped.
  int Stop();

 private:
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  std::thread drain_;
  std::string board_url_, sites_url_;
};

// A loopback TCP port nothing listens on (bound, then released).
int ClosedLoopbackPort();

}  // namespace nobaru::testing
