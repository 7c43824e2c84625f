#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/draft_store.h"
#include "board/read_log.h"
#include "board/comment_form.h"
#include "core/room_table.h"
#include "core/settings_file.h"
#include "main_window/form_main_reader.h"
#include "main_window/program_folder.h"
#include "monitor/poller.h"
#include "monitor/update_monitor.h"
#include "platform/browser_pane.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/desktop_notice.h"
#include "platform/http_fetch.h"
#include "reader/hide_list.h"
#include "reader/thread_model.h"
#include "store/page_archive.h"
#include "store/thread_store.h"

// The pages' messages (reader/page_protocol.h).
namespace nobaru::reader::protocol {
struct ReaderComments;
struct ReaderTooBig;
struct ReaderApplied;
struct ReaderJump;
struct ReaderSelection;
struct ReaderPointed;
struct ReaderSeen;
struct ReaderSent;
struct PageLinks;
struct PageError;
struct FormTyped;
struct FormEmpty;
struct ListView;
}  // namespace nobaru::reader::protocol

namespace nobaru::main_window {

// The controls of the main window that its handlers read or write.
struct FormMainControls {
  platform::BrowserPane& WB1;
  platform::BrowserPane& WB2;
  platform::TextBox& textURL;
  platform::TextBox& textMSGNo;
  platform::TextBox& txtAllComment;
  platform::TextBox& txtLastCommentNo;
  platform::TextBox& textLast_Access;
  platform::TextBox& textIP;
  platform::CheckBox& chkSaikin;
  platform::ProgressBar& ProgressBar1;
  platform::Shape& Shape10;
  platform::Label& Label5;
  platform::Timer& Timer1;
  platform::Timer& timUpdate;
  // In RoomTable order: pelo, oruki, zabegata, kunedo, tabeno, rimaso.
  std::array<platform::Shape*, kRoomCount> MarkerShape;
  std::array<platform::Shape*, kRoomCount> IndicatorShape;
  std::array<platform::Picture*, kRoomCount> RoomImage;
  // Says whether the open thread is watched, and adds or removes it; none in a window
  // without it.
  platform::Button* cmdWatch = nullptr;
  // The bar over the main pane for a page shown from its saved copy: its caption, or empty
  // when hidden; none in a window without it.
  platform::Label* SavedBar = nullptr;
  // The open thread's automatic update (自動更新); none in a window without it.
  platform::Toggle* cmdLive = nullptr;
};

// What the main window needs from the machine.
struct FormMainServices {
  platform::HttpFetch& Inet1;
  platform::Clock& clock;
  platform::Clipboard& clipboard;
  std::function<std::string()> local_ip;
  // Moves the window to the screen's top-left corner where the display allows it.
  std::function<void()> move_top_left;
  // Closes the window; the view then runs the closing sequence.
  std::function<void()> close_window;
  // Show formSettei / formChat modeless without an owner, or bring the open one forward.
  std::function<void()> show_settei;
  std::function<void()> show_chat;
  // Shows the list of watched threads, or brings it forward.
  std::function<void()> show_watch_list;
  // Tells the user something that went wrong away from any pane or status line (a dialog).
  std::function<void(const std::string& message)> tell_user;
  // The same, for trouble that makes the program useless, with the offer to quit.
  std::function<void(const std::string& message)> offer_quit;
  // Notices on the desktop when a room lights while the user is elsewhere; none when null.
  platform::DesktopNotice* desktop_notice = nullptr;
  // Why the panes keep nothing (cookies, site storage) beyond this run, when they cannot.
  std::string pane_data_problem = {};
  // Milliseconds of a clock that never jumps, for the checks' schedule; the system's
  // steady clock when empty.
  std::function<std::int64_t()> steady_ms;
  // The watched threads changed (counts, replies, the list itself): the list redraws.
  std::function<void()> watched_changed;
  // Runs a job's answer on the window's thread, from any thread; the saved pages are
  // saved and searched on the caller's thread when empty (tests).
  std::function<void(std::function<void()>)> to_window;
  // Shows the log search, or brings it forward.
  std::function<void()> show_log_search;
  // Shows the word or name to hide to the reader, editable, before anything is kept; what
  // the reader confirms comes back through FormMain::ReaderHideConfirmed. Nothing is kept
  // when null.
  std::function<void(reader::HideKind kind, const reader::HideProposal& proposal)> confirm_hide;
  // Opens "非表示の設定" with `word` typed in its word box (none when empty).
  std::function<void(const std::string& word)> show_hide_list;
  // Whether the window is on screen (not hidden, not minimized); always when empty.
  std::function<bool()> window_shown;
};

// Texts the identity falls back to when the settings cannot be read at start-up.
using nobaru::kDefaultHandle;
using nobaru::kDefaultHomepage;
using nobaru::kDefaultMail;
using nobaru::kDefaultPass;

// The bar value for a progress report: the ratio in percent, halves to even, at most 99.
int ProgressValue(std::int32_t progress, std::int32_t progress_max);

// formMain: the main window's variables and handlers.
class FormMain {
 public:
  FormMain(FormMainControls controls, FormMainServices services, Endpoints endpoints,
           FolderChoice folder);

