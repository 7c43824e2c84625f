#pragma once

// The nobaru executable as a separate process, started as a user or a launcher starts it.

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "platform/gtk/nested_wait.h"

namespace nobaru::e2e {

// This process's environment with `set` put in and `unset` taken out.
inline std::vector<std::string> Environment(const std::map<std::string, std::string>& set,
                                            const std::vector<std::string>& unset = {}) {
  gchar** env = g_get_environ();
  for (const auto& [name, value] : set)
    env = g_environ_setenv(env, name.c_str(), value.c_str(), TRUE);
  for (const auto& name : unset) env = g_environ_unsetenv(env, name.c_str());
  std::vector<std::string> result;
  for (gchar** e = env; *e; ++e) result.emplace_back(*e);
  g_strfreev(env);
  return result;
}

inline std::vector<gchar*> CStrings(const std::vector<std::string>& strings) {
  std::vector<gchar*> result;
  for (const auto& s : strings) result.push_back(const_cast<gchar*>(s.c_str()));
  result.push_back(nullptr);
  return result;
}

struct Finished {
  int status = -1;  // as waitpid reports it
  std::string out, err;
  int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// Runs to its end; the program is searched in the PATH of `env`.
inline Finished RunToEnd(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env) {
  auto args = CStrings(argv);
  auto envp = CStrings(env);
  gchar *out = nullptr, *err = nullptr;
  Finished f;
  GError* error = nullptr;
  EXPECT_TRUE(g_spawn_sync(nullptr, args.data(), envp.data(), G_SPAWN_SEARCH_PATH_FROM_ENVP,
                           nullptr, nullptr, &out, &err, &f.status, &error))
      << (error ? error->message : "");
  g_clear_error(&error);
  f.out = out ? out : "";
  f.err = err ? err : "";
  g_free(out);
  g_free(err);
  return f;
}

// Runs to its end while this process's main loop goes on, as a user's tool would run beside
// the window: the panes' processes get their answers meanwhile. Output is not kept.
inline int RunBeside(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  auto args = CStrings(argv);
  auto envp = CStrings(env);
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, args.data(), envp.data(),
                     GSpawnFlags(G_SPAWN_SEARCH_PATH_FROM_ENVP | G_SPAWN_DO_NOT_REAP_CHILD |
                                 G_SPAWN_STDOUT_TO_DEV_NULL),
                     nullptr, nullptr, &pid, &error)) {
    ADD_FAILURE() << argv[0] << ": " << (error ? error->message : "");
    g_clear_error(&error);
    return -1;
  }
  std::optional<int> status;
  g_child_watch_add(
      pid, [](GPid, gint st, gpointer data) { *static_cast<std::optional<int>*>(data) = st; },
      &status);
  while (!status) g_main_context_iteration(nullptr, TRUE);
  g_spawn_close_pid(pid);
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// A client running in the background, its stderr kept in a file; killed if still running
// when the test ends.
class RunningClient {
 public:
  RunningClient(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& stderr_file)
      : stderr_file_(stderr_file) {
    auto args = CStrings(argv);
    auto envp = CStrings(env);
    const int fd = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    GError* error = nullptr;
    GPid pid = 0;
    const bool started = g_spawn_async_with_fds(
        nullptr, args.data(), envp.data(),
        GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH_FROM_ENVP), nullptr, nullptr,
        &pid, -1, -1, fd, &error);
    EXPECT_TRUE(started) << (error ? error->message : "");
    g_clear_error(&error);
    if (fd >= 0) close(fd);
    if (started) pid_ = pid;
  }
  ~RunningClient() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  RunningClient(const RunningClient&) = delete;
  RunningClient& operator=(const RunningClient&) = delete;

  pid_t pid() const { return pid_; }
  bool Running() {
    Reap();
    return pid_ > 0 && !status_;
  }
  std::string Stderr() const {
    try {
      return ReadFileBytes(stderr_file_);
    } catch (...) {
      return "";
    }
  }
  // Sends `sig` and waits for the end; the exit code, -1 when it did not exit by itself.
  int Stop(int sig = SIGTERM) {
    using namespace std::chrono_literals;
    if (Running()) kill(pid_, sig);
    if (!platform::gtk::WaitUntil([&] { return !Running(); }, 20s)) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      status_ = status;
      return -1;
    }
    return status_ && WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
  }

 private:
  void Reap() {
    if (pid_ <= 0 || status_) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  }
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string stderr_file_;
};

// Waits as WaitUntil does, for a condition no event of this process tells of (a file another
// process writes): it is looked at every 50 ms.
inline bool WaitPolling(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const guint tick = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const bool holds = platform::gtk::WaitUntil(condition, timeout);
  g_source_remove(tick);
  return holds;
}

// Whether the client's trace file (NOBARU_TRACE) has a line with `event` followed by `detail`.
inline bool Traced(const std::string& trace_file, const std::string& event,
                   const std::string& detail) {
  std::string trace;
  try {
    trace = ReadFileBytes(trace_file);
  } catch (...) {
    return false;
  }
  for (std::size_t p = 0; (p = trace.find(" " + event + " ", p)) != std::string::npos; ++p)
    if (trace.substr(p, trace.find('\n', p) - p).find(detail) != std::string::npos) return true;
  return false;
}

// A fresh temporary folder, ending in "/".
inline std::string TempFolder(const char* pattern) {
  gchar* made = g_dir_make_tmp(pattern, nullptr);
  EXPECT_NE(made, nullptr);
  std::string dir = made ? std::string(made) + "/" : std::string();
  g_free(made);
  return dir;
}

}  // namespace nobaru::e2e
