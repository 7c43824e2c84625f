#include "store/sqlite.h"

#include <sqlite3.h>

#include <atomic>
#include <utility>

namespace nobaru::store {

namespace {

// Writers of this program now asking for the store's lock.
std::atomic<int> asking{0};

// The longest a job of many transactions stands aside, in tries of about a millisecond.
constexpr int kStandAsideTries = 100;

// Tries at the lock, about a millisecond apart: about two seconds in all.
constexpr int kLockTries = 2000;

// SQLite's own timeout sleeps up to 100 ms between tries, so a lock held for 5 ms can cost
// the window a frame or six; the writers here hold it for milliseconds.
int WaitForLock(void*, int tries) {
  if (tries >= kLockTries) return 0;
  sqlite3_sleep(1);
  return 1;
}

}  // namespace

bool SqliteFailure::Damaged() const { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

bool SqliteFailure::Full() const { return code == SQLITE_FULL; }

Database::Database(const std::string& path, bool create) {
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                    SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string what = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteFailure(rc & 0xff, "cannot open " + path + ": " + what);
  }
  sqlite3_extended_result_codes(db_, 0);
  // Another connection of the same file (a second window's) may hold it for a moment.
  sqlite3_busy_handler(db_, &WaitForLock, nullptr);
}

Database::~Database() { sqlite3_close_v2(db_); }

void Database::Fail(int code, std::string_view doing) const {
  throw SqliteFailure(code & 0xff, std::string(doing) + ": " + sqlite3_errmsg(db_));
}

void Database::Exec(std::string_view sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string what = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw SqliteFailure(rc & 0xff, what);
  }
}

Statement Database::Prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc =
      sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) Fail(rc, "prepare");
  return Statement(*this, stmt);
}

std::int64_t Database::Changes() const { return sqlite3_changes64(db_); }

std::int64_t Database::TotalChanges() const { return sqlite3_total_changes64(db_); }

std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

void Database::Interrupt() { sqlite3_interrupt(db_); }

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::Bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) db_->Fail(rc, "bind");
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  const int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
  if (rc != SQLITE_OK) db_->Fail(rc, "bind");
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  const int rc = sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) db_->Fail(rc, "bind");
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db_->Fail(rc, "step");
}

void Statement::Run() {
  while (Step()) {
  }
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
              : std::string();
}

std::string Statement::Blob(int column) const {
  const void* bytes = sqlite3_column_blob(stmt_, column);
  return bytes ? std::string(static_cast<const char*>(bytes),
                             static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
               : std::string();
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(Database& db) : db_(db) {
  ++asking;
  try {
    db_.Exec("BEGIN IMMEDIATE");
  } catch (...) {
    --asking;
    throw;
  }
  --asking;
}

void Transaction::LetWaitingWritersIn() {
  for (int i = 0; i < kStandAsideTries && asking.load() > 0; ++i) sqlite3_sleep(1);
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    db_.Exec("ROLLBACK");
  } catch (const Failure&) {
    // A failed statement may have ended the transaction already.
  }
}

void Transaction::Commit() {
  db_.Exec("COMMIT");
  open_ = false;
}

}  // namespace nobaru::store