  // Lifecycle.
  void Form_Load();
  void Form_Activate();
  void Form_Unload();
  void textLast_Access_Change();
  void commandEnd_Click();
  void cmdOpenSettei_Click();
  void commandChat_Click();

  // Navigation of both panes.
  void commandBack_Click();
  void commandForward_Click();
  void commandUpdate_Click();
  void commandStop_Click();
  void WB1_ProgressChange(std::int32_t progress, std::int32_t progress_max);

  // The tools between the panes: clipboard and thread number.
  void cmdCopyUrl_Click();
  void commandInyou_Click();
  void commandMSGNoClear_Click();
  void cmdShowSled_Click();

  // Room selection: the click on the room button of RoomTable row `row`.
  void RoomButton_Click(std::size_t row);

  // Thread list and search.
  void cmdList_Click();
  void commandSearch_Click();

  // Update monitor: one tick of the nine-tick cycle, and its on/off switch.
  void timUpdate_Timer();
  void cmdUpdate_Click();

  // Watched threads (form_main_watch.cpp): the checks' tick, Ctrl+D on the open thread,
  // a link of the list, opening one (at its first unread comment, or at a reply), the next
  // with something new, and taking one off the list.
  void timWatch_Timer();
  void cmdWatch_Click();
  void cmdWatchList_Click();
  void WatchLink(const std::string& href, bool watch);
  void OpenWatched(const board::ThreadKey& key, int at = 0);
  void NextUnread_Click();
  void Unwatch(const board::ThreadKey& key);
  // Whether the thread of a link (or the open page) is watched.
  bool IsWatched(const std::string& address);
  // The store, while it can be used; null otherwise.
  store::ThreadStore* Threads();
  std::size_t WatchAnswersOut() const { return poller_.WatchAnswersOut(); }
  monitor::Poller& poller() { return poller_; }

  // The thread in view kept live (form_main_live.cpp): the tick that asks the board when
  // it is due, and the switch (and Ctrl+L) that pauses it for that thread.
  void timLive_Timer();
  void cmdLive_Click();

  // Saved pages (form_main_saved.cpp): the copy shown when the board does not answer, the
  // bar's button that asks the board again, the log search, and a hit opened.
  store::PageArchive* Archive() { return archive_.get(); }
  void cmdRetrySaved_Click();
  void cmdLogSearch_Click();
  void OpenSearchHit(const board::ThreadKey& key, int no);
  // The page in WB1 is a saved copy (nothing of it is recorded or posted).
  bool ShowingSavedCopy() const { return saved_shown_.has_value(); }
  // Side links and the live-camera poll.
  void commandHowtouse_Click();
  void commandChat2_Click();
  void commandCT_Click();
  void Command1_Click();
  void Command2_Click();
  void Timer1_Timer();
  // Whether a background poll's answer is still out.
  bool MonitorAnswerOut() const { return poller_.LampAnswerOut(); }
  bool LiveCamAnswerOut() const { return cam_fetch_ != nullptr; }
  // A page has arrived in the main pane (`url`, as the pane reported it): thread figures,
  // read log, second pane.
  void WB1_NavigateComplete2(const std::string& url);
  // The main pane's page has a new title: the status line follows it.
  void WB1_TitleChange();
  // The board's new-thread form for the current room.
  void cmdPost_Click();
  // The comment form in WB2: what the reader typed into it is kept as a draft until a post
  // of it is accepted. `page` is the address of the page the form is on.
  void WB2_FormTyped(const std::string& page, const std::string& room, const std::string& thread,
                     const std::string& text, bool sending);
  void WB2_PostEnded(bool accepted);
  // A page has arrived in the lower pane: a comment form gets its draft back, and the
  // board's answer to a post of it tells the post's number.
  void WB2_NavigateComplete2(const std::string& url);
  // The form held back a post with nothing in its box.
  void WB2_EmptyCommentRefused();
  // A pane's load goes on for more than a moment: the user sees what is being loaded.
  void WB1_LoadWaiting(const std::string& url);
  // WB1 cannot have `url` (the board does not answer): true when its saved copy was shown
  // in place of the pane's error page.
  bool WB1_LoadFailed(const std::string& url);
  void WB2_LoadWaiting(const std::string& url);
  // A pane has shown its page: a waiting text still on the status line is no longer true,
  // and what the line said before it is said again.
  void PaneArrived();
  // A pane gave up a page and shows its error page instead: said on the status line.
  void WB1_PageAbandoned(const std::string& url, const std::string& why);
  void WB2_PageAbandoned(const std::string& url, const std::string& why);
  // 読込中止 ended a load: said on the status line.
  void SayStopped();
  // A pane's page has stopped answering, or answers again: the reader is told how to get
  // out of it (any navigation of that pane ends the page's process first).
  void WB1_Answering(bool answering);
  void WB2_Answering(bool answering);

