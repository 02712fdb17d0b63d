#include "bench_data.h"

#include <malloc.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "sqldb/failure.h"

// Live bytes handed out by operator new in this process. The replacement is
// defined here, once for the whole benchmark program.
namespace {
std::atomic<int64_t> g_liveBytes{0};
}

void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  g_liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  g_liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace sqldb::bench {

int64_t LiveBytes() { return g_liveBytes.load(std::memory_order_relaxed); }

std::string Key(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%07d", i);
  return buf;
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

namespace {

void Generate(const std::string& path) {
  const std::string building = path + ".building";
  std::remove(building.c_str());
  sqlite3* db = nullptr;
  Check(sqlite3_open(building.c_str(), &db), db, "open");
  Check(sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "Create Table T (ID varchar(10) Primary Key, N int, Big bigint, R real,"
                     " Amount numeric(12,2), Price money, Flag bit, Day date, Stamp datetime,"
                     " Name varchar(40), Code nvarchar(20));"
                     "BEGIN",
                     nullptr, nullptr, nullptr),
        db, "create");
  sqlite3_stmt* insert = nullptr;
  Check(
      sqlite3_prepare_v2(db, "Insert Into T Values (?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr),
      db, "prepare");
  static const char* const names[] = {"台北市信義區", "高雄市前鎮區", "新竹科學園區",
                                      "臺中市西屯區", "花蓮縣吉安鄉"};
  std::mt19937 random(42);
  char text[96];
  for (int n = 0; n < kRows; ++n) {
    // Keys in a scrambled order, so that key order is not the rowid order.
    const int i = static_cast<int>((static_cast<int64_t>(n) * 7919) % kRows);
    const std::string key = Key(i);
    sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 2, i);
    sqlite3_bind_int64(insert, 3, static_cast<int64_t>(i) * 1'000'003);
    sqlite3_bind_double(insert, 4, i / 7.0);
    sqlite3_bind_double(insert, 5, (random() % 10'000'000) / 100.0);
    sqlite3_bind_double(insert, 6, (random() % 1'000'000) / 10'000.0);
    sqlite3_bind_int(insert, 7, i % 2);
    std::snprintf(text, sizeof text, "20%02d-%02d-%02d", i % 25, 1 + i % 12, 1 + i % 28);
    sqlite3_bind_text(insert, 8, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "20%02d-%02d-%02d %02d:%02d:%02d", i % 25, 1 + i % 12,
                  1 + i % 28, i % 24, i % 60, (i / 60) % 60);
    sqlite3_bind_text(insert, 9, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "%s第%d號", names[i % 5], i % 1000);
    sqlite3_bind_text(insert, 10, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "C-%d", i % 9973);
    sqlite3_bind_text(insert, 11, text, -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  const std::string copy = "Create Table S As Select * From T Where ID < '" + Key(kSmallRows) +
                           "';"
                           "Create Unique Index SID On S (ID); COMMIT;";
  Check(sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr), db, "copy");
  sqlite3_close(db);
  if (std::rename(building.c_str(), path.c_str()) != 0)
    throw std::runtime_error("rename " + building);
}

}  // namespace

const std::string& DatabasePath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string p = std::string(dir && *dir ? dir : "/tmp") + "/sqldb-bench-1m-v1.db";
    struct stat st;
    if (stat(p.c_str(), &st) != 0) Generate(p);
    return p;
  }();
  return path;
}

std::u16string ConnectionString(const char16_t* extra) {
  return u"Data Source=" + sqldb::FromUtf8(DatabasePath()) + extra;
}

sqlite3* OpenPlain() {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr),
        db, "open");
  return db;
}

int64_t ReadRow(sqlite3_stmt* stmt) {
  int64_t sum = 0;
  const int n = sqlite3_column_count(stmt);
  for (int i = 0; i < n; ++i) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_INTEGER:
        sum += sqlite3_column_int64(stmt, i);
        break;
      case SQLITE_FLOAT:
        sum += static_cast<int64_t>(sqlite3_column_double(stmt, i));
        break;
      case SQLITE_TEXT:
        sum += sqlite3_column_bytes(stmt, i);
        break;
      default:
        break;
    }
  }
  return sum;
}

std::vector<std::string> PlainKeyList(sqlite3* db, const char* sql) {
  std::vector<std::string> keys;
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, "prepare");
  while (sqlite3_step(stmt) == SQLITE_ROW)
    keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  sqlite3_finalize(stmt);
  return keys;
}

int64_t PlainFetchRow(sqlite3* db, const std::string& key, const char* table) {
  const std::string sql = std::string("Select * From ") + table + " Where ID='" + key + "'";
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db, "prepare");
  int64_t sum = 0;
  if (sqlite3_step(stmt) == SQLITE_ROW) sum = ReadRow(stmt);
  sqlite3_finalize(stmt);
  return sum;
}

}  // namespace sqldb::bench
