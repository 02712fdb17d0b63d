// A move while another program holds the SQLite database's exclusive lock:
// the form's Move fails after one busy timeout (its fetch fails, it does not
// try the keys after it one by one), beside a plain prepared statement of
// the same fetch, which waits the same timeout once. Both on a 40-row table
// with "Busy Timeout=100". Figures: seconds per refused move.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_data.h"
#include "sqldb/clsSQLDB.h"

namespace {

constexpr int kBusyMs = 100;
constexpr int kLockedRows = 40;

// A small database file of its own, and a second connection that holds the
// exclusive lock while it lives.
class LockedDatabase {
 public:
  LockedDatabase() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/sqldb-locked-" + std::to_string(getpid()) +
            ".db";
    std::remove(path_.c_str());
    sqlite3_open(path_.c_str(), &holder_);
    std::string sql = "Create Table L (ID varchar(10) Primary Key, Name varchar(20));";
    for (int i = 0; i < kLockedRows; ++i)
      sql += "Insert Into L Values('" + sqldb::bench::Key(i) + "','n');";
    sqldb::bench::Check(sqlite3_exec(holder_, sql.c_str(), nullptr, nullptr, nullptr), holder_,
                        "create L");
  }
  ~LockedDatabase() {
    sqlite3_close(holder_);
    std::remove(path_.c_str());
  }
  void Lock() { sqlite3_exec(holder_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr); }
  void Unlock() { sqlite3_exec(holder_, "ROLLBACK", nullptr, nullptr, nullptr); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  sqlite3* holder_ = nullptr;
};

void BM_PlainFetchWhileLocked(benchmark::State& state) {
  LockedDatabase db;
  sqlite3* plain = nullptr;
  sqlite3_open_v2(db.Path().c_str(), &plain, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_busy_timeout(plain, kBusyMs);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(plain, "Select * From L Where ID=?1", -1, &stmt, nullptr);
  const std::string key = sqldb::bench::Key(1);
  db.Lock();
  for (auto _ : state) {
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_BUSY) state.SkipWithError("the fetch was not refused by the lock");
  }
  db.Unlock();
  sqlite3_finalize(stmt);
  sqlite3_close(plain);
}
BENCHMARK(BM_PlainFetchWhileLocked)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FormMoveWhileLocked(benchmark::State& state) {
  LockedDatabase db;
  sqldb::ConnectionRef cn = sqldb::Connection::Open(
      sqldb::FromUtf8("Data Source=" + db.Path() + ";Busy Timeout=" + std::to_string(kBusyMs)));
  sqldb::clsSQLDB form;
  form.TableName(u"L");
  form.IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(u"ID")}));
  if (!form.OpenRSObj(cn) || !form.GetAllID()) {
    state.SkipWithError("cannot open the form");
    return;
  }
  db.Lock();
  for (auto _ : state) {
    if (form.Move(-1)) state.SkipWithError("the move was not refused by the lock");
  }
  db.Unlock();
}
BENCHMARK(BM_FormMoveWhileLocked)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