  // The reader layer (form_main_reader.cpp): what the panes' own scripts tell, and the
  // context menu's "選択した語を非表示にする".
  void WB1_PageMessage(const std::string& message_json);
  void WB2_PageMessage(const std::string& message_json);
  void ReaderScriptFailed(const std::string& function, const std::string& what);
  void ReaderHideSelection();
  // "この名前を非表示にする": the poster's name of the label the reader's context menu stands
  // on (or whose text is selected); "" when none. Each menu takes it once: a menu the
  // script said nothing of offers no name.
  std::string ReaderTakePointedName();
  void ReaderHideName(const std::string& name);
  // The reader confirmed `text` (as it stood in the confirmation's field).
  void ReaderHideConfirmed(reader::HideKind kind, const std::string& text);
  // "非表示の設定" from the main pane's menu: with the page's selection typed in when
  // `with_selection`.
  void ReaderShowHideList(bool with_selection);
  // A newer copy of the thread in view (its page's text): the comments the page lacks join
  // it where they belong.
  void ReaderStage(const std::string& page_text);
  // The model of the thread in view; null when the main pane shows none.
  const reader::ThreadModel* ReaderModel() const { return reader_.model.get(); }
  // The program's list of hidden words and names, read on first use.
  reader::HideListStore& HideList();

  void LoadSettei();
  void SaveSettei();
  void MakeSearchUrl();
  void ShowThreadList();
  // The thread list has arrived in WB1 (`url`): the status line says it is there, and its
  // links get their marks.
  void ListArrived(const std::string& url);
  // The list's switch: one line per thread, or the board's own lines. Kept for the lists
  // that follow.
  void ChooseListView(bool by_thread);
  bool ListByThread() const { return list_by_thread_; }

  const Endpoints& endpoints() const { return endpoints_; }
  // The last-access date as textLast_Access shows it.
  std::string LastAccessShown() const { return c_.textLast_Access.Text(); }

  // The update-check flag of RoomTable row `row` (ValuePelo … ValueRimaso).
  std::string& RoomFlag(std::size_t row);
  const std::string& RoomFlag(std::size_t row) const;

  // Variables of formMain.
  std::string Path_Name;
  std::string handle;
  std::string pass;
  std::string mail;
  std::string homepage;
  LastAccess last_access;
  std::string ValuePelo, ValueOruki, ValueZabe, ValueKune, ValueTabeno, ValueRimaso;
  std::string para0;
  std::string para2;
  std::string surl;
  std::string status;
  std::int16_t update = 0;
  std::int16_t update_counter = 0;
  std::string bbs_number;

