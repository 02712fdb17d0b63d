// Side by side: the plain SQLite C API against our driver and record sets,
// on a generated table of 1,000,000 rows (and a 10,000-row copy).
//
// The database is generated once into $TMPDIR (or /tmp) and reused by later
// runs; delete the file to rebuild it. Heap figures count what operator new
// hands out while the loaded result is alive (SQLite's own page cache uses
// malloc and is not counted).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/drivers/driver.h"
#include "sqldb/recordset.h"

// Live bytes handed out by operator new in this process.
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

namespace {

constexpr int kRows = 1'000'000;
constexpr int kSmallRows = 10'000;

std::string Key(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%07d", i);
  return buf;
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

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
  Check(sqlite3_prepare_v2(db, "Insert Into T Values (?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr), db,
        "prepare");
  static const char* const names[] = {"台北市信義區", "高雄市前鎮區", "新竹科學園區", "臺中市西屯區",
                                      "花蓮縣吉安鄉"};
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
    std::snprintf(text, sizeof text, "20%02d-%02d-%02d %02d:%02d:%02d", i % 25, 1 + i % 12, 1 + i % 28, i % 24,
                  i % 60, (i / 60) % 60);
    sqlite3_bind_text(insert, 9, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "%s第%d號", names[i % 5], i % 1000);
    sqlite3_bind_text(insert, 10, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "C-%d", i % 9973);
    sqlite3_bind_text(insert, 11, text, -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  const std::string copy = "Create Table S As Select * From T Where ID < '" + Key(kSmallRows) + "';"
                           "Create Unique Index SID On S (ID); COMMIT;";
  Check(sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr), db, "copy");
  sqlite3_close(db);
  if (std::rename(building.c_str(), path.c_str()) != 0) throw std::runtime_error("rename " + building);
}

// The benchmark database, generated on first use.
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

std::u16string ConnectionString(const char16_t* extra = u"") {
  return u"Data Source=" + sqldb::FromUtf8(DatabasePath()) + extra;
}

sqlite3* OpenPlain() {
  sqlite3* db = nullptr;
  // The same flags as our driver: one thread, no mutex.
  Check(sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
  return db;
}

// Random keys, the same sequence in every benchmark.
class Keys {
 public:
  std::string Next() { return Key(static_cast<int>(random_() % kRows)); }

 private:
  std::mt19937 random_{7};
};

// Reads every column of a row, as a form would.
int64_t ReadRow(sqlite3_stmt* stmt) {
  int64_t sum = 0;
  const int n = sqlite3_column_count(stmt);
  for (int i = 0; i < n; ++i) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_INTEGER: sum += sqlite3_column_int64(stmt, i); break;
      case SQLITE_FLOAT: sum += static_cast<int64_t>(sqlite3_column_double(stmt, i)); break;
      case SQLITE_TEXT: sum += sqlite3_column_bytes(stmt, i); break;
      default: break;
    }
  }
  return sum;
}

// A sink that reads what the driver streams and keeps nothing.
class CountingSink : public sqldb::drivers::RowSink {
 public:
  void Columns(std::vector<sqldb::drivers::ColumnInfo> columns) override { columns_ = columns.size(); }
  void Null(size_t) override {}
  void Integer(size_t, int64_t v) override { sum += v; }
  void Real(size_t, double v) override { sum += static_cast<int64_t>(v); }
  void Text(size_t, std::string_view utf8) override { sum += static_cast<int64_t>(utf8.size()); }
  void Text16(size_t, std::u16string_view utf16) override { sum += static_cast<int64_t>(utf16.size()); }
  void Blob(size_t, const void*, size_t size) override { sum += static_cast<int64_t>(size); }
  void EndRow() override { ++rows; }
  int64_t sum = 0;
  int64_t rows = 0;

 private:
  size_t columns_ = 0;
};

// --- Loading a million keys ------------------------------------------------

void BM_Plain_LoadKeys(benchmark::State& state) {
  sqlite3* db = OpenPlain();
  int64_t heap = 0;
  for (auto _ : state) {
    const int64_t before = g_liveBytes.load();
    std::vector<std::string> keys;
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, "Select ID From T Order By ID", -1, &stmt, nullptr), db, "prepare");
    while (sqlite3_step(stmt) == SQLITE_ROW)
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
    heap = g_liveBytes.load() - before;
    benchmark::DoNotOptimize(keys.data());
  }
  sqlite3_close(db);
  state.counters["rows"] = kRows;
  state.counters["heap_MB"] = static_cast<double>(heap) / 1e6;
}

