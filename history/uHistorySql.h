// The few pieces of SQLite the history's units share: a prepared statement,
// a statement run once, and a transaction that rolls back unless committed.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "uHistoryDatabase.h"

namespace history_sql {

// One prepared statement, finalized when it goes.
class TStatement {
 public:
  TStatement(sqlite3* database, const char* sql) : FDatabase(database) {
    // A failed prepare leaves FStatement null, so nothing leaks although no destructor runs after
    // the throw.
    if (sqlite3_prepare_v2(database, sql, -1, &FStatement, nullptr) != SQLITE_OK) Fail();
  }
  ~TStatement() { sqlite3_finalize(FStatement); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // Parameters count from 1, while the columns read below count from 0.
  TStatement& Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(FStatement, index, value) != SQLITE_OK) Fail();
    return *this;
  }
  TStatement& Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary string may be
    // passed.
    if (sqlite3_bind_text(FStatement, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
      Fail();
    return *this;
  }
  TStatement& BindBlob(int index, const std::string& bytes) {
    if (sqlite3_bind_blob(FStatement, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
      Fail();
    return *this;
  }
  TStatement& BindNull(int index) {
    if (sqlite3_bind_null(FStatement, index) != SQLITE_OK) Fail();
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int result = sqlite3_step(FStatement);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) Fail();
    return false;
  }
  void Run() {
    Step();
    // Ends the execution at once rather than at destruction, so no lock is held on; the bound
    // values stay.
    sqlite3_reset(FStatement);
  }
  // For running the statement again with other values.
  TStatement& Reset() {
    sqlite3_reset(FStatement);
    // A reset alone keeps the old values; once cleared, a parameter that is not bound again reads
    // as NULL.
    sqlite3_clear_bindings(FStatement);
    return *this;
  }
  std::int64_t Integer(int column) const { return sqlite3_column_int64(FStatement, column); }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStatement, column));
    // The byte count keeps text with embedded zeros whole. NULL comes back as an empty string, so
    // only IsNull tells the two apart.
    return text ? std::string(text,
                              static_cast<std::size_t>(sqlite3_column_bytes(FStatement, column)))
                : std::string();
  }
  std::string Blob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(FStatement, column));
    return bytes ? std::string(bytes,
                               static_cast<std::size_t>(sqlite3_column_bytes(FStatement, column)))
                 : std::string();
  }
  bool IsNull(int column) const { return sqlite3_column_type(FStatement, column) == SQLITE_NULL; }

 private:
  [[noreturn]] void Fail() const {
    // SQLite keeps only the latest error of a connection, so this must run before any other call
    // on it.
    throw EHistoryError(sqlite3_errmsg(FDatabase), sqlite3_extended_errcode(FDatabase));
  }
  sqlite3* FDatabase;
  sqlite3_stmt* FStatement = nullptr;
};

inline void Execute(sqlite3* database, const char* sql) {
  char* error = nullptr;
  if (const int result = sqlite3_exec(database, sql, nullptr, nullptr, &error);
      result != SQLITE_OK) {
    // Copied first, because the next line frees the buffer.
    const std::string message = error ? error : sqlite3_errmsg(database);
    sqlite3_free(error);
    throw EHistoryError(message, result);
  }
}

// Commits when Commit is called, rolls back otherwise.
class TTransaction {
 public:
  explicit TTransaction(sqlite3* database) : FDatabase(database) {
    // Takes the write lock now, so that another writer is met here and not halfway through the
    // steps. A throw here skips the destructor, and there is nothing to roll back.
    Execute(database, "BEGIN IMMEDIATE");
  }
  ~TTransaction() {
    // The result is ignored: SQLite may have rolled back by itself after an error, and a
    // destructor must not throw.
    if (!FCommitted) sqlite3_exec(FDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  void Commit() {
    Execute(FDatabase, "COMMIT");
    // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back.
    FCommitted = true;
  }

 private:
  sqlite3* FDatabase;
  bool FCommitted = false;
};

// The time in UTC, as Format puts it.
inline std::string UtcNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // Room for 31 characters and the final zero; "%Y-%m-%d %H:%M:%S" takes 19.
  char text[32];
  std::strftime(text, sizeof text, format, &utc);
  return text;
}

}  // namespace history_sql
