// Room choice, the thread list and the search pages.

#include <filesystem>
#include <string>
#include <utility>

#include "board/read_log.h"
#include "board/thread_lines.h"
#include "board/thread_list.h"
#include "board/unread_marks.h"
#include "core/failure.h"
#include "core/text_file.h"
#include "core/trace.h"
#include "main_window/form_main.h"
#include "reader/page_protocol.h"
#include "monitor/search_request.h"
#include "reader/read_counts.h"
#include "store/thread_store.h"

namespace nobaru::main_window {

namespace {

// Why a list fetch brought no list, in the user's words.
std::string FetchTroubleText(const platform::FetchFailure& failure) {
  using platform::FetchTrouble;
  switch (failure.trouble) {
    case FetchTrouble::NoAnswer:
      return "掲示板に接続できません";
    case FetchTrouble::TimedOut:
      return "掲示板から応答がありません";
    case FetchTrouble::HttpStatus:
      return "掲示板がエラー " + std::to_string(failure.status) + " を返しました";
    case FetchTrouble::Cancelled:
      return "リストの読込を中止しました";
    case FetchTrouble::TooLarge:
      return "リストのページが大きすぎます（" +
             std::to_string(platform::kFetchSizeLimit / (1024 * 1024)) + "MB超）";
    case FetchTrouble::Other:
      break;
  }
  return "リストを取得できませんでした";
}

constexpr const char* kListReady = "表示したいスレッドをクリックしてください。";

// A read log's count field as a number; -1 when it is not one.
int LogCount(const std::string& field) {
  if (field.empty() || field.size() > 3) return -1;
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

constexpr int kImageTop = 360;
constexpr int kImageShown = 12000;
constexpr int kImageHidden = 15000;
// The order in which the room pictures are moved: tabeno first, then the rest.
constexpr std::array<std::size_t, kRoomCount> kImageMoveOrder{4, 0, 1, 2, 3, 5};
}  // namespace

void FormMain::MakeRoomCurrent(std::size_t row) {
  para0 = RoomTable[row].RoomKey;
  para2 = endpoints_.RoomUrl(RoomTable[row]);
}

void FormMain::RoomButton_Click(std::size_t row) {
  for (std::size_t i = 0; i < kRoomCount; ++i)
    c_.MarkerShape[i]->SetFillColor(i == row ? MarkerLit : IndicatorOff);
  PutOutIndicator(row);
  c_.RoomImage[row]->SetTop(kImageTop);
  for (std::size_t i : kImageMoveOrder)
    c_.RoomImage[i]->SetLeft(i == row ? kImageShown : kImageHidden);
  MakeRoomCurrent(row);
}

void FormMain::MakeSearchUrl() {
  const std::string today = ClockText(s_.clock.Now());
  surl = monitor::SearchRequest(endpoints_.BoardBaseUrl, monitor::SearchFragmentFor(para0),
                                LastAccessText(last_access), today);
}

void FormMain::cmdList_Click() {
  trace::Phase("list-fetch");
  status = "list";
  c_.WB2.Navigate(endpoints_.HomeSiteBaseUrl + "wb2_default.htm");
  c_.textMSGNo.SetText(" ");
  c_.txtLastCommentNo.SetText(" ");
  c_.txtAllComment.SetText(" ");
  if (const int row = FindRoom(para0); row >= 0) PutOutIndicator(static_cast<std::size_t>(row));

  TryStep([&] { c_.WB1.Navigate(endpoints_.HomeSiteBaseUrl + "wait_kune.htm"); });
  TryStep([&] {
    c_.textURL.SetText("");
    c_.textMSGNo.SetText("");
  });
  surl = "";
  list_due_ = false;
  // Both sources give more than five characters; one pass, so a room-less window
  // (start-up failed) cannot spin here forever.
  TryStep([&] {
    surl_is_search_ = c_.chkSaikin.Value() == 1;
    if (surl_is_search_)
      MakeSearchUrl();
    else
      surl = para2;
  });
  list_trouble_.clear();
  TryStep([&] { ShowThreadList(); });
  TryStep([&] {
    if (!list_trouble_.empty() && OfferSavedThreads(list_trouble_)) return;
    // A folder that takes no files still gets its list, at the file's address.
    if (unsaved_list_)
      c_.WB1.ShowHtml(Path_Name + "wb1.htm", *unsaved_list_);
    else
      c_.WB1.Navigate(Path_Name + "wb1.htm");
  });
}

void FormMain::ShowThreadList() {
  // The fetch lets other events run; this run keeps its own address.
  const std::string url = surl;
  const std::string list_path = Path_Name + "wb1.htm";
  // The pane shows the list file whatever happens here: a list that was not renewed
  // must not pass for a fresh one.
  const auto say_not_renewed = [&](const std::string& cause) {
    std::error_code ec;
    c_.textURL.SetText(cause + (unsaved_list_ || std::filesystem::is_regular_file(list_path, ec)
                                    ? "（前回のリストを表示しています）"
                                    : "（前回のリストはありません）"));
  };
  c_.textURL.SetText("しばらくお待ち下さい");
  std::string page;
  try {
    trace::Mark("fetch-start");
    page = s_.Inet1.OpenURL(url);
    trace::Mark("fetched");
  } catch (const platform::FetchFailure& e) {
    say_not_renewed(FetchTroubleText(e));
    if (e.trouble != platform::FetchTrouble::Cancelled) list_trouble_ = FetchTroubleText(e);
    throw;
  } catch (const Failure&) {
    say_not_renewed("リストを取得できませんでした");
    throw;
  }
  try {
    c_.textURL.SetText("ヘッダ修正");
    page = board::CutHeader(page);
    c_.textURL.SetText("HTML修正");
    page = board::MakeLinksAbsolute(page, endpoints_.BoardBaseUrl);
    c_.textURL.SetText("フォント修正");
    page = board::RemoveSmallTags(page);
    c_.textURL.SetText("ターゲット修正");
    page = board::RemoveTargets(page);
  } catch (const Failure&) {
    say_not_renewed("リストを書き換えられませんでした");
    throw;
  }
  try {
    WriteTextLines(list_path, {page}, Unmappable::NumericReference);
    unsaved_list_.reset();
  } catch (const Failure&) {
    unsaved_list_ = page;
    list_of_comments_ = surl_is_search_;
    if (!std::exchange(unsaved_list_said_, true)) {
      c_.textURL.SetText(
          "リストをフォルダーに保存できませんでした（保存せずに表示しています。以後は言いません）");
      return;
    }
  }
  list_of_comments_ = surl_is_search_;
  trace::Mark("wb1-written");
  trace::Phase("list-commit");
  // Said once the list is on screen, when the pane has it (ListArrived).
  list_due_ = true;
}

void FormMain::ListArrived(const std::string& url) {
  if (std::exchange(list_due_, false)) c_.textURL.SetText(kListReady);
  MarkThreadList(url);
}

void FormMain::ChooseListView(bool by_thread) { list_by_thread_ = by_thread; }

void FormMain::MarkThreadList(const std::string& url) {
  const int row = FindRoom(para0);
  if (row < 0 || Path_Name.empty()) return;
  const std::string list = Path_Name + "wb1.htm";
  std::string page;
  if (unsaved_list_) {
    page = *unsaved_list_;
  } else {
    try {
      for (const std::string& line : ReadTextLines(list)) page += line + "\n";
    } catch (const Failure&) {
      return;  // no list yet: the pane says so itself
    }
  }
  const std::vector<board::ListLink> links = board::ListLinks(page);
  std::vector<std::string> hrefs;
  for (const board::ListLink& link : links) hrefs.push_back(link.href);
  board::ReadLog log;
  try {
    log = board::LoadReadLog(Path_Name + ReadLogFile(RoomTable[row]));
  } catch (const Failure&) {
    // The list itself shows; only what is new in it cannot be told.
    c_.textURL.SetText("既読記録を読めず、新着の印を付けられませんでした");
    return;
  }
  // The read log keeps two digits of a count past 99; the thread store keeps the full count.
  board::FullCounts read_to;
  if (store::ThreadStore* threads = Threads()) {
    for (const board::ReadLogSlot& slot : log.slots) {
      const auto key = board::ThreadKey::Make(para0, slot.thread);
      if (!key) continue;
      const std::optional<store::ThreadRecord> record = threads->Find(*key);
      if (!record || record->read_count <= 0) continue;
      // Both were written at the last visit when the log holds what that count leaves in it.
      const int logged = LogCount(slot.count);
      if (logged >= 0 && reader::ReadUpTo(record->read_count, logged) == record->read_count)
        read_to[slot.thread] = record->read_count;
    }
    // Without the store the read logs alone still mark every thread read to 99 or fewer.
    if (const std::string problem = threads->TakeProblem(); !problem.empty())
      c_.textURL.SetText(problem);
  }
  const std::vector<board::UnreadMark> marks =
      board::UnreadMarks(hrefs, log, read_to, endpoints_.BoardBaseUrl, para0);
  // Only the list in view takes them (a jump inside it stays the list).
  const std::string shown = c_.WB1.LocationURL();
  if (PathOfFileUri(shown.substr(0, shown.find('#'))) != list) return;
  TryStep([&] { reader::protocol::Send(c_.WB1, shown, reader::protocol::ListMarkLinks{hrefs, marks}); });
  // The answer since the last access has a line per comment: the pane shows one per thread.
  if (list_of_comments_)
    TryStep([&] {
      reader::protocol::Send(
          c_.WB1, shown,
          reader::protocol::ListThreadLines{board::ThreadLinesJson(
              board::GroupByThread(links, marks, endpoints_.BoardBaseUrl, para0), list_by_thread_)});
    });
}

void FormMain::commandSearch_Click() {
  c_.WB1.Navigate(endpoints_.SearchHelpBaseUrl + "search.htm");
  c_.WB2.Navigate(endpoints_.SearchHelpBaseUrl + "white.htm");
}

}  // namespace nobaru::main_window
