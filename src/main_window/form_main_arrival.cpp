// A page arriving in the main pane: the thread figures, the room's read log, and what
// the second pane and the status line show next (the comment form for a thread).

#include "board/comment_form.h"
#include "board/read_log.h"
#include "board/thread_address.h"
#include "core/cp932.h"
#include "core/failure.h"
#include "main_window/form_main.h"
#include "reader/read_counts.h"

namespace nobaru::main_window {

namespace {

// Each step goes on past its failure; these tell the user what did not happen.
constexpr const char* kLogUnreadable = "既読記録を読めませんでした";
constexpr const char* kLogUnwritable = "既読記録を保存できませんでした";
constexpr const char* kPageUnread =
    "ページの内容を読めず、投稿番号を確かめないままコメント欄を作りました";
constexpr const char* kFormUnwritable =
    "コメント欄を保存できませんでした（下の欄は前回のままです）";
constexpr const char* kFormNotShown = "コメント欄を表示できませんでした";

// The figure of a read log's count field: its leading digits.
int LoggedFigure(const std::string& count) {
  int logged = 0;
  for (const char c : count) {
    if (c < '0' || c > '9' || logged > 999) break;
    logged = logged * 10 + (c - '0');
  }
  return logged;
}

std::string Joined(const std::vector<std::string>& notices) {
  std::string text;
  for (const std::string& notice : notices) text += (text.empty() ? "" : "／") + notice;
  return text;
}

// The title as the status line shows it: the local pages' file names say nothing.
std::string ShownTitle(std::string title) {
  if (title == "wb1.htm" || title == "default.htm") title.clear();
  return title;
}

std::string StatusLine(const std::string& notices, const std::string& title) {
  if (notices.empty()) return title;
  return notices + (title.empty() ? "" : "　" + title);
}

}  // namespace

void FormMain::WB1_NavigateComplete2(const std::string& url) {
  // A report that waited at the gate while a handler sent the pane on to another page
  // (the waiting page during the list's fetch) is for a page that is gone; the pane's
  // next report is the one that counts. The steps read the pane itself.
  if (url != c_.WB1.LocationURL()) return;
  // A thread page the board did not serve, shown from its saved copy instead.
  if (SavedCopyArrival(url)) {
    LiveArrival(url);
    return;
  }
  form_read_.reset();

  title_shown_.reset();
  std::vector<std::string> notices;
  board::ReadLogVisit visit;  // what the read log said, for the reader layer
  std::optional<int> read_before;  // how far the thread was read before, in full

  // 1. Board test.
  std::string address;
  bool on_board = false;
  TryStep([&] {
    address = c_.WB1.LocationURL();
    on_board = board::IsBoardPage(address, endpoints_.BoardBaseUrl);
  });

  const board::ThreadAddress thread =
      on_board ? board::ParseThreadAddress(address) : board::ThreadAddress{};
  // The board's top page or a script's page is no thread: nothing of its address is
  // recorded, and no figure of another thread stays beside it. The new-thread form's
  // "new_sl" is recorded as a thread, as it always was.
  if (on_board && !board::IsThreadNumber(thread.bbs_number) && thread.bbs_number != "new_sl") {
    on_board = false;
    TryStep([&] {
      c_.textMSGNo.SetText(" ");
      c_.txtAllComment.SetText(" ");
      c_.txtLastCommentNo.SetText(" ");
    });
  }

  if (on_board) {
    // 2. Thread number and comment count.
    TryStep([&] {
      bbs_number = thread.bbs_number;
      c_.textMSGNo.SetText(bbs_number);
      c_.txtAllComment.SetText(std::to_string(thread.shown_count));
    });
    // 3 and 4. The count recorded now, and the room's read log.
    TryStep([&] {
      const int row = FindRoom(para0);
      if (row < 0 || Path_Name.empty()) {
        notices.push_back(kLogUnreadable);
        c_.txtLastCommentNo.SetText(" ");  // the figure shown is an earlier thread's
        throw Failure("no read log for room \"" + para0 + "\"");
      }
      const std::string path = Path_Name + ReadLogFile(RoomTable[row]);
      board::ReadLog log;
      try {
        log = board::LoadReadLog(path);
      } catch (const Failure&) {
        // Rewriting it from nothing would throw the user's history away: leave it alone,
        // and show no figure of an earlier thread as this one's.
        notices.push_back(kLogUnreadable);
        c_.txtLastCommentNo.SetText(" ");
        throw;
      }
      c_.txtLastCommentNo.SetText("0");
      visit = board::RecordVisit(log, bbs_number, std::to_string(thread.recorded));
      // The read log keeps two digits of a count past 99; the full one is kept beside it.
      if (visit.read_before)
        read_before =
            reader::ReadUpTo(RememberedReadCount(notices), LoggedFigure(visit.previous_count));
      const reader::VisitPlace place = reader::PlaceAfterVisit(
          board::IsWholeThreadAddress(address), read_before, thread.shown_count);
      if (read_before) c_.txtLastCommentNo.SetText(std::to_string(*read_before));
      if (!place.from_page) {
        // Not the whole thread: the reader's place stays where it was.
        log.slots[visit.slot].count = visit.previous_count;
        c_.txtAllComment.SetText(std::to_string(place.read_up_to));
      }
      try {
        board::SaveReadLog(path, log);
      } catch (const Failure&) {
        notices.push_back(kLogUnwritable);
        throw;
      }
      if (place.from_page) RecordFullReadCount(thread.shown_count, notices);
    });
  }

  // The page's script finds its comments meanwhile (or has, and they are decided).
  if (on_board) TryStep([&] {
    ReaderArrival(address, reader::ReadState{read_before.has_value(), read_before.value_or(0)}, notices);
  });

  // 5. Second pane and status line.
  std::string title;
  bool title_shown = false;
  bool form_due = false;
  TryStep([&] {
    if (bbs_number.empty()) {
      c_.WB2.Stop();
      status = "";
      c_.WB2.Navigate(endpoints_.HomeSiteBaseUrl + "index2.htm");
      return;
    }
    if (status == "list") {
      status = "";  // the list command's panes and status text stay
      return;
    }
    form_due = true;  // asked for once the status line is known
    title = ShownTitle(c_.WB1.LocationName());
    c_.textURL.SetText(title);
    title_shown = true;
  });

  if (!notices.empty()) c_.textURL.SetText(StatusLine(Joined(notices), title));
  // WebKit often has no title yet when the load ends (the status line then shows the
  // file name): the line follows the title as it comes.
  if (title_shown) title_shown_ = TitleShown{url, Joined(notices), c_.textURL.Text()};
  if (form_due) TryStep([&] { AskForCommentForm(url, notices); });

  // The list, shown afresh or come back to: its marks say what is new since.
  if (url.starts_with("file:") && url.ends_with("/wb1.htm")) ListArrived(url);
  ShowWatchSign();
  LiveArrival(url);
}

std::optional<int> FormMain::RememberedReadCount(std::vector<std::string>& notices) {
  store::ThreadStore* threads = Threads();
  const auto key = ArrivedThread();
  // Without the store the read log alone says how far the thread was read.
  if (!threads || !key) return std::nullopt;
  const std::optional<store::ThreadRecord> record = threads->Find(*key);
  if (const std::string problem = threads_->TakeProblem(); !problem.empty())
    notices.push_back(problem);
  if (!record || record->read_count <= 0) return std::nullopt;
  return record->read_count;
}

void FormMain::RecordFullReadCount(int count, std::vector<std::string>& notices) {
  store::ThreadStore* threads = Threads();
  const auto key = ArrivedThread();
  if (!threads || !key) return;
  threads->RecordRead(*key, count, "");
  if (const std::string problem = threads_->TakeProblem(); !problem.empty())
    notices.push_back(problem);
  if (!threads_->Usable()) poller_.SetStore(nullptr);
  // The list of watched threads shows it read.
  if (s_.watched_changed) s_.watched_changed();
}

void FormMain::AskForCommentForm(const std::string& url, std::vector<std::string> notices) {
  // Decided from the bytes the pane received: the board serves the page once. The values
  // are those of this arrival, as when the form was made at once.
  board::CommentFormFields fields{endpoints_.BoardBaseUrl, para0, bbs_number, handle,
                                  pass,                    mail,  homepage};
  auto read = std::make_shared<const bool>(true);
  form_read_ = read;
  c_.WB1.ReadReceivedPage([this, read = std::weak_ptr<const bool>(read), url,
                           fields = std::move(fields),
                           notices = std::move(notices)](const platform::BrowserPane::ReceivedPage&
                                                             page) {
    // Gone with a newer arrival, or the pane is on its way to another page: that page
    // decides the form.
    if (read.expired() || c_.WB1.LocationURL() != url) return;
    form_read_.reset();
    TryStep([&] { SaveShownPage(page, c_.WB1.LocationName()); });
    TryStep([&] { CommentFormPageRead(page, fields, notices); });
  });
}

void FormMain::WB1_TitleChange() {
  if (!title_shown_ || c_.WB1.LocationURL() != title_shown_->url ||
      c_.textURL.Text() != title_shown_->line)
    return;
  title_shown_->line = StatusLine(title_shown_->notices, ShownTitle(c_.WB1.LocationName()));
  c_.textURL.SetText(title_shown_->line);
}

void FormMain::CommentFormPageRead(const platform::BrowserPane::ReceivedPage& page,
                                   const board::CommentFormFields& fields,
                                   std::vector<std::string> notices) {
  const std::size_t notices_before = notices.size();
  // A page whose bytes cannot be had gets its form all the same.
  bool marker = true;
  if (page.bytes)
    marker = board::HasPostMarker(Cp932ToUtf8(*page.bytes));
  else if (!page.failure.empty())
    notices.push_back(kPageUnread);
  if (marker) TryStep([&] { MakeCommentForm(fields, notices); });
  if (notices.size() == notices_before) return;
  // The title as it stands now, and it goes on following it.
  const std::string line = StatusLine(Joined(notices), ShownTitle(c_.WB1.LocationName()));
  c_.textURL.SetText(line);
  title_shown_ = TitleShown{c_.WB1.LocationURL(), Joined(notices), line};
}

void FormMain::MakeCommentForm(const board::CommentFormFields& fields,
                               std::vector<std::string>& notices) {
  if (Path_Name.empty()) {
    notices.push_back(kFormUnwritable);
    throw Failure("the program folder is not known");
  }
  const std::string path = Path_Name + std::string(board::kCommentFormFileName);
  try {
    board::WriteCommentForm(path, fields);
  } catch (const Failure&) {
    notices.push_back(kFormUnwritable);  // the pane still opens whatever the file holds
  }
  try {
    c_.WB2.Navigate(path);
  } catch (const Failure&) {
    notices.push_back(kFormNotShown);
    throw;
  }
}

}  // namespace nobaru::main_window
