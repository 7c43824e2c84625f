// Loads that take a while show that they are under way, and a stop says that it stopped:
// a board that does not answer never leaves the window looking idle.

#include "main_window/form_main.h"

namespace nobaru::main_window {

namespace {

// A sliver of the bar, so that a wait shows before the first byte arrives.
constexpr int kWaitingBar = 5;

}  // namespace

void FormMain::WB1_LoadWaiting(const std::string& url) {
  if (!c_.WB1.IsLoading()) return;  // arrived meanwhile
  ShowWaiting("読み込み中です… " + url);
  if (c_.ProgressBar1.Value() < kWaitingBar) c_.ProgressBar1.SetValue(kWaitingBar);
}

void FormMain::WB2_LoadWaiting(const std::string& url) {
  if (!c_.WB2.IsLoading()) return;
  ShowWaiting("下の欄に読み込み中です… " + url);
}

void FormMain::ShowWaiting(const std::string& text) {
  // What the line said before is said again once nothing is loading (a list refused while
  // the lower pane was slow to show its page must not go unsaid).
  if (waiting_text_.empty() || c_.textURL.Text() != waiting_text_)
    before_waiting_ = c_.textURL.Text();
  waiting_text_ = text;
  c_.textURL.SetText(waiting_text_);
}

void FormMain::PaneArrived() {
  if (waiting_text_.empty()) return;
  if (c_.textURL.Text() == waiting_text_ && !c_.WB1.IsLoading() && !c_.WB2.IsLoading())
    c_.textURL.SetText(before_waiting_);
  if (c_.textURL.Text() != waiting_text_) waiting_text_.clear();
}

void FormMain::WB1_Answering(bool answering) {
  PaneAnswering(answering, "上の欄のページが応答しません。戻る・リスト・読込中止で止めて開き直せます");
}

void FormMain::WB2_Answering(bool answering) {
  PaneAnswering(answering, "下の欄のページが応答しません。戻る・読込中止で止めて開き直せます");
}

void FormMain::PaneAnswering(bool answering, const std::string& text) {
  if (!answering) {
    unanswering_text_ = text;
    c_.textURL.SetText(text);
    return;
  }
  // Nothing untrue stays on the line.
  if (c_.textURL.Text() == text) c_.textURL.SetText("");
  if (unanswering_text_ == text) unanswering_text_.clear();
}

void FormMain::WB1_PageAbandoned(const std::string& url, const std::string& why) {
  waiting_text_.clear();
  const bool list = url.starts_with("file:") && url.ends_with("/wb1.htm");
  // The pane's own page comes in its place: no list is on screen to click in.
  if (list) list_due_ = false;
  c_.textURL.SetText((list ? "リストを表示できませんでした（" : "ページを表示できませんでした（") +
                     why + "）");
}

void FormMain::WB2_PageAbandoned(const std::string&, const std::string& why) {
  waiting_text_.clear();
  c_.textURL.SetText("下の欄のページを表示できませんでした（" + why + "）");
}

void FormMain::SayStopped() {
  waiting_text_.clear();
  c_.textURL.SetText("読み込みを中止しました");
}

}  // namespace nobaru::main_window
