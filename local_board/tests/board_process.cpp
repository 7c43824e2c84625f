/*
 * Starts the board binary as a child process for a test and reads back the two origins it prints;
 * the file also carries a Client and the form encoders. The constructor forks and execs with
 * "--port 0" plus the caller's arguments. It then reads a "board " line and a "sites " line from
 * the child's standard output within 20 seconds and keeps what follows each prefix. Stop, which
 * the destructor also runs, ends the child.
 */
#include "local_board/tests/board_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "core/cp932.h"

namespace nobaru::board_test {
namespace {

// Reads one line from fd, giving up after the deadline.
std::string ReadLine(int fd, std::chrono::steady_clock::time_point deadline) {
  std::string line;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("nobaru-board did not print its origins");
    pollfd pfd{fd, POLLIN, 0};
    // poll waits at most the time left. A timeout or EINTR loops back, so the deadline check above
    // throws.
    const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char c;
    // Reading one byte at a time stops exactly at the newline and leaves later output in the pipe.
    // A zero read means the child closed its output, for instance by exiting.
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) throw std::runtime_error("nobaru-board closed its output early");
    if (c == '\n') return line;
    line += c;
  }
}

std::string AfterPrefix(const std::string& line, const std::string& prefix) {
  // rfind at position 0 can only match at the start, so this is a prefix test.
  if (line.rfind(prefix, 0) != 0) throw std::runtime_error("unexpected line: " + line);
  return line.substr(prefix.size());
}

}  // namespace

BoardProcess::BoardProcess(std::vector<std::string> extra_args) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  // Port 0 lets the system choose a free port, which is why the origins are read back from the
  // output.
  std::vector<std::string> args = {NOBARU_BOARD_BINARY, "--port", "0"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // no orphan when the test itself dies
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // execv only returns on failure; the child then exits with 127, which the parent sees as
    // output closed early.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent closes its write end so that the read end sees end of file once the child exits.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    throw std::runtime_error("fork failed");
  }
  try {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    board_ = AfterPrefix(ReadLine(out[0], deadline), "board ");
    sites_ = AfterPrefix(ReadLine(out[0], deadline), "sites ");
  } catch (...) {
    close(out[0]);
    Stop();
    throw;
  }
  close(out[0]);
}

BoardProcess::~BoardProcess() { Stop(); }

int BoardProcess::Stop() {
  // pid_ is -1 after a stop, so a second Stop or the destructor does nothing.
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t done = 0;
  // Waits up to 10 seconds, in 20 ms steps, for the child to exit after SIGTERM. After that it
  // sends SIGKILL and reaps the child.
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }
  pid_ = -1;
  // Gives the exit code when the child exited normally; death by a signal gives -1, as does a
  // forced kill.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Client::Client(guint timeout_seconds)
    : session_(soup_session_new_with_options("timeout", timeout_seconds, nullptr)) {}

Client::~Client() { g_object_unref(session_); }

Reply Client::Get(const std::string& url) { return Send("GET", url); }

Reply Client::Post(const std::string& url, const std::string& form_body) {
  return Send("POST", url, form_body);
}

// This Send takes no request headers and keeps no response headers other than Content-Type.
Reply Client::Send(const char* method, const std::string& url, const std::string& body) {
  Reply reply;
  SoupMessage* msg = soup_message_new(method, url.c_str());
  if (!msg) throw std::runtime_error("bad URL " + url);
  soup_message_add_flags(msg, SOUP_MESSAGE_NO_REDIRECT);
  if (std::string(method) == "POST") {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(msg, "application/x-www-form-urlencoded", bytes);
    g_bytes_unref(bytes);
  }
  GError* error = nullptr;
  GBytes* answer = soup_session_send_and_read(session_, msg, nullptr, &error);
  if (!answer) {
    reply.failed = true;
    g_clear_error(&error);
  } else {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
    reply.bytes.assign(data ? data : "", size);
    g_bytes_unref(answer);
    reply.status = soup_message_get_status(msg);
    const char* type =
        soup_message_headers_get_one(soup_message_get_response_headers(msg), "Content-Type");
    reply.content_type = type ? type : "";
    reply.text = Cp932ToUtf8(reply.bytes);
  }
  g_object_unref(msg);
  return reply;
}

std::string PercentCp932(const std::string& utf8) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Utf8ToCp932(utf8, Unmappable::NumericReference)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FormEncode(const std::map<std::string, std::string>& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out += '&';
    out += key + "=" + PercentCp932(value);
  }
  return out;
}

}  // namespace nobaru::board_test