 private:
  SettingsValues CollectSettings() const;
  void NoteUnreadableSettings(const std::string& cause);
  void ApplySettings(const SettingsValues& values);
  void SetDefaultIdentity();
  void MakeRoomCurrent(std::size_t row);
  // Puts a room's indicator out, as choosing or listing the room does.
  void PutOutIndicator(std::size_t row);
  // What the poller finds, shown in the window.
  monitor::PollerReports PollerReportsToWindow();
  // The monitor has lit room `row`: the lamp, kept for the next start, and a notice.
  void RoomLit(std::size_t row);
  // A lamp lit (or put out) is kept in the store, so a restart lights it again.
  void KeepLamp(std::size_t row, bool lit);
  // The monitor has lit room `row`: a notice on the desktop unless the user is here.
  void NoticeRoomLit(std::size_t row);
  void WatchedChanged();
  void NewReplies(const board::ThreadKey& key, const std::string& title,
                  const std::vector<int>& replies);
  std::int64_t SteadyMs() const;
  // Opens the thread store in the program folder, with what the older files kept.
  void OpenThreadStore();
  // Says what went wrong with the store, once.
  void SayStoreProblem();
  // The sign on the open thread: watched or not.
  void ShowWatchSign();
  // The thread of the page in WB1 (by its address, else the current room and bbs_number).
  std::optional<board::ThreadKey> ArrivedThread() const;
  // The reader's own comments in the thread of `address`, and one more the board took;
  // the store's trouble is said on the status line.
  std::vector<int> OwnCommentsOf(const std::string& address);
  void RecordOwnComment(const std::string& address, int number);
  // WB1 shows the thread list (`url`): mark its links from the current room's read log,
  // and show a list of comments one line per thread.
  void MarkThreadList(const std::string& url);
  void Timer1_Answer(const platform::FetchResult& answer);
  // Asks WB1 for the bytes it received for `url`; the comment form follows from them.
  // `notices` make the status line again should the form add a notice.
  void AskForCommentForm(const std::string& url, std::vector<std::string> notices);
  void CommentFormPageRead(const platform::BrowserPane::ReceivedPage& page,
                           const board::CommentFormFields& fields,
                           std::vector<std::string> notices);
  // The comment form for the open thread, written and shown in WB2; what went wrong is
  // added to `notices` for the status line.
  void MakeCommentForm(const board::CommentFormFields& fields, std::vector<std::string>& notices);
  // A thread page has arrived in WB1, read before up to `read` (in full): its comments are
  // asked for unless they came already. Notices for the status line (the reader's own first).
  void ReaderArrival(const std::string& url, const reader::ReadState& read,
                     std::vector<std::string>& notices);
  // What the read log (`visit`) and the thread store say of thread page `address`, without
  // recording anything.
  reader::ReadState ReaderReadState(const board::ReadLogVisit& visit, const std::string& address);
  // A new model for the comments of a document in WB1; false when the page is no thread.
  bool ReaderStart(const reader::protocol::ReaderComments& m);
  // Hands the decisions to the page in view.
  void ReaderApply(bool jump, reader::ThreadDelta delta, bool reveal = true);
  // "新着 N 件" and the like, ahead of what the status line shows.
  void ReaderSay(const std::string& note);
  // The full count the thread store keeps for the open thread, and the one it keeps now;
  // a store that cannot be used is added to `notices` once.
  std::optional<int> RememberedReadCount(std::vector<std::string>& notices);
  void RecordFullReadCount(int count, std::vector<std::string>& notices);
  void ReaderHideWord(const std::string& selected);
  // Asks the reader to confirm what a page handed over as the entry to hide.
  void ReaderProposeHide(reader::HideKind kind, const std::string& handed);
  void ReaderHideListChanged();
  // A thread page arrived: a failure with a copy saved turns into the copy, and the copy's
  // own arrival is handled here; true when the arrival needs nothing more.
  bool SavedCopyArrival(const std::string& url);
  bool ShowSavedCopyOf(const std::string& url);
  void SavedCopyShown(const std::string& url);
  void OpenPageArchive();
  void SaveShownPage(const platform::BrowserPane::ReceivedPage& page, const std::string& title);
  void IndexShownComments(const std::vector<reader::Comment>& comments);
  // The list could not be had: the threads the store knows, in the main pane; false when
  // it knows none.
  bool OfferSavedThreads(const std::string& cause);

  // What the panes' scripts send, one handler per message; a message a pane has no
  // business sending is dropped.
  enum class PaneId { WB1, WB2 };
  template <class M>
  void OnPage(PaneId, const M&) {}
  void OnPage(PaneId from, const reader::protocol::ReaderComments& m);
  void OnPage(PaneId from, const reader::protocol::ReaderTooBig& m);
  void OnPage(PaneId from, const reader::protocol::ReaderApplied& m);
  void OnPage(PaneId from, const reader::protocol::ReaderJump& m);
  void OnPage(PaneId from, const reader::protocol::ReaderSelection& m);
  void OnPage(PaneId from, const reader::protocol::ReaderPointed& m);
  void OnPage(PaneId from, const reader::protocol::ReaderSeen& m);
  void OnPage(PaneId from, const reader::protocol::ReaderSent& m);
  void OnPage(PaneId from, const reader::protocol::PageLinks& m);
  void OnPage(PaneId from, const reader::protocol::PageError& m);
  void OnPage(PaneId from, const reader::protocol::FormTyped& m);
  void OnPage(PaneId from, const reader::protocol::FormEmpty& m);
  void OnPage(PaneId from, const reader::protocol::ListView& m);
  void PageMessage(PaneId from, const std::string& message_json);

