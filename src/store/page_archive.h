#pragma once

// Everything read stays readable: the newest copy of each thread page the main pane
// showed (its bytes as the board served them, compressed, with the time), and the comments
// the reader layer found in the pages, in a full-text index. Both live in the thread
// store's file. Saving, searching and dropping run on threads of their own, each with its
// own connection; their answers come back through `Deliver` to the thread that asked.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/thread_key.h"
#include "store/worker.h"

namespace nobaru::store {

class Database;

// Hands a finished job's answer to the window's thread; called from a worker's thread.
using Deliver = std::function<void(std::function<void()>)>;

// A page as the pane received it.
struct PageCopy {
  board::ThreadKey key;
  std::string url;      // the whole thread's address, with its count
  std::string title;    // the page's title, or empty
  std::string charset;  // as served, or empty (then the page's own declaration holds)
  std::string bytes;
  std::int64_t saved_at = 0;  // seconds since the epoch
};

// A comment as the reader layer found it in a page.
struct FoundComment {
  int no = 0;
  std::string label;  // its label's line: number, name, date
  std::string text;
};

struct SavedPage {
  std::string url, title, charset, bytes;
  std::int64_t saved_at = 0;
};

// What the log search is asked: words, and filters (empty or 0: none).
struct CommentQuery {
  std::string text;
  std::string room;
  std::string name;          // part of the name
  std::int64_t from = 0;     // yyyymmddhhmmss bounds of when it was written, inclusive
  std::int64_t to = 0;
  int limit = 50;            // hits for one screen
  int offset = 0;
};

struct CommentHit {
  board::ThreadKey key;
  std::string title;
  int no = 0;
  std::string name, posted, text;
  bool operator==(const CommentHit&) const = default;
};

struct SearchAnswer {
  CommentQuery query;
  std::vector<CommentHit> hits;  // newest first
  bool more = false;             // more hits after these
  std::string problem;           // in Japanese, when the search could not be made
  double ms = 0;                 // the search's own time
};

struct ArchiveSize {
  std::int64_t file_bytes = 0;  // the store's file and its journal
  std::int64_t pages = 0, comments = 0;
  std::int64_t oldest = 0;      // when the oldest page was saved; 0 with none
  std::string problem;
};

struct DropAnswer {
  std::int64_t pages = 0, comments = 0;  // dropped
  ArchiveSize size;                      // after
  std::string problem;
};

// A thread the store can offer when the board's list cannot be had.
struct OfferedThread {
  board::ThreadKey key;
  std::string title;
  std::string url;            // of the page saved; empty when none is
  std::int64_t saved_at = 0;  // 0: no page saved
  int count = 0;              // the count the board last showed, for a thread without a page
  bool watched = false;
};

// Whether a page of the thread at `new_url` takes the place of the copy saved from
// `old_url`: unless it holds fewer comments (an older page come back to from the history).
bool ReplacesSavedCopy(const std::string& old_url, const std::string& new_url);

class PageArchive {
 public:
  // `path` is the thread store's file, made and brought to its version already.
  // `pragmas` run first on each of the archive's connections (tests cap the file's size).
  PageArchive(std::string path, Deliver deliver, Worker::Mode mode = Worker::Mode::Thread,
              std::string pragmas = "");
  // Saves still queued are finished; searches still queued are dropped.
  ~PageArchive();
  PageArchive(const PageArchive&) = delete;
  PageArchive& operator=(const PageArchive&) = delete;

  // Off the caller's thread. A save that fails is said once through the problem handler,
  // and again only after one has succeeded.
  void SavePage(PageCopy page);
  void IndexComments(const board::ThreadKey& key, std::vector<FoundComment> comments,
                     std::int64_t seen_at);
  void OnProblem(std::function<void(const std::string& problem)> said) { said_ = std::move(said); }

  // A newer search makes an older one still waiting go unanswered.
  void Search(CommentQuery query, std::function<void(const SearchAnswer&)> done);
  // Drops the pages saved before `moment` (seconds since the epoch) and their comments.
  void DropBefore(std::int64_t moment, std::function<void(const DropAnswer&)> done);
  void Measure(std::function<void(const ArchiveSize&)> done);
  // Folds the store's journal into its file, on the saving thread.
  void FoldJournal();

  // On the caller's thread: quick reads of one row or a few.
  std::optional<SavedPage> Find(const board::ThreadKey& key);
  // The watched threads, then the `recent` others saved most recently.
  std::vector<OfferedThread> Offered(int recent);

  // Jobs not yet done on the saving thread (tests and benchmarks wait for them).
  std::size_t SavesPending() const { return saver_.Pending(); }

 private:
  void Say(const std::string& problem);
  Database* Reader();

  std::string path_;
  std::string pragmas_;
  Deliver deliver_;
  std::function<void(const std::string&)> said_;
  // Answers delivered after the archive is gone are dropped (checked on the window's thread).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Set on the saving thread only.
  bool failing_ = false;
  std::atomic<bool> fold_asked_{false};
  std::shared_ptr<std::atomic<unsigned>> search_serial_ =
      std::make_shared<std::atomic<unsigned>>(0);
  std::unique_ptr<Database> reader_;
  std::string reader_problem_;
  Worker saver_;
  Worker searcher_;
};

}  // namespace nobaru::store