void BM_Driver_LoadKeys(benchmark::State& state) {
  auto driver = sqldb::drivers::OpenDriver(ConnectionString(), sqldb::Settings{});
  for (auto _ : state) {
    CountingSink sink;
    driver->Query(u"Select ID From T Order By ID", sink);
    benchmark::DoNotOptimize(sink.sum);
  }
  state.counters["rows"] = kRows;
}

// --- One full row by key ---------------------------------------------------

void BM_Plain_FetchFreshText(benchmark::State& state) {
  sqlite3* db = OpenPlain();
  Keys keys;
  for (auto _ : state) {
    const std::string sql = "Select * From T Where ID='" + keys.Next() + "'";
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db, "prepare");
    if (sqlite3_step(stmt) == SQLITE_ROW) benchmark::DoNotOptimize(ReadRow(stmt));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
}

void BM_Plain_FetchBoundKey(benchmark::State& state) {
  sqlite3* db = OpenPlain();
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db, "Select * From T Where ID=?", -1, &stmt, nullptr), db, "prepare");
  Keys keys;
  for (auto _ : state) {
    const std::string key = keys.Next();
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(stmt) == SQLITE_ROW) benchmark::DoNotOptimize(ReadRow(stmt));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// Our driver with fresh text: arg 1 shares one prepared statement among the
// texts (the shape cache), arg 0 prepares each text.
void BM_Driver_FetchFreshText(benchmark::State& state) {
  auto driver = sqldb::drivers::OpenDriver(
      ConnectionString(state.range(0) ? u"" : u";Shape Cache=False"), sqldb::Settings{});
  Keys keys;
  for (auto _ : state) {
    CountingSink sink;
    driver->Query(u"Select * From T Where ID='" + sqldb::FromUtf8(keys.Next()) + u"'", sink);
    benchmark::DoNotOptimize(sink.sum);
  }
}

}  // namespace

// --- Our record sets --------------------------------------------------------

namespace {

sqldb::ConnectionRef OpenConnection() { return sqldb::Connection::Open(ConnectionString()); }

void BM_Recordset_LoadKeys(benchmark::State& state) {
  auto connection = OpenConnection();
  int64_t heap = 0;
  for (auto _ : state) {
    const int64_t before = g_liveBytes.load();
    auto rs = std::make_shared<sqldb::Recordset>();
    rs->CursorLocation(sqldb::adUseClient);
    rs->Open(u"Select ID From T Order By ID", connection);
    heap = g_liveBytes.load() - before;
    benchmark::DoNotOptimize(rs->RecordCount());
    rs->Close();
  }
  state.counters["rows"] = kRows;
  state.counters["heap_MB"] = static_cast<double>(heap) / 1e6;
}

// Reads every field of the current row, as a form showing it would.
int64_t ReadFields(const sqldb::Recordset& rs) {
  int64_t sum = 0;
  const sqldb::Fields fields = rs.GetFields();
  for (int32_t i = 0; i < fields.Count(); ++i) {
    const sqldb::Variant v = fields.Item(sqldb::Variant(i)).Value();
    sum += static_cast<int64_t>(v.Type());
  }
  return sum;
}

void BM_Recordset_FetchFreshText(benchmark::State& state) {
  auto connection = OpenConnection();
  Keys keys;
  for (auto _ : state) {
    auto rs = std::make_shared<sqldb::Recordset>();
    rs->CursorLocation(sqldb::adUseClient);
    rs->Open(u"Select * From T Where ID='" + sqldb::FromUtf8(keys.Next()) + u"'", connection);
    if (!rs->IsEOF()) benchmark::DoNotOptimize(ReadFields(*rs));
    rs->Close();
  }
}

// Full-row record sets of the 10,000-row copy and of the million rows, opened
// once and shared by the navigation and search benchmarks.
sqldb::Recordset& Loaded(int64_t rows) {
  struct Loaded {
    sqldb::ConnectionRef connection;
    std::shared_ptr<sqldb::Recordset> rs;
    double seconds = 0;
    int64_t heap = 0;
  };
  static Loaded small, large;
  Loaded& l = rows == kRows ? large : small;
  if (!l.rs) {
    l.connection = OpenConnection();
    l.rs = std::make_shared<sqldb::Recordset>();
    l.rs->CursorLocation(sqldb::adUseClient);
    const int64_t before = g_liveBytes.load();
    const auto start = std::chrono::steady_clock::now();
    l.rs->Open(rows == kRows ? u"Select * From T" : u"Select * From S", l.connection);
    l.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    l.heap = g_liveBytes.load() - before;
    std::fprintf(stderr, "full rows of %lld: opened in %.2f s, %.1f MB of heap\n", static_cast<long long>(rows),
                 l.seconds, static_cast<double>(l.heap) / 1e6);
  }
  return *l.rs;
}

void BM_Recordset_MoveNext(benchmark::State& state) {
  sqldb::Recordset& rs = Loaded(state.range(0));
  rs.MoveFirst();
  for (auto _ : state) {
    rs.MoveNext();
    if (rs.IsEOF()) rs.MoveFirst();
  }
}

void BM_Recordset_MoveFirstMoveLast(benchmark::State& state) {
  sqldb::Recordset& rs = Loaded(state.range(0));
  for (auto _ : state) {
    rs.MoveFirst();
    rs.MoveLast();
  }
}

void BM_Recordset_AbsolutePosition(benchmark::State& state) {
  sqldb::Recordset& rs = Loaded(state.range(0));
  std::mt19937 random(3);
  const auto n = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    rs.AbsolutePosition(static_cast<int32_t>(1 + random() % n));
    benchmark::DoNotOptimize(rs.AbsolutePosition());
  }
}

