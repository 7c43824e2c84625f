#include "store/thread_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <string_view>

#include "core/text_file.h"
#include "store/sqlite.h"

namespace nobaru::store {

namespace {

// Migration n brings the schema from version n to n + 1; each runs in the transaction
// that also sets user_version, so a store is at one version or the next, never between.
constexpr std::string_view kMigrations[] = {
    R"sql(
CREATE TABLE threads(
  room TEXT NOT NULL,
  number TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  board_count INTEGER NOT NULL DEFAULT 0,
  read_count INTEGER NOT NULL DEFAULT 0,
  watched INTEGER NOT NULL DEFAULT 0,
  checked_at INTEGER NOT NULL DEFAULT 0,
  new_at INTEGER NOT NULL DEFAULT 0,
  replies_checked INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(room, number)) WITHOUT ROWID;
CREATE INDEX threads_watched ON threads(room) WHERE watched = 1;
CREATE TABLE own_comments(
  room TEXT NOT NULL, number TEXT NOT NULL, comment INTEGER NOT NULL,
  PRIMARY KEY(room, number, comment)) WITHOUT ROWID;
CREATE TABLE replies(
  room TEXT NOT NULL, number TEXT NOT NULL, comment INTEGER NOT NULL,
  PRIMARY KEY(room, number, comment)) WITHOUT ROWID;
CREATE TABLE lit_rooms(room TEXT PRIMARY KEY) WITHOUT ROWID;
)sql",
    // The newest copy of each thread page shown (its bytes as served, compressed), and the
    // comments found in the pages, with an index of their text by trigrams: Japanese has
    // no spaces between words. The index holds no text of its own; triggers kept it (the
    // next version drops them).
    R"sql(
CREATE TABLE saved_pages(
  id INTEGER PRIMARY KEY,
  room TEXT NOT NULL,
  number TEXT NOT NULL,
  url TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  saved_at INTEGER NOT NULL,
  charset TEXT NOT NULL DEFAULT '',
  size INTEGER NOT NULL,
  body BLOB NOT NULL,
  UNIQUE(room, number));
CREATE INDEX saved_pages_saved_at ON saved_pages(saved_at);
CREATE TABLE saved_comments(
  id INTEGER PRIMARY KEY,
  room TEXT NOT NULL,
  number TEXT NOT NULL,
  comment INTEGER NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  posted TEXT NOT NULL DEFAULT '',
  moment INTEGER NOT NULL DEFAULT 0,
  body TEXT NOT NULL,
  UNIQUE(room, number, comment));
CREATE INDEX saved_comments_newest ON saved_comments(moment DESC, id DESC);
CREATE VIRTUAL TABLE comment_text USING fts5(
  body, content='saved_comments', content_rowid='id', tokenize='trigram');
CREATE TRIGGER saved_comments_added AFTER INSERT ON saved_comments BEGIN
  INSERT INTO comment_text(rowid, body) VALUES(new.id, new.body);
END;
CREATE TRIGGER saved_comments_dropped AFTER DELETE ON saved_comments BEGIN
  INSERT INTO comment_text(comment_text, rowid, body) VALUES('delete', old.id, old.body);
END;
CREATE TRIGGER saved_comments_changed AFTER UPDATE OF body ON saved_comments BEGIN
  INSERT INTO comment_text(comment_text, rowid, body) VALUES('delete', old.id, old.body);
  INSERT INTO comment_text(rowid, body) VALUES(new.id, new.body);
END;
)sql",
    // The code that changes the comments keeps their index, in the same transaction: a
    // trigger made FTS5 write its pending terms out once per row, three times the work.
    // The index's segments are merged in small steps of their own after each save, not
    // within a save's transaction, where a merge held the store from the window for 50 ms.
    R"sql(
DROP TRIGGER saved_comments_added;
DROP TRIGGER saved_comments_dropped;
DROP TRIGGER saved_comments_changed;
INSERT INTO comment_text(comment_text, rank) VALUES('automerge', 0);
)sql",
    // Words of one or two characters, which no trigram is, are found from the index's
    // trigrams that begin with them, and from the comments' last two characters, where no
    // trigram begins: a plain scan of every comment took longer than the reader waits.
    R"sql(
CREATE INDEX saved_comments_last ON saved_comments(lower(substr(body, -1)));
CREATE INDEX saved_comments_last_two ON saved_comments(lower(substr(body, -2)));
CREATE VIRTUAL TABLE IF NOT EXISTS comment_terms USING fts5vocab(comment_text, row);
)sql",
};
static_assert(std::size(kMigrations) == kSchemaVersion);

const std::string kName = kStoreFileName;

std::string DamagedText() {
  return "スレッドの記録 " + kName + " が壊れています。上書きせずに残し、既読は既読記録から読みます。";
}