  FormMainControls c_;
  FormMainServices s_;
  Endpoints endpoints_;
  FolderChoice folder_;

  // The two polls fetch in the background; a poll whose answer is still out does not start
  // again. Dropping a handle cancels its fetch.
  std::unique_ptr<platform::BackgroundFetch> cam_fetch_;
  // A failing poll is said once on the status line until it succeeds again.
  bool livecam_failing_ = false;
  // What the client knows of threads; null until the program folder is known.
  std::unique_ptr<store::ThreadStore> threads_;
  // The pages shown and their comments, in the same file; null without a usable store.
  std::unique_ptr<store::PageArchive> archive_;
  // A saved copy asked of WB1 in place of a failed page, then shown there.
  struct SavedCopy {
    std::string url;
    std::int64_t saved_at = 0;
  };
  std::optional<SavedCopy> saved_due_, saved_shown_;
  // Why the list last asked for could not be fetched; empty when it was.
  std::string list_trouble_;
  // Every periodic request of the board but the live camera's.
  monitor::Poller poller_;
  // The thread kept live: asked again from its arrival, until another page arrives.
  void LiveArrival(const std::string& url);
  void LiveGrew(const board::ThreadKey& key, const std::string& body, int count);
  void LiveChecked(const board::ThreadKey& key);
  void LiveNews();
  void RecordSeen(int no);
  void ShowLiveSwitch();
  std::optional<board::ThreadKey> live_key_;
  std::string live_checked_at_;  // "H:mm:ss" of the last check (the arrival counts)
  struct LiveShown {
    bool on = false;
    std::string tooltip;
    bool operator==(const LiveShown&) const = default;
  };
  std::optional<LiveShown> live_shown_;
  // A thread to open at a comment (a reply a notice told of), until it arrives.
  std::optional<std::pair<board::ThreadKey, int>> open_at_;
  // Set when "nobaru.ini" was there but could not be read: what it holds is unknown, so
  // this run never writes over it.
  std::string unreadable_settings_;
  // The room and thread of a comment form sent, until the board's answer to it has ended.
  std::optional<board::Draft> sending_;
  // The last list made, when it could not be written to "wb1.htm": shown from here.
  std::optional<std::string> unsaved_list_;
  bool unsaved_list_said_ = false;
  // The status text a waiting load put there, while it is there, and the text it replaced.
  std::string waiting_text_, before_waiting_;
  void ShowWaiting(const std::string& text);
  std::string unanswering_text_;
  void PaneAnswering(bool answering, const std::string& text);
  // The list command's address is the search since the last access (a line per comment);
  // the list last written is such an answer; it is written and not yet in view.
  bool surl_is_search_ = false, list_of_comments_ = false, list_due_ = false;
  bool list_by_thread_ = true;

  // The thread page in view in WB1 and its model. A page's comments may come before its
  // arrival is handled, or after it.
  struct ReaderPage {
    std::string url, room, thread;
    std::string document;  // the token of the document the model is of
    std::unique_ptr<reader::ThreadModel> model;
    PageVisit visit;
    bool arrived = false;  // WB1_NavigateComplete2 has handled the page
    std::string note;      // said once the page's status line is made
  } reader_;
  // The label under the pointer at the main pane's last context menu, as the reader's
  // script found it in the page at `url`.
  struct {
    std::string url, label;
  } pointed_;
  // The next Reader.Selection is for "非表示の設定", not for hiding.
  bool selection_for_list_ = false;
  // What the arrival found for a page whose comments have not come yet.
  struct ReaderArrived {
    std::string url;
    reader::ReadState read;
  };
  std::optional<ReaderArrived> reader_arrived_;
  struct Posting {
    std::string room, thread;
    int number = 0;
  };
  std::optional<Posting> posting_;  // a post of our form the board took, until its answer
  std::optional<Posting> posted_;   // a post the board took, until its thread arrives
  std::unique_ptr<reader::HideListStore> hide_list_;
  // The comment form's pending read of WB1's page: dropped by the next arrival, so a form
  // is only ever made for the page still in view.
  std::shared_ptr<const bool> form_read_;
  // The page whose title the status line shows, with what stands before the title, and
  // the line as last set: the title follows until another page arrives or the line is
  // used for something else.
  struct TitleShown {
    std::string url, notices, line;
  };
  std::optional<TitleShown> title_shown_;
};

}  // namespace nobaru::main_window
