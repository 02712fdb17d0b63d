/*
 * Gives each test its own SQLite database in a temporary file, which lives as long as the object.
 * The constructor picks a unique path and opens it, and the destructor closes and deletes it. Exec
 * and QueryOne work on that one handle, while code under test opens the same file through
 * ConnectionString(), so it sees only what the side connection has committed.
 */
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/test_db.h"

namespace sqldb::testing {
namespace {

class SqliteTestDatabase : public TestDatabase {
 public:
  SqliteTestDatabase() {
    static std::atomic<int> counter{0};
    const char* dir = std::getenv("TMPDIR");
    // With TMPDIR unset or empty, process 4120 starts with /tmp/sqldb-test-4120-0.db.
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/sqldb-test-" + std::to_string(getpid()) +
            "-" + std::to_string(counter++) + ".db";
    // A file left under a reused process id would otherwise be opened with its old tables.
    std::remove(path_.c_str());
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open " + path_);
  }
  ~SqliteTestDatabase() override {
    // Close before deleting, so SQLite is done with the file and its journal, WAL and
    // shared-memory companions.
    sqlite3_close(db_);
    std::remove(path_.c_str());
    std::remove((path_ + "-journal").c_str());
    std::remove((path_ + "-wal").c_str());
    std::remove((path_ + "-shm").c_str());
  }
  std::string Backend() const override { return "sqlite"; }
  std::u16string ConnectionString() const override { return u"Data Source=" + FromUtf8(path_); }
  void Exec(std::string_view sql) override {
    char* error = nullptr;
    if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "error";
      // SQLite allocated the message, so it is copied first and then released with sqlite3_free.
      sqlite3_free(error);
      throw std::runtime_error("sqlite: " + message + " in: " + std::string(sql));
    }
  }
  std::string QueryOne(std::string_view sql) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, std::string(sql).c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
    std::string result = "<none>";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      // The text belongs to the statement and must be copied before sqlite3_finalize; a null
      // pointer here stands for SQL NULL.
      result = text ? reinterpret_cast<const char*>(text) : "<null>";
    }
    sqlite3_finalize(stmt);
    return result;
  }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<TestDatabase> MakeSqliteTestDatabase() {
  return std::make_unique<SqliteTestDatabase>();
}

}  // namespace sqldb::testing
