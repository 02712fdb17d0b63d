// Side by side: the plain SQLite C API against our driver and record sets,
// on a generated table of 1,000,000 rows (and a 10,000-row copy); see
// bench_data.h for the database and the heap counter.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "platform/drivers/driver.h"
#include "sqldb/recordset.h"

namespace {

using sqldb::bench::Check;
using sqldb::bench::ConnectionString;
using sqldb::bench::Keys;
using sqldb::bench::kRows;
using sqldb::bench::kSmallRows;
using sqldb::bench::LiveBytes;
using sqldb::bench::OpenPlain;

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
    const int64_t before = LiveBytes();
    const std::vector<std::string> keys = sqldb::bench::PlainKeyList(db);
    heap = LiveBytes() - before;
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
  for (auto _ : state) benchmark::DoNotOptimize(sqldb::bench::PlainFetchRow(db, keys.Next()));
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
    if (sqlite3_step(stmt) == SQLITE_ROW) benchmark::DoNotOptimize(sqldb::bench::ReadRow(stmt));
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
    const int64_t before = LiveBytes();
    auto rs = std::make_shared<sqldb::Recordset>();
    rs->CursorLocation(sqldb::adUseClient);
    rs->Open(u"Select ID From T Order By ID", connection);
    heap = LiveBytes() - before;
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
    const int64_t before = LiveBytes();
    const auto start = std::chrono::steady_clock::now();
    l.rs->Open(rows == kRows ? u"Select * From T" : u"Select * From S", l.connection);
    l.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    l.heap = LiveBytes() - before;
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
  const int64_t before = LiveBytes();
  const auto start = std::chrono::steady_clock::now();
  optimize.Value(sqldb::Variant(state.range(0) != 0));
  rs.MoveFirst();
  rs.Find(u"ID = '" + sqldb::FromUtf8(keys.Next()) + u"'");
  if (building) {
    build = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    indexHeap = LiveBytes() - before;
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
