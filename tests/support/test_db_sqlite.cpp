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
    // With TMPDIR=/var/tmp and pid 4321 the first file is /var/tmp/sqldb-test-4321-0.db. An unset
    // or empty TMPDIR falls back to /tmp.
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/sqldb-test-" + std::to_string(getpid()) +
            "-" + std::to_string(counter++) + ".db";
    // A file left by an earlier process with the same pid would bring its old tables along.
    std::remove(path_.c_str());
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open " + path_);
  }
  ~SqliteTestDatabase() override {
    // Closes before removing, so that SQLite is done with the file; the side files exist only in
    // some journal modes, and failing to remove an absent one is ignored.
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
    // The copy supplies the terminating zero that sqlite3_exec needs and a string_view does not
    // promise.
    if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The message is allocated by SQLite, so it is copied and then released with sqlite3_free
      // before the throw.
      std::string message = error ? error : "error";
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
      result = text ? reinterpret_cast<const char*>(text) : "<null>";
    }
    sqlite3_finalize(stmt);
    return result;
  }
  std::vector<std::string> QueryColumn(std::string_view sql) override {
    sqlite3_stmt* stmt = Prepare(sql);
    std::vector<std::string> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) out.push_back(FirstText(stmt));
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(stmt);
    return out;
  }
  std::string QueryOneWithValuesOf(std::string_view sql, std::string_view valuesQuery) override {
    sqlite3_stmt* values = Prepare(valuesQuery);
    std::string result = "<none>";
    if (sqlite3_step(values) == SQLITE_ROW) {
      sqlite3_stmt* stmt = Prepare(sql);
      // Columns count from 0 and parameters from 1. Binding the value itself keeps its storage
      // type, so an integer 5 is not turned into the text '5'. The values statement must stay on
      // its row meanwhile, as stepping or finalizing it invalidates the column values.
      for (int i = 0; i < sqlite3_column_count(values); ++i)
        sqlite3_bind_value(stmt, i + 1,
                           sqlite3_column_value(values, i));  // the stored value, as it is
      if (sqlite3_step(stmt) == SQLITE_ROW) result = FirstText(stmt);
      sqlite3_finalize(stmt);
    }
    sqlite3_finalize(values);
    return result;
  }

 private:
  // Compiles the first statement in sql, passing the length because the view may lack a
  // terminating zero. The caller must finalize the result.
  sqlite3_stmt* Prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
        SQLITE_OK)
      throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_) +
                               " in: " + std::string(sql));
    return stmt;
  }
  static std::string FirstText(sqlite3_stmt* stmt) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    // Taking the byte count keeps text after an embedded zero. It is asked for after
    // sqlite3_column_text, so that it counts the UTF-8 form.
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(stmt, 0)))
                : "<null>";
  }
  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace

// The file is created and opened during construction, so a directory that cannot be written to
// throws here.
std::unique_ptr<TestDatabase> MakeSqliteTestDatabase() {
  return std::make_unique<SqliteTestDatabase>();
}

}  // namespace sqldb::testing
