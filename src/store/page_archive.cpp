#include "store/page_archive.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "board/comment_label.h"
#include "board/thread_address.h"
#include "core/date_time.h"
#include "core/failure.h"
#include "store/compression.h"
#include "store/search_terms.h"
#include "store/sqlite.h"

namespace nobaru::store {

namespace {

// Comments indexed in one transaction at most (a few milliseconds of the writer's lock).
constexpr std::size_t kCommentsPerChange = 200;

// Rows looked through first, newest first, for words too short for the index.
constexpr int kNewestLookedAtFirst = 5000;

// Comments a short word may be in, by the index's count, for its rows to be read through
// the index; beyond that, reading them costs about what a plain scan does.
constexpr std::int64_t kFewRows = 10000;

// Pages of the index merged in one transaction at most.
constexpr int kMergePages = 16;

std::string SaveProblem(const std::string& cause) {
  return "ページを保存できませんでした（" + cause + "）。読むことはこのまま続けられます。";
}

std::string CauseOf(const SqliteFailure& e) {
  if (e.Full()) return "ディスクに空きがありません";
  return e.what();
}

// yyyymmddhhmmss of a moment, for comments whose page gives no date.
std::int64_t MomentKeyOf(std::int64_t seconds) {
  const DateTime t = LocalDateTime(static_cast<std::time_t>(seconds));
  return board::MomentKey(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

ArchiveSize SizeOf(Database& db, const std::string& path) {
  ArchiveSize size;
  for (const std::string& file : {path, path + "-wal"}) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file, ec);
    if (!ec) size.file_bytes += static_cast<std::int64_t>(bytes);
  }
  Statement s = db.Prepare(
      "SELECT (SELECT count(*) FROM saved_pages), (SELECT count(*) FROM saved_comments), "
      "(SELECT coalesce(min(saved_at), 0) FROM saved_pages)");
  if (s.Step()) {
    size.pages = s.Int(0);
    size.comments = s.Int(1);
    size.oldest = s.Int(2);
  }
  return size;
}

// The rows that may hold a word of one or two characters, where the index knows them: the
// comments with a trigram that begins with the word, and those that end with it (no trigram
// begins in a text's last two characters). `sql` takes the word as parameter `first`, the
// end of the range of texts that begin with it as the next and `match` as the one after.
struct ShortWordRows {
  std::string word;
  std::string match;
  std::string sql;
};

std::optional<ShortWordRows> RowsWithShortWord(Database& db, const std::vector<std::string>& short_terms,
                                               int first) {
  const std::string word_at = "?" + std::to_string(first), end_at = "?" + std::to_string(first + 1),
                    match_at = "?" + std::to_string(first + 2);
  for (const std::string& term : short_terms) {
    const std::optional<std::string> word = IndexFolded(term);
    if (!word) continue;
    Statement terms = db.Prepare("SELECT term, doc FROM comment_terms WHERE term >= ?1 AND term < ?2");
    terms.Bind(1, *word).Bind(2, PrefixEnd(*word));
    std::vector<std::string> trigrams;
    std::int64_t rows = 0;
    while (terms.Step()) {
      rows += terms.Int(1);
      if (rows > kFewRows) return std::nullopt;
      trigrams.push_back(terms.Text(0));
    }
    ShortWordRows out{*word, AnyOfMatch(trigrams), ""};
    if (!out.match.empty())
      out.sql = "SELECT rowid FROM comment_text WHERE comment_text MATCH " + match_at + " UNION ALL ";
    out.sql += "SELECT id FROM saved_comments WHERE lower(substr(body, -2)) >= " + word_at +
               " AND lower(substr(body, -2)) < " + end_at;
    if (CharCount(*word) == 1)
      out.sql += " UNION ALL SELECT id FROM saved_comments WHERE lower(substr(body, -1)) = " + word_at;
    return out;
  }
  return std::nullopt;
}

// The hits of one screen: the comments that hold every word and pass the filters, newest
// first. Words of three characters or more are asked of the index; shorter ones are looked
// for in the text itself, in the rows the index says may hold one of them, or with a plain
// scan when it cannot say.
SearchAnswer FindHits(Database& db, const CommentQuery& q) {
  SearchAnswer answer;
  answer.query = q;
  const std::vector<std::string> terms = SearchTerms(q.text);
  const std::string match = IndexMatch(terms);
  std::vector<std::string> short_terms;
  for (const std::string& term : terms)
    if (CharCount(term) < kIndexedLength) short_terms.push_back(term);

  std::string where = "1";
  if (!q.room.empty()) where += " AND c.room = ?2";
  if (!q.name.empty()) where += " AND c.name LIKE ?3 ESCAPE '\\'";
  if (q.from > 0) where += " AND c.moment >= ?4";
  if (q.to > 0) where += " AND c.moment <= ?5";
  for (std::size_t i = 0; i < short_terms.size(); ++i)
    where += " AND c.body LIKE ?" + std::to_string(10 + i) + " ESCAPE '\\'";
  // With a word for the index, its hits are few enough to sort; without one the scan reads
  // the table in its own order (faster than through the newest-first index when hits are
  // rare) and keeps the newest. A common short word fills the screen from the newest rows
  // alone: those are looked through first.
  const auto ask = [&](const std::string& from, const std::function<void(Statement&)>& more_binds = {}) {
    const std::string sql =
        "WITH hits AS (SELECT c.id AS id, c.moment AS moment FROM " + from + " WHERE " + where +
        " ORDER BY c.moment DESC, c.id DESC LIMIT ?6 OFFSET ?7) "
        "SELECT c.room, c.number, c.comment, c.name, c.posted, c.body, "
        "coalesce(nullif(t.title, ''), p.title, '') FROM hits JOIN saved_comments AS c ON c.id = hits.id "
        "LEFT JOIN threads AS t ON t.room = c.room AND t.number = c.number "
        "LEFT JOIN saved_pages AS p ON p.room = c.room AND p.number = c.number "
        "ORDER BY hits.moment DESC, hits.id DESC";
    Statement s = db.Prepare(sql);
    if (!match.empty()) s.Bind(1, match);
    if (!q.room.empty()) s.Bind(2, q.room);
    if (!q.name.empty()) s.Bind(3, LikePattern(q.name));
    if (q.from > 0) s.Bind(4, q.from);
    if (q.to > 0) s.Bind(5, q.to);
    s.Bind(6, q.limit + 1);  // one more says whether there are more
    s.Bind(7, q.offset);
    for (std::size_t i = 0; i < short_terms.size(); ++i)
      s.Bind(10 + static_cast<int>(i), LikePattern(short_terms[i]));
    if (more_binds) more_binds(s);
    answer.hits.clear();
    answer.more = false;
    while (s.Step()) {
      if (static_cast<int>(answer.hits.size()) == q.limit) {
        answer.more = true;
        break;
      }
      CommentHit hit;
      hit.key = board::ThreadKey{s.Text(0), s.Text(1)};
      hit.no = static_cast<int>(s.Int(2));
      hit.name = s.Text(3);
      hit.posted = s.Text(4);
      hit.text = s.Text(5);
      hit.title = s.Text(6);
      answer.hits.push_back(std::move(hit));
    }
  };
  if (!match.empty()) {
    where += " AND comment_text MATCH ?1";
    ask("comment_text JOIN saved_comments AS c ON c.id = comment_text.rowid");
    return answer;
  }
  // The newest rows hold every hit of the screen when they hold one more than it shows:
  // any hit outside them is older than all of them.
  ask("(SELECT * FROM saved_comments ORDER BY moment DESC, id DESC LIMIT " +
      std::to_string(kNewestLookedAtFirst) + ") AS c");
  if (answer.more) return answer;
  // Its parameters follow the short words'.
  const int first = 10 + static_cast<int>(short_terms.size());
  if (const std::optional<ShortWordRows> rows = RowsWithShortWord(db, short_terms, first)) {
    ask("(SELECT * FROM saved_comments WHERE id IN (" + rows->sql + ")) AS c", [&](Statement& s) {
      s.Bind(first, rows->word).Bind(first + 1, PrefixEnd(rows->word));
      if (!rows->match.empty()) s.Bind(first + 2, rows->match);
    });
    return answer;
  }
  ask("saved_comments AS c NOT INDEXED");
  return answer;
}

// The index's segments merged a few pages at a time, each step a transaction of its own,
// until a step finds nothing left to merge (it then changes less than two rows).
void MergeIndex(Database& db) {
  Statement merge = db.Prepare("INSERT INTO comment_text(comment_text, rank) VALUES('merge', ?1)");
  for (;;) {
    Transaction::LetWaitingWritersIn();
    Transaction t(db);
    const std::int64_t before = db.TotalChanges();
    merge.Bind(1, kMergePages).Run();
    merge.Reset();
    const std::int64_t done = db.TotalChanges() - before;
    t.Commit();
    if (done < 2) break;
  }
}

}  // namespace

bool ReplacesSavedCopy(const std::string& old_url, const std::string& new_url) {
  return board::ParseThreadAddress(new_url).shown_count >=
         board::ParseThreadAddress(old_url).shown_count;
}

PageArchive::PageArchive(std::string path, Deliver deliver, Worker::Mode mode,
                         std::string pragmas)
    : path_(std::move(path)),
      pragmas_(std::move(pragmas)),
      deliver_(std::move(deliver)),
      saver_(path_, mode, pragmas_),
      searcher_(path_, mode, pragmas_) {}

PageArchive::~PageArchive() {
  *alive_ = false;
  ++*search_serial_;  // searches still waiting go unanswered
}

void PageArchive::Say(const std::string& problem) {
  // On the saving thread: only the first of a run of failures is said.
  if (failing_) return;
  failing_ = true;
  deliver_([this, alive = alive_, problem] {
    if (*alive && said_) said_(problem);
  });
}

void PageArchive::SavePage(PageCopy page) {
  saver_.Post([this, page = std::move(page)](Database* db, const std::string& why) {
    if (!db) {
      Say(SaveProblem(why));
      return;
    }
    try {
      const std::string body = Compress(page.bytes);
      Transaction::LetWaitingWritersIn();
      Transaction t(*db);
      {
        Statement old = db->Prepare("SELECT url FROM saved_pages WHERE room = ?1 AND number = ?2");
        old.Bind(1, page.key.room).Bind(2, page.key.number);
        if (old.Step() && !ReplacesSavedCopy(old.Text(0), page.url)) return;
      }
      db->Prepare(
            "INSERT INTO saved_pages(room, number, url, title, saved_at, charset, size, body) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(room, number) DO UPDATE SET "
            "url = excluded.url, title = CASE WHEN excluded.title = '' THEN title "
            "ELSE excluded.title END, saved_at = excluded.saved_at, charset = excluded.charset, "
            "size = excluded.size, body = excluded.body")
          .Bind(1, page.key.room)
          .Bind(2, page.key.number)
          .Bind(3, page.url)
          .Bind(4, page.title)
          .Bind(5, page.saved_at)
          .Bind(6, page.charset)
          .Bind(7, static_cast<std::int64_t>(page.bytes.size()))
          .BindBlob(8, body)
          .Run();
      t.Commit();
      failing_ = false;
    } catch (const SqliteFailure& e) {
      Say(SaveProblem(CauseOf(e)));
    } catch (const Failure& e) {
      Say(SaveProblem(e.what()));
    }
  });
}

void PageArchive::IndexComments(const board::ThreadKey& key, std::vector<FoundComment> comments,
                                std::int64_t seen_at) {
  saver_.Post([this, key, comments = std::move(comments), seen_at](Database* db,
                                                                   const std::string& why) {
    if (!db) {
      Say(SaveProblem(why));
      return;
    }
    try {
      const std::int64_t seen = MomentKeyOf(seen_at);
      Statement find = db->Prepare(
          "SELECT id, name, posted, body FROM saved_comments "
          "WHERE room = ?1 AND number = ?2 AND comment = ?3");
      Statement add = db->Prepare(
          "INSERT INTO saved_comments(room, number, comment, name, posted, moment, body) "
          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
      Statement change = db->Prepare(
          "UPDATE saved_comments SET name = ?2, posted = ?3, body = ?4, "
          "moment = CASE WHEN ?3 = '' THEN moment ELSE ?5 END WHERE id = ?1");
      Statement index = db->Prepare("INSERT INTO comment_text(rowid, body) VALUES(?1, ?2)");
      Statement unindex = db->Prepare(
          "INSERT INTO comment_text(comment_text, rowid, body) VALUES('delete', ?1, ?2)");
      const auto run = [](Statement& s) {
        s.Run();
        s.Reset();
      };
      // In parts: the store's one writer at a time is never held long from the window's
      // own changes (each comment stands on its own in the index).
      for (std::size_t begin = 0; begin < comments.size(); begin += kCommentsPerChange) {
        Transaction::LetWaitingWritersIn();
        Transaction t(*db);
        const std::size_t end = std::min(comments.size(), begin + kCommentsPerChange);
        for (std::size_t i = begin; i < end; ++i) {
          const FoundComment& c = comments[i];
          if (c.no <= 0) continue;
          const board::CommentLabel label = board::ParseCommentLabel(c.label, c.text);
          const std::int64_t moment = label.moment ? label.moment : seen;
          find.Bind(1, key.room).Bind(2, key.number).Bind(3, c.no);
          if (!find.Step()) {
            find.Reset();
            add.Bind(1, key.room).Bind(2, key.number).Bind(3, c.no).Bind(4, label.name);
            add.Bind(5, label.posted).Bind(6, moment).Bind(7, c.text);
            run(add);
            index.Bind(1, db->LastInsertId()).Bind(2, c.text);
            run(index);
            continue;
          }
          // A comment changes only when its text (or name or date) changed.
          const std::int64_t id = find.Int(0);
          const bool same_text = find.Text(3) == c.text;
          if (same_text && find.Text(1) == label.name && find.Text(2) == label.posted) {
            find.Reset();
            continue;
          }
          if (!same_text) {
            unindex.Bind(1, id).Bind(2, find.Text(3));
            run(unindex);
            index.Bind(1, id).Bind(2, c.text);
            run(index);
          }
          find.Reset();
          change.Bind(1, id).Bind(2, label.name).Bind(3, label.posted).Bind(4, c.text).Bind(5, moment);
          run(change);
        }
        t.Commit();
      }
      MergeIndex(*db);
      failing_ = false;
    } catch (const SqliteFailure& e) {
      Say(SaveProblem(CauseOf(e)));
    }
  });
}

void PageArchive::Search(CommentQuery query, std::function<void(const SearchAnswer&)> done) {
  const unsigned serial = ++*search_serial_;
  searcher_.Post([this, query = std::move(query), done = std::move(done), serial,
                  current = search_serial_](Database* db, const std::string& why) {
    if (*current != serial) return;  // a newer one is on its way
    const auto start = std::chrono::steady_clock::now();
    SearchAnswer answer;
    answer.query = query;
    if (!db) {
      answer.problem = "保存したコメントを開けませんでした（" + why + "）";
    } else {
      try {
        answer = FindHits(*db, query);
      } catch (const SqliteFailure& e) {
        answer.problem = "検索できませんでした（" + std::string(e.what()) + "）";
      }
    }
    answer.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    deliver_([alive = alive_, done, answer = std::move(answer), serial, current] {
      if (*alive && *current == serial) done(answer);
    });
  });
}

void PageArchive::DropBefore(std::int64_t moment, std::function<void(const DropAnswer&)> done) {
  saver_.Post([this, moment, done = std::move(done)](Database* db, const std::string& why) {
    DropAnswer answer;
    if (!db) {
      answer.problem = "保存したページを開けませんでした（" + why + "）";
    } else {
      try {
        {
          Transaction t(*db);
          // Comments whose page was never saved go by their own date.
          const std::string old_comments =
              "FROM saved_comments WHERE (room, number) IN "
              "(SELECT room, number FROM saved_pages WHERE saved_at < ?1) OR (moment < ?2 AND "
              "NOT EXISTS (SELECT 1 FROM saved_pages AS p WHERE p.room = saved_comments.room "
              "AND p.number = saved_comments.number))";
          db->Prepare("INSERT INTO comment_text(comment_text, rowid, body) SELECT 'delete', id, "
                      "body " + old_comments)
              .Bind(1, moment)
              .Bind(2, MomentKeyOf(moment))
              .Run();
          db->Prepare("DELETE " + old_comments).Bind(1, moment).Bind(2, MomentKeyOf(moment)).Run();
          answer.comments = db->Changes();
          db->Prepare("DELETE FROM saved_pages WHERE saved_at < ?1").Bind(1, moment).Run();
          answer.pages = db->Changes();
          t.Commit();
        }
        // The freed space goes back to the disk, and the journal is emptied into the file.
        db->Exec("PRAGMA incremental_vacuum");
        db->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        answer.size = SizeOf(*db, path_);
      } catch (const SqliteFailure& e) {
        answer.problem = "古いページを削除できませんでした（" + std::string(e.what()) + "）";
      }
    }
    deliver_([alive = alive_, done, answer] {
      if (*alive) done(answer);
    });
  });
}

void PageArchive::Measure(std::function<void(const ArchiveSize&)> done) {
  searcher_.Post([this, done = std::move(done)](Database* db, const std::string& why) {
    ArchiveSize size;
    if (!db) {
      size.problem = "保存したページを開けませんでした（" + why + "）";
    } else {
      try {
        size = SizeOf(*db, path_);
      } catch (const SqliteFailure& e) {
        size.problem = "記録の大きさを調べられませんでした（" + std::string(e.what()) + "）";
      }
    }
    deliver_([alive = alive_, done, size] {
      if (*alive) done(size);
    });
  });
}

void PageArchive::FoldJournal() {
  if (fold_asked_.exchange(true)) return;  // one waits already
  saver_.Post([this](Database* db, const std::string&) {
    fold_asked_ = false;
    if (!db) return;
    try {
      db->Exec("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (const SqliteFailure&) {
      // Left for the next fold, or the program's end: nothing is lost meanwhile.
    }
  });
}

Database* PageArchive::Reader() {
  if (!reader_ && reader_problem_.empty()) {
    try {
      reader_ = std::make_unique<Database>(path_, false);
      if (!pragmas_.empty()) reader_->Exec(pragmas_);
    } catch (const SqliteFailure& e) {
      reader_problem_ = e.what();
    }
  }
  return reader_.get();
}

std::optional<SavedPage> PageArchive::Find(const board::ThreadKey& key) {
  Database* db = Reader();
  if (!db) return std::nullopt;
  try {
    Statement s = db->Prepare(
        "SELECT url, title, charset, saved_at, size, body FROM saved_pages "
        "WHERE room = ?1 AND number = ?2");
    s.Bind(1, key.room).Bind(2, key.number);
    if (!s.Step()) return std::nullopt;
    SavedPage page;
    page.url = s.Text(0);
    page.title = s.Text(1);
    page.charset = s.Text(2);
    page.saved_at = s.Int(3);
    page.bytes = Uncompress(s.Blob(5), static_cast<std::size_t>(s.Int(4)));
    return page;
  } catch (const Failure&) {
    return std::nullopt;  // as if none were saved: the pane says the board did not answer
  }
}

std::vector<OfferedThread> PageArchive::Offered(int recent) {
  std::vector<OfferedThread> out;
  Database* db = Reader();
  if (!db) return out;
  try {
    Statement s = db->Prepare(
        "SELECT * FROM (SELECT t.room, t.number, coalesce(nullif(t.title, ''), p.title, ''), "
        "coalesce(p.url, ''), coalesce(p.saved_at, 0), t.board_count, 1 FROM threads AS t "
        "LEFT JOIN saved_pages AS p ON p.room = t.room AND p.number = t.number "
        "WHERE t.watched = 1 ORDER BY 5 DESC, t.room, t.number) "
        "UNION ALL SELECT * FROM (SELECT p.room, p.number, "
        "coalesce(nullif(t.title, ''), p.title), p.url, p.saved_at, 0, 0 FROM saved_pages AS p "
        "LEFT JOIN threads AS t ON t.room = p.room AND t.number = p.number "
        "WHERE coalesce(t.watched, 0) = 0 ORDER BY p.saved_at DESC LIMIT ?1)");
    s.Bind(1, recent);
    while (s.Step()) {
      OfferedThread t;
      t.key = board::ThreadKey{s.Text(0), s.Text(1)};
      t.title = s.Text(2);
      t.url = s.Text(3);
      t.saved_at = s.Int(4);
      t.count = static_cast<int>(s.Int(5));
      t.watched = s.Int(6) != 0;
      out.push_back(std::move(t));
    }
  } catch (const SqliteFailure&) {
    return {};
  }
  return out;
}

}  // namespace nobaru::store
