#pragma once

// A thread of its own with a connection of its own to the store: jobs run there one at a
// time, in the order given, so the window's thread never waits on SQLite for them. For
// tests the jobs can run at once on the caller's thread instead.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nobaru::store {

class Database;

class Worker {
 public:
  enum class Mode { Thread, Inline };
  // `db` is null when the store could not be opened there; `why` says why.
  using Job = std::function<void(Database* db, const std::string& why)>;

  // `pragmas` run first on the connection.
  Worker(std::string path, Mode mode, std::string pragmas = "");
  // Runs what is still queued, then ends.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Post(Job job);
  // Jobs queued and not yet done (the one running included).
  std::size_t Pending() const;

 private:
  void Run();
  void Open();

  std::string path_;
  std::string pragmas_;
  std::unique_ptr<Database> db_;
  std::string why_;
  bool opened_ = false;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::size_t running_ = 0;
  bool ending_ = false;
  std::thread thread_;  // last: started once the rest is there
};

}  // namespace nobaru::store