int Number(std::string_view field) {
  int n = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), n);
  return ec == std::errc() && end == field.data() + field.size() && n > 0 ? n : 0;
}

// "room,thread,n,n,…" lines of a file; a missing file has none. Lines that name no thread
// and numbers that are none are passed over, as the files' own readers did.
std::vector<std::pair<board::ThreadKey, std::vector<int>>> ThreadLines(const std::string& path) {
  std::vector<std::pair<board::ThreadKey, std::vector<int>>> out;
  if (path.empty()) return out;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return out;
  for (const std::string& line : ReadTextLines(path)) {
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos;) {
      fields.push_back(rest.substr(0, comma));
      rest.remove_prefix(comma + 1);
    }
    fields.push_back(rest);
    if (fields.size() < 3) continue;
    const auto key = board::ThreadKey::Make(fields[0], fields[1]);
    if (!key) continue;
    std::vector<int> numbers;
    for (std::size_t i = 2; i < fields.size(); ++i)
      if (const int n = Number(fields[i])) numbers.push_back(n);
    if (!numbers.empty()) out.emplace_back(*key, std::move(numbers));
  }
  return out;
}

void Import(Database& db, const ImportFiles& files) {
  // A later line for the same thread is the newer one, as in the files.
  Statement read = db.Prepare(
      "INSERT INTO threads(room, number, board_count, read_count) VALUES(?1, ?2, ?3, ?3) "
      "ON CONFLICT DO UPDATE SET board_count = ?3, read_count = ?3");
  for (const auto& [key, numbers] : ThreadLines(files.read_counts)) {
    read.Bind(1, key.room).Bind(2, key.number).Bind(3, numbers.back()).Run();
    read.Reset();
  }
  Statement own = db.Prepare(
      "INSERT OR IGNORE INTO own_comments(room, number, comment) VALUES(?1, ?2, ?3)");
  Statement thread =
      db.Prepare("INSERT OR IGNORE INTO threads(room, number) VALUES(?1, ?2)");
  for (const auto& [key, numbers] : ThreadLines(files.own_comments)) {
    thread.Bind(1, key.room).Bind(2, key.number).Run();
    thread.Reset();
    for (const int n : numbers) {
      own.Bind(1, key.room).Bind(2, key.number).Bind(3, n).Run();
      own.Reset();
    }
  }
}

void EnsureThread(Database& db, const board::ThreadKey& key) {
  db.Prepare("INSERT OR IGNORE INTO threads(room, number) VALUES(?1, ?2)")
      .Bind(1, key.room)
      .Bind(2, key.number)
      .Run();
}

std::vector<int> Numbers(Database& db, const char* table, const board::ThreadKey& key) {
  Statement s = db.Prepare(std::string("SELECT comment FROM ") + table +
                           " WHERE room = ?1 AND number = ?2 ORDER BY comment");
  s.Bind(1, key.room).Bind(2, key.number);
  std::vector<int> out;
  while (s.Step()) out.push_back(static_cast<int>(s.Int(0)));
  return out;
}

constexpr const char* kColumns =
    "room, number, title, board_count, read_count, watched, checked_at, new_at, "
    "replies_checked";

ThreadRecord RecordOf(Database& db, const Statement& s) {
  ThreadRecord r;
  r.key = board::ThreadKey{s.Text(0), s.Text(1)};
  r.title = s.Text(2);
  r.board_count = static_cast<int>(s.Int(3));
  r.read_count = static_cast<int>(s.Int(4));
  r.watched = s.Int(5) != 0;
  r.checked_at = s.Int(6);
  r.new_at = s.Int(7);
  r.replies_checked = static_cast<int>(s.Int(8));
  r.own = Numbers(db, "own_comments", r.key);
  r.replies = Numbers(db, "replies", r.key);
  return r;
}

}  // namespace

int ThreadRecord::NewReplies() const {
  return static_cast<int>(
      std::count_if(replies.begin(), replies.end(), [this](int n) { return n > read_count; }));
}

