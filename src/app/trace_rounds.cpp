/*
 * Drives one reading round through the main window when SIGUSR2 arrives with the trace on. Begin
 * clicks the list button, and Completed and FormCompleted advance step_ as page loads arrive from
 * the two panes. OpenFirstThread picks the first thread link from the local list file, and GoBack
 * clicks back. The timeouts between steps give each page kLookMs on screen.
 */
#include "app/trace_rounds.h"

#include <glib-unix.h>

#include <csignal>
#include <regex>

#include "app/application.h"
#include "core/text_file.h"
#include "core/trace.h"

namespace nobaru::app {

namespace {
// Time for a reader to look at the page before the next click.
constexpr unsigned kLookMs = 300;

bool IsList(const std::string& url) { return url.ends_with("/wb1.htm"); }
bool IsCommentForm(const std::string& url) { return url.ends_with("/comment.htm"); }
}  // namespace

TraceRounds::TraceRounds(Application& app) : app_(app) {
  // With the trace off source_ stays 0 and no signal connections are made, so the destructor
  // removes nothing.
  if (trace::On()) source_ = g_unix_signal_add(SIGUSR2, &TraceRounds::OnSignal, this);
}

// The source and both connections call back into this object, so they are cut before it goes.
TraceRounds::~TraceRounds() {
  if (source_) g_source_remove(source_);
  completed_.disconnect();
  form_completed_.disconnect();
}

int TraceRounds::OnSignal(void* self) {
  static_cast<TraceRounds*>(self)->Begin();
  return G_SOURCE_CONTINUE;
}

void TraceRounds::Begin() {
  main_window::FormMainView* view = app_.MainWindow();
  // A signal that arrives during a round, or before the main window exists, is ignored.
  if (!view || step_ != Step::Idle) return;
  // The connections are made on the first round and kept for every later one.
  if (!completed_.connected())
    completed_ = view->wb1().NavigateComplete2.connect(
        [this](const std::string& url) { Completed(url); });
  if (!form_completed_.connected())
    form_completed_ = view->wb2().NavigateComplete2.connect(
        [this](const std::string& url) { FormCompleted(url); });
  step_ = Step::List;
  trace::Mark("list-click");
  g_signal_emit_by_name(view->button("cmdList").gobj(), "clicked");
}

void TraceRounds::Completed(const std::string& url) {
  switch (step_) {
    case Step::Idle:
      return;
    case Step::List:
      if (!IsList(url)) return;
      step_ = Step::Thread;
      // step_ moves to Thread before the delay, so a second list load during the delay is ignored.
      Glib::signal_timeout().connect_once([this] { OpenFirstThread(); }, kLookMs);
      return;
    case Step::Thread:
      if (url != thread_url_) return;
      trace::Mark("thread-shown");
      trace::Phase("form");
      thread_shown_ = true;
      ThreadAndFormShown();
      return;
    case Step::Back:
      if (!IsList(url)) return;
      step_ = Step::Idle;
      trace::Mark("round-done");
      trace::Phase("idle");
      return;
  }
}

void TraceRounds::FormCompleted(const std::string& url) {
  // Form loads count only while waiting for the thread, and only the first one per round.
  if (step_ != Step::Thread || form_shown_ || !IsCommentForm(url)) return;
  trace::Mark("form-shown");
  form_shown_ = true;
  ThreadAndFormShown();
}

void TraceRounds::ThreadAndFormShown() {
  // 戻る once the reader has both the thread and its comment form.
  if (!thread_shown_ || !form_shown_) return;
  // Moving to Back first makes later thread or form loads in this round ignored.
  step_ = Step::Back;
  trace::Phase("look");
  Glib::signal_timeout().connect_once([this] { GoBack(); }, kLookMs);
}

void TraceRounds::OpenFirstThread() {
  main_window::FormMainView* view = app_.MainWindow();
  if (!view) return;
  std::string page;
  try {
    // A file that cannot be read leaves page empty, which ends in round-failed below.
    for (const std::string& line : ReadTextLines(view->form().Path_Name + "wb1.htm"))
      page += line + "\n";
  } catch (const std::exception&) {
  }
  // The first absolute link ending in an underscore, digits and ".html" is taken as the first
  // thread.
  static const std::regex kThreadLink(R"re(href="(http[^"]*_[0-9]+\.html)")re");
  std::smatch match;
  if (!std::regex_search(page, match, kThreadLink)) {
    trace::Mark("round-failed", "no thread in the list");
    step_ = Step::Idle;
    return;
  }
  thread_url_ = match[1];
  // Both flags are cleared before navigating, so the thread and its form can arrive in either
  // order.
  thread_shown_ = form_shown_ = false;
  trace::Phase("thread");
  trace::Mark("thread-click", thread_url_);
  view->wb1().Navigate(thread_url_);
}

void TraceRounds::GoBack() {
  main_window::FormMainView* view = app_.MainWindow();
  if (!view) return;
  trace::Phase("back");
  trace::Mark("back-click");
  g_signal_emit_by_name(view->button("commandBack").gobj(), "clicked");
}

}  // namespace nobaru::app
