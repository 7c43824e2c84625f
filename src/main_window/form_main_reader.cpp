// The reader layer in the main window: a thread page's script hands over its comments, the
// thread's model decides, and the script applies the decisions; the hidden list, the
// keys' status, and the thread after a post the board accepted.

#include "main_window/form_main_reader.h"

#include <algorithm>
#include <set>
#include <utility>

#include "board/read_log.h"
#include "board/thread_address.h"
#include "core/failure.h"
#include "core/trace.h"
#include "main_window/form_main.h"
#include "reader/page_protocol.h"
#include "reader/read_counts.h"
#include "reader/text_fold.h"
#include "store/thread_store.h"

namespace nobaru::main_window {

namespace protocol = reader::protocol;

namespace {

constexpr const char* kCommentBoard = "program/comment.php3";

int LeadingNumber(const std::string& text) {
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || n > 100000) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

int PercentValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool OpenJumps(const PageVisit& visit) {
  return !visit.again && visit.navigation != "back_forward" && !visit.fragment;
}

bool ReplacesMarks(const PageVisit& visit) {
  return !visit.again && visit.navigation != "back_forward";
}

std::optional<std::string> PostedThreadPage(const std::vector<std::string>& links,
                                            const std::string& board_base_url,
                                            const std::string& thread) {
  if (!board::IsThreadNumber(thread)) return std::nullopt;
  for (const std::string& link : links) {
    if (!link.starts_with(board_base_url)) continue;
    if (link.find('#') != std::string::npos || link.find('?') != std::string::npos) continue;
    const board::ThreadAddress address = board::ParseThreadAddress(link);
    if (address.bbs_number == thread && address.shown_count > 0 && link.ends_with(".html") &&
        link.find("_slink_") == std::string::npos)
      return link;
  }
  return std::nullopt;
}

std::string JumpStatus(bool found, int direction, int index, int count) {
  if (!found) return direction > 0 ? "この先に新着はありません" : "これより前に新着はありません";
  return "新着 " + std::to_string(index) + "/" + std::to_string(count) + " 件目";
}

std::optional<std::string> PathOfFileUri(const std::string& uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = std::string_view(uri).substr(kScheme.size());
  if (rest.starts_with("localhost/")) rest.remove_prefix(9);
  if (!rest.starts_with('/') || rest.find_first_of("?#") != std::string_view::npos)
    return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    if (i + 2 >= rest.size() || PercentValue(rest[i + 1]) < 0 || PercentValue(rest[i + 2]) < 0)
      return std::nullopt;
    path += static_cast<char>(PercentValue(rest[i + 1]) * 16 + PercentValue(rest[i + 2]));
    i += 2;
  }
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

reader::HideListStore& FormMain::HideList() {
  if (!hide_list_) {
    hide_list_ = std::make_unique<reader::HideListStore>(Path_Name + reader::kHideListFileName);
    const std::string problem = hide_list_->Load();
    if (!problem.empty()) c_.textURL.SetText(problem);  // said once: the store is kept
    hide_list_->signal_changed().connect([this] { ReaderHideListChanged(); });
  }
  return *hide_list_;
}

reader::ReadState FormMain::ReaderReadState(const board::ReadLogVisit& visit,
                                            const std::string& address) {
  reader::ReadState read{visit.read_before, LeadingNumber(visit.previous_count)};
  if (!visit.read_before) return read;
  // The read log keeps two digits of a count past 99: the full one is in the thread store.
  std::optional<int> remembered;
  store::ThreadStore* threads = Threads();
  if (const auto key = board::ThreadKey::FromAddress(address, endpoints_.BoardBaseUrl); threads && key) {
    if (const auto record = threads->Find(*key); record && record->read_count > 0)
      remembered = record->read_count;
    SayStoreProblem();
  }
  read.read_count = reader::ReadUpTo(remembered, read.read_count);
  return read;
}

void FormMain::ReaderArrival(const std::string& url, const reader::ReadState& read,
                             std::vector<std::string>& notices) {
  // A reply a notice told of opens its own thread only.
  if (open_at_ && board::ThreadKey::FromAddress(url, endpoints_.BoardBaseUrl) != open_at_->first)
    open_at_.reset();
  if (reader_.model && reader_.url == url && !reader_.arrived) {
    // Its comments came first: what they led to goes first on the status line.
    reader_.arrived = true;
    if (!reader_.note.empty()) notices.insert(notices.begin(), std::exchange(reader_.note, ""));
    return;
  }
  reader_ = ReaderPage{};
  reader_.url = url;
  reader_.arrived = true;
  reader_arrived_ = ReaderArrived{url, read};
  if (trace::On()) trace::Mark("reader-ask", url);
  protocol::Send(c_.WB1, url, protocol::ReaderCollect{});
}

bool FormMain::ReaderStart(const protocol::ReaderComments& m) {
  if (!board::IsBoardPage(m.url, endpoints_.BoardBaseUrl)) return false;
  const board::ThreadAddress address = board::ParseThreadAddress(m.url);
  if (!board::IsThreadNumber(address.bbs_number)) return false;
  const bool arrived = reader_arrived_ && reader_arrived_->url == m.url;
  reader::ReadState read;
  if (arrived) {
    read = reader_arrived_->read;
  } else {
    // Before its arrival is handled: the read log as it stands now, which the arrival
    // then records over.
    if (Path_Name.empty() || FindRoom(para0) < 0) return false;
    try {
      board::ReadLog log =
          board::LoadReadLog(Path_Name + ReadLogFile(RoomTable[FindRoom(para0)]));
      read = ReaderReadState(
          board::RecordVisit(log, address.bbs_number, std::to_string(address.recorded)), m.url);
    } catch (const Failure&) {
      return false;  // the arrival says so, and asks again
    }
  }
  std::vector<int> own = OwnCommentsOf(m.url);
  int open_at = 0;
  std::string note;
  // A reply a notice told of: the thread opens there.
  if (open_at_ && board::ThreadKey::FromAddress(m.url, endpoints_.BoardBaseUrl) == open_at_->first)
    open_at = std::exchange(open_at_, std::nullopt)->second;
  if (posted_ && posted_->thread == address.bbs_number && posted_->room == para0) {
    open_at = posted_->number;
    note = "書き込みました（" + std::to_string(posted_->number) + " 件目）";
  }
  posted_.reset();
  reader_ = ReaderPage{};
  reader_.url = m.url;
  reader_.room = para0;
  reader_.thread = address.bbs_number;
  reader_.document = m.document;
  reader_.visit = PageVisit{m.again, m.navigation, m.fragment};
  reader_.arrived = arrived;
  reader_.note = note;
  reader_arrived_.reset();
  reader_.model = std::make_unique<reader::ThreadModel>(read, std::move(own), open_at,
                                                        HideList().list());
  return true;
}

void FormMain::ReaderApply(bool jump, reader::ThreadDelta delta, bool reveal) {
  protocol::ReaderApply apply{reader_.document, jump, reveal, std::move(delta)};
  if (trace::On()) trace::Mark("reader-apply", std::to_string(apply.decisions.anchors.size()) + " anchors");
  protocol::Send(c_.WB1, reader_.url, apply);
}

void FormMain::ReaderSay(const std::string& note) {
  if (note.empty()) return;
  if (!reader_.arrived) {
    // The arrival makes the status line: it puts this first.
    reader_.note = reader_.note.empty() ? note : note + "　" + reader_.note;
    return;
  }
  const std::string shown = c_.textURL.Text();
  c_.textURL.SetText(note + (shown.empty() ? "" : "　" + shown));
  if (title_shown_ && title_shown_->url == reader_.url && shown == title_shown_->line) {
    // The line goes on following the page's title.
    title_shown_->notices = note + (title_shown_->notices.empty() ? "" : "　" + title_shown_->notices);
    title_shown_->line = c_.textURL.Text();
  }
}

void FormMain::PageMessage(PaneId from, const std::string& message_json) {
  const std::optional<protocol::Incoming> message = protocol::Parse(message_json);
  if (!message) return;
  std::visit([this, from](const auto& m) { OnPage(from, m); }, *message);
}

void FormMain::WB1_PageMessage(const std::string& message_json) {
  if (trace::On() && message_json.find("\"Reader.Comments\"") != std::string::npos)
    trace::Mark("reader-comments", std::to_string(message_json.size()) + " bytes");
  PageMessage(PaneId::WB1, message_json);
}

void FormMain::WB2_PageMessage(const std::string& message_json) {
  PageMessage(PaneId::WB2, message_json);
}

void FormMain::OnPage(PaneId from, const protocol::ReaderComments& m) {
  if (from != PaneId::WB1 || m.url.empty() || m.url != c_.WB1.LocationURL()) return;
  const std::int64_t t0 = trace::On() ? trace::NowUs() : 0;
  const bool same = reader_.model && reader_.document == m.document && reader_.url == m.url;
  if (m.staged) {
    // Comments of a newer copy of the thread: those the page lacks join it.
    if (!same) return;
    const int before = reader_.model->NewCount();
    reader::ThreadDelta delta = reader_.model->Append(m.comments);
    IndexShownComments(m.comments);
    if (delta.Empty()) return;
    const bool added = !delta.added.empty();
    ReaderApply(false, std::move(delta));
    if (added && reader_.model->NewCount() > before) LiveNews();
    return;
  }
  if (!same && !ReaderStart(m)) {
    // No thread: the page is let go as it is.
    protocol::Send(c_.WB1, m.url, protocol::ReaderApply{m.document, false, true, {}});
    return;
  }
  const bool had_open = reader_.model->Opened().has_value();
  reader::ThreadDelta delta = reader_.model->Load(m.comments, m.complete);
  IndexShownComments(m.comments);
  // The same comments again (asked for while they were on their way): nothing new.
  if (same && delta.Empty()) return;
  const bool marks = ReplacesMarks(reader_.visit);
  if (!marks) {
    // The page shows our earlier decisions: only the hidden list may have changed since.
    reader::ThreadDelta sync;
    const std::set<int> folded(m.folded.begin(), m.folded.end());
    std::set<int> hidden;
    for (const reader::HiddenComment& h : delta.hide) hidden.insert(h.no);
    sync.hide = std::move(delta.hide);
    for (int no : folded)
      if (!hidden.contains(no)) sync.show.push_back(no);
    ReaderApply(false, std::move(sync));
    return;
  }
  const bool jump = OpenJumps(reader_.visit) && delta.open.has_value();
  // A page held until it stands where the reader left off is shown once that is decided.
  ReaderApply(jump, std::move(delta), reader_.model->Opened().has_value() || m.complete);
  if (trace::On())
    trace::Mark("reader-decided", std::to_string(m.comments.size()) + " comments, script " +
                                      std::to_string(static_cast<int>(m.work)) + " ms, here " +
                                      std::to_string(trace::NowUs() - t0) + " µs");
  if (!had_open && reader_.model->Opened()) {
    std::string note;
    if (reader_.model->NewCount() > 0)
      note = "新着 " + std::to_string(reader_.model->NewCount()) + " 件";
    if (!reader_.note.empty() && reader_.arrived)
      note += (note.empty() ? "" : "　") + std::exchange(reader_.note, "");
    ReaderSay(note);
  }
}

void FormMain::OnPage(PaneId from, const protocol::ReaderTooBig& m) {
  if (from != PaneId::WB1 || m.url != c_.WB1.LocationURL()) return;
  if (reader_.url == m.url) reader_.model.reset();
  ReaderSay("このページは大きすぎるため、新着・ポップアップ・非表示の機能を使わずにそのまま表示しています（" +
            std::to_string(m.comments) + " 件目まで調べました）");
}

void FormMain::OnPage(PaneId from, const protocol::ReaderSent& m) {
  if (from != PaneId::WB1 || m.url != c_.WB1.LocationURL()) return;
  // Here already (they came just before), or dropped on the way: then once more, whole.
  if (reader_.model && reader_.url == m.url && reader_.document == m.document) return;
  protocol::Send(c_.WB1, m.url, protocol::ReaderCollect{true});
}

void FormMain::OnPage(PaneId, const protocol::ReaderApplied& m) {
  if (trace::On())
    trace::Mark("reader-jumped", m.url + " in " + std::to_string(static_cast<int>(m.ms)) +
                                     " ms, script " + std::to_string(static_cast<int>(m.work)) +
                                     " ms in " + std::to_string(m.slices) + " slices, longest " +
                                     std::to_string(static_cast<int>(m.longest)) + " ms (" + m.parts + ")");
}

void FormMain::OnPage(PaneId from, const protocol::ReaderJump& m) {
  if (from != PaneId::WB1) return;
  c_.textURL.SetText(JumpStatus(m.found, m.direction, m.index, m.count));
}

void FormMain::OnPage(PaneId from, const protocol::ReaderSelection& m) {
  if (from != PaneId::WB1 || m.url != reader_.url || reader_.url.empty()) return;
  if (std::exchange(selection_for_list_, false)) {
    if (s_.show_hide_list) s_.show_hide_list(reader::ProposeHideEntry(m.text).text);
    return;
  }
  ReaderHideWord(m.text);
}

void FormMain::OnPage(PaneId from, const protocol::ReaderPointed& m) {
  if (from != PaneId::WB1) return;
  pointed_ = {m.url, m.label};
}

void FormMain::OnPage(PaneId, const protocol::PageError& m) {
  c_.textURL.SetText("ページの補助機能でエラーが起きました（" + m.where + ": " + m.message + "）");
}

void FormMain::ReaderStage(const std::string& page_text) {
  if (!reader_.model || c_.WB1.LocationURL() != reader_.url) return;
  protocol::Send(c_.WB1, reader_.url, protocol::ReaderStage{reader_.document, page_text});
}

void FormMain::ReaderHideSelection() {
  selection_for_list_ = false;
  const std::string url = c_.WB1.LocationURL();
  if (url != reader_.url || !reader_.model) {
    c_.textURL.SetText("スレッドのページで語を選んでください");
    return;
  }
  protocol::Send(c_.WB1, url, protocol::ReaderSelect{});
}

void FormMain::ReaderHideWord(const std::string& selected) {
  ReaderProposeHide(reader::HideKind::Word, selected);
}

void FormMain::ReaderProposeHide(reader::HideKind kind, const std::string& handed) {
  // What the page handed over is only proposed: the reader sees it, may change it, and
  // nothing is kept until confirmed.
  const reader::HideProposal proposal = reader::ProposeHideEntry(handed);
  if (proposal.text.empty()) {
    c_.textURL.SetText(kind == reader::HideKind::Word ? "非表示にする語を選んでください"
                                                      : "この書き込みには名前が見つかりません");
    return;
  }
  if (s_.confirm_hide) s_.confirm_hide(kind, proposal);
}

std::string FormMain::ReaderTakePointedName() {
  const auto pointed = std::exchange(pointed_, {});
  if (pointed.label.empty() || pointed.url != reader_.url || !reader_.model ||
      c_.WB1.LocationURL() != reader_.url)
    return "";
  return reader::PosterName(pointed.label);
}

void FormMain::ReaderHideName(const std::string& name) {
  ReaderProposeHide(reader::HideKind::Name, name);
}

void FormMain::ReaderHideConfirmed(reader::HideKind kind, const std::string& text) {
  const std::string entry = reader::TrimBlanks(text);
  const std::string problem = HideList().Add(kind, entry);
  if (!problem.empty()) c_.textURL.SetText(problem);
  else if (kind == reader::HideKind::Word) c_.textURL.SetText("「" + entry + "」を含む書き込みを非表示にしました");
  else c_.textURL.SetText("名前が「" + entry + "」の書き込みを非表示にしました");
}

void FormMain::ReaderShowHideList(bool with_selection) {
  const std::string url = c_.WB1.LocationURL();
  if (with_selection && url == reader_.url && reader_.model) {
    selection_for_list_ = true;
    protocol::Send(c_.WB1, url, protocol::ReaderSelect{});
    return;
  }
  if (s_.show_hide_list) s_.show_hide_list("");
}

void FormMain::ReaderHideListChanged() {
  // The page in view follows at once, where it stands.
  if (!reader_.model) return;
  reader::ThreadDelta delta = reader_.model->ChangeHideList(HideList().list());
  if (delta.Empty() || c_.WB1.LocationURL() != reader_.url) return;
  ReaderApply(false, std::move(delta));
}

void FormMain::WB2_NavigateComplete2(const std::string& url) {
  if (url.starts_with("file:") && !Path_Name.empty()) {
    // A comment form shown again gets back what was typed into it.
    TryStep([&] {
      protocol::Send(c_.WB2, url, protocol::FormFill{board::DraftStore(Path_Name + "draft/").All()});
    });
  }
  // The board's answer to our form's post: its links tell the post's number.
  std::optional<Posting> posting = std::exchange(posting_, std::nullopt);
  if (!posting || url != endpoints_.BoardBaseUrl + kCommentBoard) return;
  posting_ = posting;
  protocol::Send(c_.WB2, url, protocol::PageCollectLinks{});
}

void FormMain::OnPage(PaneId from, const protocol::PageLinks& m) {
  if (from != PaneId::WB2 || !posting_ || m.url != c_.WB2.LocationURL()) return;
  const Posting posting = *std::exchange(posting_, std::nullopt);
  const std::optional<std::string> page =
      PostedThreadPage(m.links, endpoints_.BoardBaseUrl, posting.thread);
  if (!page) return;  // refused: the board's answer says why, in the lower pane
  const int number = board::ParseThreadAddress(*page).shown_count;
  RecordOwnComment(*page, number);
  posted_ = Posting{posting.room, posting.thread, number};
  // The thread again, with the new count in its address: the count boxes and the read
  // log follow it, and it opens at the reader's comment.
  TryStep([&] { c_.WB1.Navigate(*page); });
}

void FormMain::OnPage(PaneId from, const protocol::FormTyped& m) {
  if (from != PaneId::WB2) return;
  WB2_FormTyped(m.page, m.room, m.thread, m.text, m.sending);
}

void FormMain::OnPage(PaneId from, const protocol::FormEmpty&) {
  if (from == PaneId::WB2) WB2_EmptyCommentRefused();
}

// The list's switch, kept for the lists that follow.
void FormMain::OnPage(PaneId from, const protocol::ListView& m) {
  if (from == PaneId::WB1) ChooseListView(m.by_thread);
}

void FormMain::ReaderScriptFailed(const std::string& function, const std::string& what) {
  c_.textURL.SetText("ページの補助機能が動きませんでした（" + function + ": " + what + "）");
}

}  // namespace nobaru::main_window