ThreadStore::ThreadStore(const std::string& path, const ImportFiles& import) : path_(path) {
  try {
    auto db = std::make_unique<Database>(path, true);
    // Read before anything is set: a file that is not ours, or is a newer release's,
    // stays exactly as it is.
    int version = 0;
    {
      Statement version_query = db->Prepare("PRAGMA user_version");
      version_query.Step();
      version = static_cast<int>(version_query.Int(0));
    }
    if (version > kSchemaVersion) {
      Broken("スレッドの記録 " + kName +
             " は新しい版ののばるが作ったものなので、使わずにそのまま残します。");
      return;
    }
    // Space that dropped pages free goes back to the disk (only settable before the first
    // table; an older store gets it below).
    if (version == 0) db->Exec("PRAGMA auto_vacuum=INCREMENTAL");
    db->Exec("PRAGMA journal_mode=WAL");
    // With WAL a commit is in the file once the call returns: a killed program loses
    // nothing committed; only the machine losing power may cost the last few.
    db->Exec("PRAGMA synchronous=NORMAL");
    sqlite3_wal_hook(db->Handle(), &ThreadStore::JournalGrown, this);
    if (version < kSchemaVersion) {
      Transaction t(*db);
      for (int v = version; v < kSchemaVersion; ++v) db->Exec(kMigrations[v]);
      if (version == 0) Import(*db, import);
      db->Exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
      t.Commit();
      // A store made before pages were saved holds little yet: rebuilt once so that it, too,
      // gives back what dropped pages free.
      bool vacuum_off = false;
      {
        Statement mode = db->Prepare("PRAGMA auto_vacuum");
        vacuum_off = mode.Step() && mode.Int(0) == 0;
      }
      if (vacuum_off) db->Exec("PRAGMA auto_vacuum=INCREMENTAL; VACUUM");
    }
    db_ = std::move(db);
  } catch (const SqliteFailure& e) {
    Broken(e.Damaged() ? DamagedText()
                       : "スレッドの記録 " + kName + " を開けませんでした（" + e.what() +
                             "）。既読は既読記録から読みます。");
  } catch (const Failure& e) {
    // An older file to bring in could not be read: nothing is made, and the next start
    // tries again.
    Broken("スレッドの記録を作れませんでした（" + std::string(e.what()) + "）。");
  }
}

ThreadStore::~ThreadStore() = default;