void BM_Recordset_RecordCount(benchmark::State& state) {
  sqldb::Recordset& rs = Loaded(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(rs.RecordCount());
}

// Find of a random key from the first row; arg 1 with the field's Optimize
// index, arg 0 by scanning.
void BM_Recordset_FindKey(benchmark::State& state) {
  sqldb::Recordset& rs = Loaded(kRows);
  auto optimize = rs.GetField(sqldb::Variant(u"ID")).GetProperties().Item(sqldb::Variant(u"Optimize"));
  // The benchmark runs this function several times: the index is built on
  // the first run with Optimize on; setting it and the first Find are timed
  // there and kept.
  static double build = 0;
  static int64_t indexHeap = 0;
  const bool building = state.range(0) != 0 && !optimize.Value().ToBoolean();
  Keys keys;
  const int64_t before = g_liveBytes.load();
  const auto start = std::chrono::steady_clock::now();
  optimize.Value(sqldb::Variant(state.range(0) != 0));
  rs.MoveFirst();
  rs.Find(u"ID = '" + sqldb::FromUtf8(keys.Next()) + u"'");
  if (building) {
    build = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    indexHeap = g_liveBytes.load() - before;
  }
  int64_t found = 0;
  for (auto _ : state) {
    rs.MoveFirst();
    rs.Find(u"ID = '" + sqldb::FromUtf8(keys.Next()) + u"'");
    found += rs.IsEOF() ? 0 : 1;
  }
  if (found != static_cast<int64_t>(state.iterations())) state.SkipWithError("a key was not found");
  if (state.range(0)) {
    state.counters["index_build_ms"] = build * 1e3;
    state.counters["index_heap_MB"] = static_cast<double>(indexHeap) / 1e6;
  }
}

// Registered here so that each of ours runs next to its plain counterpart.
BENCHMARK(BM_Plain_LoadKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recordset_LoadKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Driver_LoadKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_FetchFreshText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Plain_FetchBoundKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Driver_FetchFreshText)->ArgName("shape")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Recordset_FetchFreshText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Recordset_MoveNext)->ArgName("rows")->Arg(kSmallRows)->Arg(kRows);
BENCHMARK(BM_Recordset_MoveFirstMoveLast)->ArgName("rows")->Arg(kSmallRows)->Arg(kRows);
BENCHMARK(BM_Recordset_AbsolutePosition)->ArgName("rows")->Arg(kSmallRows)->Arg(kRows);
BENCHMARK(BM_Recordset_RecordCount)->ArgName("rows")->Arg(kSmallRows)->Arg(kRows);
BENCHMARK(BM_Recordset_FindKey)->ArgName("optimize")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
