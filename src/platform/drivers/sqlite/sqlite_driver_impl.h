// The SQLite driver: one sqlite3 connection, statements prepared once and
// kept in a small cache, rows streamed straight from sqlite3_step. Its
// class, for the files that make it up (one job each):
//
//   connect.cpp          the connection string, opening and closing the database
//   statements.cpp       running statements: Query (with its shaped runs), QueryWith, Execute
//   statement_cache.cpp  preparing statements, and the cache that keeps them prepared
//   parameters.cpp       binding values to a statement's placeholders
//   rows.cpp             describing a result's columns and reading its rows into the RowSink
//   catalog.cpp          a table's columns, key and defaults; quoting names
//   transactions.cpp     a save's transaction, or a savepoint in the host's
//   diagnostics.cpp      the failures SQLite's result codes are reported as
//
// Only Open (sqlite_driver.h) is for the rest of the library.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/drivers/dialect.h"
#include "platform/drivers/sqlite/sqlite_driver.h"
#include "platform/drivers/sqlite/type_map.h"

namespace sqldb::drivers::sqlite {

inline constexpr const char16_t* kSource = u"sqldb.SQLite";

inline std::u16string Num(int64_t v) { return FromUtf8(std::to_string(v)); }

// Throws the failure `number` with one provider record: the description,
// the native code (the number itself when none is given) and the SQL state
// (diagnostics.cpp).
[[noreturn]] void Throw(int32_t number, std::u16string description, std::u16string sqlState = u"HY000",
                        int32_t native = 0);

// A statement of the cache, with the description of its result columns
// from its last run.
struct CacheEntry {
  sqlite3_stmt* stmt = nullptr;
  uint64_t lastUse = 0;
  bool inUse = false;
  // Shared with the record sets that read it (RowSink::SharedColumns).
  std::shared_ptr<const std::vector<ColumnInfo>> columns;
  bool expressions = false;      // some column has no declared type
  int describedAtReprepare = 0;  // SQLite prepares again after a schema change
};

// A prepared statement borrowed from the cache, or owned when it could not
// be cached; reset (or finalized) when it goes out of scope.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3_stmt* stmt, CacheEntry* entry) : stmt_(stmt), entry_(entry) {}
  Statement(Statement&& o) noexcept : stmt_(o.stmt_), entry_(o.entry_) {
    o.stmt_ = nullptr;
    o.entry_ = nullptr;
  }
  Statement& operator=(Statement&& o) noexcept {
    if (this != &o) {
      Release();
      stmt_ = o.stmt_;
      entry_ = o.entry_;
      o.stmt_ = nullptr;
      o.entry_ = nullptr;
    }
    return *this;
  }
  ~Statement() { Release(); }
  sqlite3_stmt* get() const { return stmt_; }
  CacheEntry* entry() const { return entry_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  void Release() {
    if (!stmt_) return;
    if (entry_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
      entry_->inUse = false;
    } else {
      sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
    entry_ = nullptr;
  }
  sqlite3_stmt* stmt_ = nullptr;
  CacheEntry* entry_ = nullptr;
};

class SqliteDriver final : public Driver {
 public:
  // connect.cpp
  SqliteDriver(const std::u16string& path, int openFlags, int busyTimeoutMs, bool shapeCache);
  ~SqliteDriver() override;
  std::u16string DbmsName() const override;
  LikeCase TextLikeCase() const override;
  void Close() override;

  // statements.cpp
  bool Query(std::u16string_view statement, RowSink& sink) override;
  bool QueryWith(std::u16string_view statement, const std::vector<Variant>& params,
                 RowSink& sink) override;
  int64_t Execute(std::u16string_view statement, const std::vector<Variant>& params) override;
  Variant LastIdentity(std::u16string_view, std::u16string_view) override;

  // transactions.cpp
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;

  // catalog.cpp
  TableSchema DescribeTable(std::u16string_view table) override;
  std::u16string QuoteIdentifier(std::u16string_view name) const override;
  LiteralDialect Literals() const override;
  NameRules Names() const override;

 private:
  // Counts the statements running, so that Close from inside a RowSink is
  // refused rather than pulling the statement from under its loop.
  struct Running {
    explicit Running(int& count) : count_(count) { ++count_; }
    ~Running() { --count_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    int& count_;
  };

  // statements.cpp
  bool Shape(const std::string& sql);
  std::optional<bool> RunShaped(RowSink& sink);
  Statement PrepareShaped();

  // statement_cache.cpp
  Statement Prepare(std::string_view sql);
  Statement Prepare(const std::string& sql, const char* p, const char** tail);
  void Evict();

  // parameters.cpp
  void Bind(sqlite3_stmt* stmt, int index, const Variant& v);
  void BindKept(sqlite3_stmt* stmt, int index, const Variant& v, std::string& buffer);

  // rows.cpp
  std::vector<ColumnInfo> Describe(sqlite3_stmt* stmt) const;
  void Stream(const Statement& statement, RowSink& sink) const;

  // transactions.cpp
  void Exec(const char* sql);

  // diagnostics.cpp
  [[noreturn]] void Fail(int rc) const;

  // Used by every file, and on every row.
  sqlite3* Db() const {
    if (!db_) Throw(err::ObjectClosed, u"The SQLite connection is closed.");
    return db_;
  }

  int Step(sqlite3_stmt* stmt) const {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(rc);
    return rc;
  }

  void RunToEnd(sqlite3_stmt* stmt) const {
    while (Step(stmt) == SQLITE_ROW) {
    }
  }

  sqlite3* db_ = nullptr;
  int busyTimeoutMs_;
  int running_ = 0;
  bool joined_ = false;  // the open save joined the host's transaction
  bool shapeCache_;
  dialect::ShapedQuery shaped_;  // reused to keep its buffers
  dialect::ShapeMemo memo_;
  bool plainMemo_ = false;            // memo_ can match UTF-16 text (ShapeMemo::PlainPieces, no "top")
  CacheEntry* memoEntry_ = nullptr;   // the cache entry of memo_'s shaped text, when known
  CacheEntry* boundEntry_ = nullptr;  // the cache entry of the last statement with parameters
  std::u16string boundText_;          // and its text as given
  std::vector<std::string> boundTexts_;  // the texts bound to it
  std::unordered_map<std::string, CacheEntry> cache_;
  uint64_t clock_ = 0;
};

}  // namespace sqldb::drivers::sqlite
