#pragma once

#include <sigc++/connection.h>

#include <string>

namespace nobaru::app {

class Application;

// For the window benchmark, with the trace on: each SIGUSR2 runs one round of what a
// reader does — the list, its first thread (and its comment form below), back to the
// list — through the window's own buttons, marking each step in the trace. Installs
// nothing with the trace off.
class TraceRounds {
 public:
  explicit TraceRounds(Application& app);
  ~TraceRounds();
  TraceRounds(const TraceRounds&) = delete;
  TraceRounds& operator=(const TraceRounds&) = delete;

 private:
  enum class Step { Idle, List, Thread, Back };
  static int OnSignal(void* self);
  void Begin();
  void Completed(const std::string& url);
  void FormCompleted(const std::string& url);
  void ThreadAndFormShown();
  void OpenFirstThread();
  void GoBack();

  Application& app_;
  unsigned source_ = 0;
  Step step_ = Step::Idle;
  std::string thread_url_;
  bool thread_shown_ = false, form_shown_ = false;
  sigc::connection completed_, form_completed_;
};

}  // namespace nobaru::app
