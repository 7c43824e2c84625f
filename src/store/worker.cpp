#include "store/worker.h"

#include "store/sqlite.h"

namespace nobaru::store {

Worker::Worker(std::string path, Mode mode, std::string pragmas)
    : path_(std::move(path)), pragmas_(std::move(pragmas)) {
  if (mode == Mode::Thread) thread_ = std::thread([this] { Run(); });
}

Worker::~Worker() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
}

void Worker::Open() {
  if (opened_) return;
  opened_ = true;
  try {
    db_ = std::make_unique<Database>(path_, false);
    db_->Exec("PRAGMA synchronous=NORMAL");
    if (!pragmas_.empty()) db_->Exec(pragmas_);
  } catch (const SqliteFailure& e) {
    db_.reset();
    why_ = e.what();
  }
}

void Worker::Post(Job job) {
  if (!thread_.joinable()) {
    Open();
    job(db_.get(), why_);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

std::size_t Worker::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + running_;
}

void Worker::Run() {
  Open();
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      if (queue_.empty()) break;  // ending, and nothing left to do
      job = std::move(queue_.front());
      queue_.pop_front();
      running_ = 1;
    }
    try {
      job(db_.get(), why_);
    } catch (...) {
      // A job says its own failures; one that slips out must not end the others.
    }
    std::lock_guard lock(mutex_);
    running_ = 0;
  }
  db_.reset();  // closed on the thread that used it
}

}  // namespace nobaru::store
