/*
 * Starts the board binary as a forked child on port 0 and reads the two address lines it prints to
 * learn its board and sites origins. After that, a drain thread copies the rest of its output to
 * stderr. Stop sends SIGTERM, reaps the child within a deadline (SIGKILL after it), then joins the
 * drain thread and closes the pipe, in that order, because the drain only sees end of output once
 * the child is gone. Send and Control speak raw HTTP/1.0 over a loopback socket and accept nothing
 * but a 200 answer.
 */
#include "tests/support/board_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace nobaru::testing {
namespace {

// One start deadline covers both address lines together; the stop deadline bounds the wait after
// SIGTERM.
constexpr auto kStartDeadline = std::chrono::seconds(20);
constexpr auto kStopDeadline = std::chrono::seconds(10);

// Reads one line from fd; false at end of output or at the deadline.
bool ReadLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline) {
  line.clear();
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    // A timed-out or interrupted poll loops back, and the time left is computed again, so the
    // deadline check above is what ends the wait.
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    // One byte at a time, so nothing past the newline is consumed: the drain thread later reads
    // the same descriptor and must get the rest.
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    // CR is dropped, so a line ending in "\r\n" still yields a clean address.
    if (c != '\r') line += c;
  }
}

// "board http://127.0.0.1:PORT/" -> the address after the word.
std::string AddressAfter(const std::string& line, const std::string& word) {
  if (line.rfind(word + " ", 0) != 0)
    throw std::runtime_error("nobaru-board printed \"" + line + "\", expected \"" + word +
                             " http://...\"");
  return line.substr(word.size() + 1);
}

int PortOf(const std::string& url) {
  const auto colon = url.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

}  // namespace

BoardProcess::BoardProcess(std::vector<std::string> extra_args, bool test_hooks) {
  const std::string binary = NOBARU_BOARD_BINARY;
  int fds[2];
  // Close-on-exec, so no other child started meanwhile holds the pipe open.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Port 0 lets the board pick free ports, which it then reports on stdout.
  std::vector<std::string> args = {binary, "--port", "0"};
  if (test_hooks) args.push_back("--test-hooks");
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  // Taken before the fork, so the child can compare its parent against it.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // The board must not outlive a test run that died, even before prctl took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // Only stdout goes to the pipe; stderr stays shared with the test.
    dup2(fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // A failed exec exits 127; the parent then reads end of output, ReadLine fails, and the
    // constructor throws.
    _exit(127);
  }
  // The parent drops its write end so that end of output arrives once the child exits.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    throw std::runtime_error("fork failed");
  }
  stdout_fd_ = fds[0];
  try {
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
    std::string board_line, sites_line;
    if (!ReadLine(stdout_fd_, board_line, deadline) ||
        !ReadLine(stdout_fd_, sites_line, deadline)) {
      throw std::runtime_error("nobaru-board (" + binary + ") did not print its addresses");
    }
    board_url_ = AddressAfter(board_line, "board");
    sites_url_ = AddressAfter(sites_line, "sites");
  } catch (...) {
    // A throwing constructor runs no destructor, so the child is killed and reaped here before
    // rethrowing.
    Stop();
    throw;
  }
  // Keep reading what it prints, so that it never blocks on a full pipe.
  drain_ = std::thread([fd = stdout_fd_] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) std::cerr.write(buffer, n);
    }
  });
}

// Stop can be called again: after the first call pid_ and stdout_fd_ are -1, so only the join
// check remains.
BoardProcess::~BoardProcess() { Stop(); }

int BoardProcess::Stop() {
  int code = -1;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kStopDeadline;
    pid_t done = 0;
    // Polls every 20 ms for up to ten seconds.
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Still running at the deadline: SIGKILL and a blocking wait, and code stays -1.
    if (done == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    } else if (done == pid_ && WIFEXITED(status)) {
      code = WEXITSTATUS(status);
    }
    pid_ = -1;
  }
  if (drain_.joinable()) drain_.join();  // ends at end of output, once the board is gone
  // Closed only after the join, so the thread never reads a closed descriptor.
  if (stdout_fd_ >= 0) close(stdout_fd_);
  stdout_fd_ = -1;
  return code;
}

std::map<std::string, std::string> BoardProcess::ClientEnvironment() const {
  return {{"NOBARU_BOARD_BASE_URL", board_url_},
          {"NOBARU_HOME_SITE_BASE_URL", sites_url_ + "home/"},
          {"NOBARU_HELP_SITE_BASE_URL", sites_url_ + "help/"},
          {"NOBARU_SEARCH_HELP_BASE_URL", sites_url_ + "searchhelp/"},
          {"NOBARU_RADIO_SITE_URL", sites_url_ + "radio/"},
          {"NOBARU_SHOW_SITE_URL", sites_url_ + "show/"},
          {"NOBARU_LIVE_CAM_DIRECTORY_URL",
           sites_url_ + "system/mrcamlink/index.cgi?action=listview&cate=8_2"}};
}

std::string BoardProcess::Control(const std::string& path_and_query) const {
  // sites_url_ ends in "/", so a leading slash is dropped: "/control/status?code=ok" becomes
  // sites_url_ + "control/status?code=ok".
  return Send("GET", sites_url_ + path_and_query.substr(path_and_query.starts_with("/") ? 1 : 0));
}

std::string BoardProcess::Send(const std::string& method, const std::string& url,
                               const std::string& form_body) const {
  // "http://127.0.0.1:PORT/rest": the port, and the path with its query.
  const std::size_t path_at = url.find('/', url.find("//") + 2);
  const std::string origin = url.substr(0, path_at);
  const std::string path_and_query = path_at == std::string::npos ? "/" : url.substr(path_at);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // With a ten-second receive timeout, a silent board ends the read loop instead of hanging the
  // test.
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(PortOf(origin)));
  // Always loopback: only the port is taken from the URL.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("cannot connect to " + origin);
  }
  // HTTP/1.0 with Connection: close makes the board close after answering, so reading until recv
  // returns 0 collects the whole answer.
  std::string request =
      method + " " + path_and_query + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (method == "POST")
    request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(form_body.size()) + "\r\n";
  request += "\r\n" + form_body;
  // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE. A partial send counts as
  // failure.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    close(fd);
    throw std::runtime_error("cannot send to the board");
  }
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
  close(fd);
  // The status line runs up to the first CR; it must start with "HTTP/1." and contain " 200".
  const std::string status_line = answer.substr(0, answer.find('\r'));
  if (status_line.rfind("HTTP/1.", 0) != 0 || status_line.find(" 200") == std::string::npos)
    throw std::runtime_error("board request " + method + " " + path_and_query +
                             " failed: " + status_line);
  const auto body = answer.find("\r\n\r\n");
  // The body is everything after the first blank line, or empty when there is none.
  return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

int ClosedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // Binding to port 0 lets the kernel choose; getsockname reads back the chosen port, and closing
  // releases it.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    throw std::runtime_error("cannot bind a loopback port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace nobaru::testing
