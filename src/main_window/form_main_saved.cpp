// The saved pages in the main window: each thread page shown is kept with its comments (off
// the window's thread), a page the board does not serve is shown from its copy, a list the
// board does not serve offers the threads kept, and the log search opens a comment found.

#include <filesystem>
#include <utility>

#include "board/thread_address.h"
#include "core/failure.h"
#include "main_window/form_main.h"
#include "main_window/saved_pages.h"

namespace nobaru::main_window {

namespace {

// Threads offered beside the watched ones when the list cannot be had.
constexpr int kRecentOffered = 30;

// The board serves its pages in it, and the comment form reads them so.
constexpr const char* kBoardCharset = "Shift_JIS";

}  // namespace

void FormMain::OpenPageArchive() {
  if (threads_) threads_->FoldJournalWith(nullptr);
  archive_.reset();
  if (!Threads()) return;
  const bool threaded = static_cast<bool>(s_.to_window);
  store::Deliver deliver =
      threaded ? s_.to_window : store::Deliver([](std::function<void()> answer) { answer(); });
  archive_ = std::make_unique<store::PageArchive>(
      Path_Name + store::kStoreFileName, std::move(deliver),
      threaded ? store::Worker::Mode::Thread : store::Worker::Mode::Inline);
  // The window's own small changes never pay for folding the saves' journal.
  threads_->FoldJournalWith([archive = archive_.get()] { archive->FoldJournal(); });
  // Said once; reading goes on without the copy.
  archive_->OnProblem([this](const std::string& problem) { c_.textURL.SetText(problem); });
}

bool FormMain::SavedCopyArrival(const std::string& url) {
  if (saved_due_ && url == saved_due_->url && !c_.WB1.ShowsFailure()) {
    saved_shown_ = std::exchange(saved_due_, std::nullopt);
    SavedCopyShown(url);
    return true;
  }
  saved_due_.reset();
  if (std::exchange(saved_shown_, std::nullopt) && c_.SavedBar) c_.SavedBar->SetCaption("");
  // A server's error page (5xx). A page the board did not answer at all was replaced as
  // its load failed (WB1_LoadFailed).
  return c_.WB1.ShowsFailure() && ShowSavedCopyOf(url);
}

bool FormMain::WB1_LoadFailed(const std::string& url) {
  // The copy in place of the error page: one load, not two, before the reader has it.
  return ShowSavedCopyOf(url);
}

bool FormMain::ShowSavedCopyOf(const std::string& url) {
  if (!archive_) return false;
  const auto key = board::ThreadKey::FromAddress(url, endpoints_.BoardBaseUrl);
  if (!key) return false;
  const std::optional<store::SavedPage> copy = archive_->Find(*key);
  if (!copy) return false;
  try {
    // At the address asked for: the bar's button asks it again, and the reader layer
    // answers for it.
    c_.WB1.ShowSaved(url, copy->bytes, copy->charset);
  } catch (const Failure&) {
    return false;  // the pane's error page, and the arrival goes on as for it
  }
  saved_due_ = SavedCopy{url, copy->saved_at};
  return true;
}

void FormMain::SavedCopyShown(const std::string& url) {
  form_read_.reset();
  title_shown_.reset();
  const auto key = board::ThreadKey::FromAddress(url, endpoints_.BoardBaseUrl);
  // Nothing of it goes into the read log or the store: it is not the board's page of now.
  int read_count = 0;
  if (store::ThreadStore* threads = Threads(); threads && key)
    if (const auto record = threads->Find(*key)) read_count = std::max(0, record->read_count);
  const std::string bar = SavedCopyBar(LocalDateTime(saved_shown_->saved_at));
  TryStep([&] {
    if (key) bbs_number = key->number;
    c_.textMSGNo.SetText(bbs_number);
    c_.txtAllComment.SetText(std::to_string(board::ParseThreadAddress(url).shown_count));
    c_.txtLastCommentNo.SetText(read_count > 0 ? std::to_string(read_count) : " ");
  });
  TryStep([&] {
    if (c_.SavedBar) c_.SavedBar->SetCaption(bar);
    c_.textURL.SetText(bar);
  });
  std::vector<std::string> notices;
  TryStep([&] { ReaderArrival(url, reader::ReadState{read_count > 0, read_count}, notices); });
  for (const std::string& notice : notices) c_.textURL.SetText(c_.textURL.Text() + "　" + notice);
  // No comment form: a post needs the board.
  TryStep([&] {
    c_.WB2.Stop();
    c_.WB2.ShowHtml(Path_Name + "saved_page.htm", PostingWaitsPage());
  });
  ShowWatchSign();
}

void FormMain::cmdRetrySaved_Click() {
  const std::optional<SavedCopy> copy = saved_shown_ ? saved_shown_ : saved_due_;
  if (!copy) return;
  c_.textURL.SetText("ボードに問い合わせています");
  TryStep([&] { c_.WB1.Navigate(copy->url); });
}

void FormMain::SaveShownPage(const platform::BrowserPane::ReceivedPage& page,
                             const std::string& title) {
  if (!archive_ || !page.bytes || saved_shown_ || c_.WB1.ShowsFailure()) return;
  const auto key = board::ThreadKey::FromAddress(page.url, endpoints_.BoardBaseUrl);
  if (!key) return;
  archive_->SavePage({*key, page.url, title, kBoardCharset, *page.bytes,
                      static_cast<std::int64_t>(LocalMoment(s_.clock.Now()))});
}

void FormMain::IndexShownComments(const std::vector<reader::Comment>& comments) {
  if (!archive_ || saved_shown_ || c_.WB1.ShowsFailure()) return;
  const auto key = board::ThreadKey::FromAddress(reader_.url, endpoints_.BoardBaseUrl);
  if (!key) return;
  std::vector<store::FoundComment> found;
  found.reserve(comments.size());
  for (const reader::Comment& c : comments) found.push_back({c.no, c.label, c.text});
  archive_->IndexComments(*key, std::move(found),
                          static_cast<std::int64_t>(LocalMoment(s_.clock.Now())));
}

bool FormMain::OfferSavedThreads(const std::string& cause) {
  if (!archive_) return false;
  // A list shown before stays the answer, as it always was: the threads kept are offered
  // only where there would be nothing.
  std::error_code ec;
  if (unsaved_list_ || std::filesystem::is_regular_file(Path_Name + "wb1.htm", ec)) return false;
  const std::vector<store::OfferedThread> offered = archive_->Offered(kRecentOffered);
  if (offered.empty()) return false;
  const std::string page = OfferedThreadsPage(cause, offered, endpoints_.BoardBaseUrl, "");
  c_.WB1.ShowHtml(Path_Name + "saved_threads.htm", page);
  c_.textURL.SetText(cause + "（お気に入りと最近読んだスレッドを表示しています）");
  return true;
}

void FormMain::cmdLogSearch_Click() {
  if (s_.show_log_search) s_.show_log_search();
}

void FormMain::OpenSearchHit(const board::ThreadKey& key, int no) { OpenWatched(key, no); }

}  // namespace nobaru::main_window
