#pragma once

// What the client knows of each thread beyond the read logs: its title, the full count
// last seen on the board, how far the reader has read, the reader's own comments and the
// replies to them, whether it is watched and when it was last checked; and which room
// lamps are lit and not yet visited. One SQLite file in the program folder.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/thread_key.h"

struct sqlite3;

namespace nobaru::store {

class Database;

inline constexpr const char* kStoreFileName = "nobaru.db";
// What the version of the schema this program reads and writes.
inline constexpr int kSchemaVersion = 4;

struct ThreadRecord {
  board::ThreadKey key;
  std::string title;
  int board_count = 0;  // the full count last seen on the board
  int read_count = 0;   // the full count the reader has read up to
  bool watched = false;
  std::int64_t checked_at = 0;  // when a check last saw its count (seconds since the epoch)
  std::int64_t new_at = 0;      // when its count was last seen to grow
  int replies_checked = 0;      // its comments up to this one were looked at for replies
  std::vector<int> own;         // the reader's own comments, ascending
  std::vector<int> replies;     // comments that answer one of them, ascending

  // Comments on the board the reader has not read.
  int NewCount() const { return board_count > read_count ? board_count - read_count : 0; }
  // Replies among them.
  int NewReplies() const;
  bool operator==(const ThreadRecord&) const = default;
};

// A thread as a room's list shows it.
struct SeenThread {
  board::ThreadKey key;
  int count = 0;
  std::string title;
};

// A watched thread whose count a check saw grow.
struct Growth {
  board::ThreadKey key;
  int before = 0, after = 0;
  bool has_own = false;  // the reader has comments there: its page tells the replies
};

// The files whose content the store takes over when it is first made.
struct ImportFiles {
  std::string read_counts;   // "room,thread,count" lines
  std::string own_comments;  // "room,thread,n,n,…" lines
};

class ThreadStore {
 public:
  // Opens the store at `path`, making it when it is not there (and then reading `import`
  // into it, in the same transaction). Never throws: a store that cannot be opened, is
  // damaged or was made by a newer release is left exactly as it is, and unusable.
  explicit ThreadStore(const std::string& path, const ImportFiles& import = {});
  ~ThreadStore();
  ThreadStore(const ThreadStore&) = delete;
  ThreadStore& operator=(const ThreadStore&) = delete;

  bool Usable() const { return db_ != nullptr; }
  // What went wrong, in Japanese, once: "" until something fails, and after it was taken
  // until something fails anew after a success.
  std::string TakeProblem();

  // Reading: nothing (or empty) when the thread is unknown or the store is unusable.
  std::optional<ThreadRecord> Find(const board::ThreadKey& key);
  std::vector<ThreadRecord> Watched();
  std::set<std::string> WatchedRooms();
  std::set<std::string> LitRooms();

  // Each change is one transaction; false when it could not be made.
  // The reader has read the thread up to `read_count` (the board had at least that many).
  bool RecordRead(const board::ThreadKey& key, int read_count, const std::string& title);
  bool SetWatched(const board::ThreadKey& key, bool watched, const std::string& title = "");
  bool AddOwnComment(const board::ThreadKey& key, int number);
  // A check of `room`'s list at `now`: the counts it showed. Counts only grow; the watched
  // threads that grew are returned (nothing when the store could not take them).
  std::vector<Growth> RecordCounts(const std::vector<SeenThread>& seen, std::int64_t now);
  // Replies found in the thread's page, whose comments up to `checked_up_to` were looked
  // at: those not known before are returned, ascending.
  std::vector<int> RecordReplies(const board::ThreadKey& key, const std::vector<int>& replies,
                                 int checked_up_to);
  bool SetRoomLit(const std::string& room, bool lit);

  // The journal of changes has grown past a fold's worth: `fold` has it folded into the
  // file off this thread (a fold copies megabytes). Without one the store folds it itself.
  void FoldJournalWith(std::function<void()> fold) { fold_ = std::move(fold); }

 private:
  static constexpr int kJournalPages = 1000;
  static int JournalGrown(void* self, sqlite3* db, const char* name, int pages);
  // Runs `change`; on failure notes the problem (and gives up the store when damaged).
  template <typename Change>
  bool Write(Change&& change);
  template <typename Read>
  bool ReadWith(Read&& read);
  // The first column of every row `sql` gives.
  std::set<std::string> Texts(const char* sql);
  void Broken(const std::string& problem);
  void Failed(const std::string& problem);

  std::string path_;
  std::function<void()> fold_;
  std::unique_ptr<Database> db_;
  std::string problem_;
  bool said_ = false;
};

}  // namespace nobaru::store
