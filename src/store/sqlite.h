#pragma once

// A thin hold on SQLite's C API: a connection, prepared statements and transactions that
// end themselves, and one exception that carries SQLite's result code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"

struct sqlite3;
struct sqlite3_stmt;

namespace nobaru::store {

class SqliteFailure : public Failure {
 public:
  SqliteFailure(int code, const std::string& what) : Failure(what), code(code) {}
  int code;  // SQLite's primary result code
  // The file is no database, or its pages do not hold together.
  bool Damaged() const;
  // The disk (or the file's limit) is full.
  bool Full() const;
};

class Statement;

class Database {
 public:
  // Opens (and with `create`, makes) the file. Throws SqliteFailure.
  Database(const std::string& path, bool create);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs one or more statements without results. Throws SqliteFailure.
  void Exec(std::string_view sql);
  Statement Prepare(std::string_view sql);
  std::int64_t Changes() const;
  std::int64_t LastInsertId() const;
  // Rows changed since the connection opened.
  std::int64_t TotalChanges() const;
  // Ends the statement running on this connection from another thread (it fails with
  // SQLITE_INTERRUPT); safe to call from any thread.
  void Interrupt();
  sqlite3* Handle() const { return db_; }

  // Throws SqliteFailure made from the connection's last error.
  [[noreturn]] void Fail(int code, std::string_view doing) const;

 private:
  sqlite3* db_ = nullptr;
};

// One prepared statement: bind, step, read columns; reset to run it again.
class Statement {
 public:
  Statement(const Database& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  // Parameters count from 1, as SQLite's do.
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view text);
  Statement& BindBlob(int index, std::string_view bytes);
  // A row is there to read: true; the statement is done: false. Throws SqliteFailure.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  void Reset();

  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;
  bool IsNull(int column) const;

 private:
  const Database* db_;
  sqlite3_stmt* stmt_;
};

// BEGIN IMMEDIATE now, ROLLBACK unless Commit ran: a change is all there or not at all.
class Transaction {
 public:
  explicit Transaction(Database& db);
  // For a job of many transactions back to back, before each: lets a writer of this
  // program that waits for the store go first (SQLite's waiting is polling, and a lock
  // taken again at once is never seen free).
  static void LetWaitingWritersIn();
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Database& db_;
  bool open_ = true;
};

}  // namespace nobaru::store