int ThreadStore::JournalGrown(void* self, sqlite3* db, const char* name, int pages) {
  if (pages < kJournalPages) return SQLITE_OK;
  auto* store = static_cast<ThreadStore*>(self);
  if (store->fold_)
    store->fold_();
  else
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

void ThreadStore::Broken(const std::string& problem) {
  db_.reset();
  if (problem_.empty()) {
    problem_ = problem;
    said_ = false;
  }
}

void ThreadStore::Failed(const std::string& problem) {
  if (problem_.empty()) said_ = false;
  problem_ = problem;
}

std::string ThreadStore::TakeProblem() {
  if (said_ || problem_.empty()) return "";
  said_ = true;
  return problem_;
}

template <typename Change>
bool ThreadStore::Write(Change&& change) {
  if (!db_) return false;
  try {
    Transaction t(*db_);
    change(*db_);
    t.Commit();
    if (db_) {
      problem_.clear();
      said_ = false;
    }
    return true;
  } catch (const SqliteFailure& e) {
    if (e.Damaged())
      Broken(DamagedText());
    else
      Failed("スレッドの記録 " + kName + " に書き込めませんでした（" + e.what() + "）。");
    return false;
  }
}

template <typename Read>
bool ThreadStore::ReadWith(Read&& read) {
  if (!db_) return false;
  try {
    read(*db_);
    return true;
  } catch (const SqliteFailure& e) {
    if (e.Damaged())
      Broken(DamagedText());
    else
      Failed("スレッドの記録 " + kName + " を読めませんでした（" + e.what() + "）。");
    return false;
  }
}

std::optional<ThreadRecord> ThreadStore::Find(const board::ThreadKey& key) {
  std::optional<ThreadRecord> found;
  ReadWith([&](Database& db) {
    Statement s = db.Prepare(std::string("SELECT ") + kColumns +
                             " FROM threads WHERE room = ?1 AND number = ?2");
    s.Bind(1, key.room).Bind(2, key.number);
    if (s.Step()) found = RecordOf(db, s);
  });
  return found;
}

std::vector<ThreadRecord> ThreadStore::Watched() {
  std::vector<ThreadRecord> out;
  ReadWith([&](Database& db) {
    Statement s = db.Prepare(std::string("SELECT ") + kColumns +
                             " FROM threads WHERE watched = 1 ORDER BY room, number");
    while (s.Step()) out.push_back(RecordOf(db, s));
  });
  return out;
}

std::set<std::string> ThreadStore::Texts(const char* sql) {
  std::set<std::string> out;
  ReadWith([&](Database& db) {
    Statement s = db.Prepare(sql);
    while (s.Step()) out.insert(s.Text(0));
  });
  return out;
}

std::set<std::string> ThreadStore::WatchedRooms() {
  return Texts("SELECT DISTINCT room FROM threads WHERE watched = 1");
}

std::set<std::string> ThreadStore::LitRooms() { return Texts("SELECT room FROM lit_rooms"); }

bool ThreadStore::RecordRead(const board::ThreadKey& key, int read_count,
                             const std::string& title) {
  return Write([&](Database& db) {
    EnsureThread(db, key);
    db.Prepare(
          "UPDATE threads SET read_count = ?3, board_count = max(board_count, ?3), "
          "title = CASE WHEN ?4 = '' THEN title ELSE ?4 END WHERE room = ?1 AND number = ?2")
        .Bind(1, key.room)
        .Bind(2, key.number)
        .Bind(3, read_count)
        .Bind(4, title)
        .Run();
  });
}

bool ThreadStore::SetWatched(const board::ThreadKey& key, bool watched,
                             const std::string& title) {
  return Write([&](Database& db) {
    EnsureThread(db, key);
    db.Prepare(
          "UPDATE threads SET watched = ?3, "
          "title = CASE WHEN ?4 = '' THEN title ELSE ?4 END WHERE room = ?1 AND number = ?2")
        .Bind(1, key.room)
        .Bind(2, key.number)
        .Bind(3, watched ? 1 : 0)
        .Bind(4, title)
        .Run();
  });
}

bool ThreadStore::AddOwnComment(const board::ThreadKey& key, int number) {
  if (number <= 0) return false;
  return Write([&](Database& db) {
    EnsureThread(db, key);
    db.Prepare("INSERT OR IGNORE INTO own_comments(room, number, comment) VALUES(?1, ?2, ?3)")
        .Bind(1, key.room)
        .Bind(2, key.number)
        .Bind(3, number)
        .Run();
    // One's own comment is read, and the replies looked for come after it.
    db.Prepare(
          "UPDATE threads SET board_count = max(board_count, ?3) WHERE room = ?1 AND number = ?2")
        .Bind(1, key.room)
        .Bind(2, key.number)
        .Bind(3, number)
        .Run();
  });
}

std::vector<Growth> ThreadStore::RecordCounts(const std::vector<SeenThread>& seen,
                                              std::int64_t now) {
  std::vector<Growth> grown;
  const bool done = Write([&](Database& db) {
    grown.clear();
    Statement find = db.Prepare(
        "SELECT board_count, watched, EXISTS(SELECT 1 FROM own_comments o WHERE o.room = ?1 "
        "AND o.number = ?2) FROM threads WHERE room = ?1 AND number = ?2");
    Statement update = db.Prepare(
        "UPDATE threads SET board_count = max(board_count, ?3), checked_at = ?4, "
        "new_at = CASE WHEN ?3 > board_count THEN ?4 ELSE new_at END, "
        "title = CASE WHEN ?5 = '' THEN title ELSE ?5 END WHERE room = ?1 AND number = ?2");
    for (const SeenThread& t : seen) {
      find.Bind(1, t.key.room).Bind(2, t.key.number);
      // Only threads the store knows are kept: a list names many the reader never opened.
      if (!find.Step()) {
        find.Reset();
        continue;
      }
      const int before = static_cast<int>(find.Int(0));
      const bool watched = find.Int(1) != 0, own = find.Int(2) != 0;
      find.Reset();
      update.Bind(1, t.key.room).Bind(2, t.key.number).Bind(3, t.count).Bind(4, now);
      update.Bind(5, t.title).Run();
      update.Reset();
      if (watched && t.count > before) grown.push_back({t.key, before, t.count, own});
    }
  });
  if (!done) grown.clear();
  return grown;
}

std::vector<int> ThreadStore::RecordReplies(const board::ThreadKey& key,
                                            const std::vector<int>& replies, int checked_up_to) {
  std::vector<int> added;
  const bool done = Write([&](Database& db) {
    added.clear();
    EnsureThread(db, key);
    Statement insert =
        db.Prepare("INSERT OR IGNORE INTO replies(room, number, comment) VALUES(?1, ?2, ?3)");
    for (const int n : replies) {
      insert.Bind(1, key.room).Bind(2, key.number).Bind(3, n).Run();
      if (db.Changes() > 0) added.push_back(n);
      insert.Reset();
    }
    db.Prepare(
          "UPDATE threads SET replies_checked = max(replies_checked, ?3) "
          "WHERE room = ?1 AND number = ?2")
        .Bind(1, key.room)
        .Bind(2, key.number)
        .Bind(3, checked_up_to)
        .Run();
  });
  if (!done) return {};
  std::sort(added.begin(), added.end());
  return added;
}

bool ThreadStore::SetRoomLit(const std::string& room, bool lit) {
  return Write([&](Database& db) {
    db.Prepare(lit ? "INSERT OR IGNORE INTO lit_rooms(room) VALUES(?1)"
                   : "DELETE FROM lit_rooms WHERE room = ?1")
        .Bind(1, room)
        .Run();
  });
}

}  // namespace nobaru::store
