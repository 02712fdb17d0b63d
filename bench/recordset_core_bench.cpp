// The client cursor engine on a key list: loading, Find on an optimized
// field, and positioning, beside a plain sqlite3_step loop into strings.
// Prints time and the heap the result takes (MiB).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sqldb/recordset.h"

namespace {

// These benchmarks time a client-side record set over generated SQLite key tables: opening it,
// searching through a local index, building that index and moving by position, with a bare SQLite
// loop for comparison. Their files come from KeyDatabase, called before the timed loops, so
// creating a table is not measured. The search and positioning benchmarks keep their connection
// and record set in OpenKeys. The constant is 2^53 + 1, the first whole number a double cannot
// hold: it would round to 9007199254740992.
constexpr int64_t kPast2To53 = 9007199254740993;

// A database file with table keys(k varchar(10) primary key, n integer,
// d numeric(20,0)) of n rows: k "K000000042", n 42, d 9007199254740993 + 42
// (past 2^53, where doubles no longer tell integers apart), made once per
// size for the run.
std::string KeyDatabase(int64_t n) {
  // Google Benchmark may call a benchmark function several times with one size, so the path is
  // remembered and the table filled only once. The map has no lock.
  static std::map<int64_t, std::string> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  const std::string path = "/tmp/sqldb-bench-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".db";
  // The process id keeps concurrent runs apart, but ids recur, and with a leftover file the create
  // would fail and the inserts would hit duplicate keys.
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // The begin puts all inserts into one transaction; otherwise each would commit on its own, which
  // is far slower for a million rows.
  sqlite3_exec(db,
               "create table keys (k varchar(10) primary key, n integer, d numeric(20,0)); begin;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "insert into keys values (?, ?, ?)", -1, &insert, nullptr);
  char key[32];
  for (int64_t i = 0; i < n; ++i) {
    // Nine padded digits make every key ten characters long, so text order equals number order.
    std::snprintf(key, sizeof key, "K%09lld", static_cast<long long>(i));
    // SQLITE_TRANSIENT makes SQLite copy the key, since the buffer is overwritten in the next
    // round.
    sqlite3_bind_text(insert, 1, key, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, i);
    sqlite3_bind_int64(insert, 3, kPast2To53 + i);
    sqlite3_step(insert);
    // A stepped statement must be reset before new values can be bound to it.
    sqlite3_reset(insert);
  }
  // The statement must be finalized first, because sqlite3_close refuses to close a connection
  // that still has one.
  sqlite3_finalize(insert);
  sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  made[n] = path;
  return path;
}

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;  // small blocks and mapped large ones
}

void BM_PlainStepLoop(benchmark::State& state) {
  const std::string path = KeyDatabase(state.range(0));
  double mib = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select k from keys", -1, &stmt, nullptr);
    std::vector<std::string> keys;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
    // Closing before the measurement leaves the key vector as what is counted. With libstdc++ a
    // ten-character key fits inside its 32-byte string object, so a million keys take the vector's
    // grown capacity: 1,048,576 * 32 bytes = 32 MiB.
    sqlite3_close(db);
    mib = static_cast<double>(HeapInUse() - before) / (1 << 20);
    benchmark::DoNotOptimize(keys.data());
  }
  state.counters["MiB"] = mib;
}

void BM_RecordsetOpen(benchmark::State& state) {
  const std::u16string cs = u"Data Source=" + sqldb::FromUtf8(KeyDatabase(state.range(0)));
  double mib = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    auto conn = sqldb::Connection::Open(cs);
    sqldb::Recordset rs;
    rs.CursorLocation(sqldb::adUseClient);
    rs.Open(u"Select k From keys", conn);
    // Connection and record set are both still open here, so the figure covers the two together;
    // it is the last iteration's value that gets reported.
    mib = static_cast<double>(HeapInUse() - before) / (1 << 20);
    benchmark::DoNotOptimize(rs.RecordCount());
  }
  state.counters["MiB"] = mib;
}

// Holds an open record set over one column of the key table. The connection is declared first, so
// it is destroyed after the record set that uses it. The column name goes into the SQL text as is.
struct OpenKeys {
  // column: k, n or d.
  explicit OpenKeys(int64_t n, const char16_t* column = u"k") {
    conn = sqldb::Connection::Open(u"Data Source=" + sqldb::FromUtf8(KeyDatabase(n)));
    rs.CursorLocation(sqldb::adUseClient);
    rs.Open(u"Select " + std::u16string(column) + u" From keys", conn, sqldb::adOpenStatic,
            sqldb::adLockOptimistic);
  }
  sqldb::ConnectionRef conn;
  sqldb::Recordset rs;
};

void BM_FindOptimized(benchmark::State& state) {
  const int64_t n = state.range(0);
  OpenKeys keys(n);
  keys.rs.GetField(u"k").GetProperties().Item(u"Optimize").Value(sqldb::Variant(true));
  // The fixed seed repeats the same keys in every run, and preparing 1024 criteria up front keeps
  // formatting out of the timing.
  std::mt19937 random(7);
  std::vector<std::u16string> criteria;
  char key[32];
  for (int i = 0; i < 1024; ++i) {
    std::snprintf(key, sizeof key, "k = 'K%09lld'", static_cast<long long>(random() % n));
    criteria.push_back(sqldb::FromUtf8(key));
  }
  const sqldb::Variant first(int32_t{sqldb::adBookmarkFirst});
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index (1024 & 1023 is 0), which works because the count is a power of
    // two. Starting at the first bookmark with skip 0 makes each search independent of where the
    // last one stopped.
    keys.rs.Find(criteria[i++ & 1023], 0, sqldb::adSearchForward, first);
    benchmark::DoNotOptimize(keys.rs.IsEOF());
  }
}

// The same on a column of numbers: arg 1 is 0 for the integer column n, 1
// for the numeric column d, whose values are exact decimals.
const char16_t* NumberColumn(int64_t which) { return which == 0 ? u"n" : u"d"; }

void BM_FindOptimizedNumber(benchmark::State& state) {
  const int64_t n = state.range(0);
  const bool numeric = state.range(1) != 0;
  OpenKeys keys(n, NumberColumn(state.range(1)));
  keys.rs.GetField(NumberColumn(state.range(1)))
      .GetProperties()
      .Item(u"Optimize")
      .Value(sqldb::Variant(true));
  std::mt19937 random(7);
  std::vector<std::u16string> criteria;
  for (int i = 0; i < 1024; ++i) {
    // A draw of 42 gives 42 for n and 9007199254741035 for d. The sum stays in integers, as a
    // double would round it to a neighbouring row's value.
    const int64_t value = static_cast<int64_t>(random() % n) + (numeric ? kPast2To53 : 0);
    criteria.push_back(std::u16string(NumberColumn(state.range(1))) + u" = " +
                       sqldb::FromUtf8(std::to_string(value)));
  }
  const sqldb::Variant first(int32_t{sqldb::adBookmarkFirst});
  keys.rs.Find(criteria[0], 0, sqldb::adSearchForward, first);  // builds the index, untimed
  size_t i = 0;
  bool found = true;
  for (auto _ : state) {
    keys.rs.Find(criteria[i++ & 1023], 0, sqldb::adSearchForward, first);
    // Every value searched exists in the table, so a single end-of-file means a wrong lookup and
    // turns the result into an error.
    found = found && !keys.rs.IsEOF();
  }
  if (!found) state.SkipWithError("a value was not found");
}

// Building the local index of a key column ("Optimize").
void BM_OptimizeBuild(benchmark::State& state) {
  OpenKeys keys(state.range(0));
  sqldb::Property optimize = keys.rs.GetField(u"k").GetProperties().Item(u"Optimize");
  for (auto _ : state) {
    // The table is made by the first search that uses the index.
    optimize.Value(sqldb::Variant(true));
    // No row has this key, so the time is that of the build plus one failed lookup.
    keys.rs.Find(u"k = 'no such key'", 0, sqldb::adSearchForward,
                 sqldb::Variant(int32_t{sqldb::adBookmarkFirst}));
    state.PauseTiming();
    // Switched off outside the timing, so that the next round turns the index on anew.
    optimize.Value(sqldb::Variant(false));
    state.ResumeTiming();
  }
}

void BM_OptimizeBuildNumber(benchmark::State& state) {
  OpenKeys keys(state.range(0), NumberColumn(state.range(1)));
  sqldb::Property optimize =
      keys.rs.GetField(NumberColumn(state.range(1))).GetProperties().Item(u"Optimize");
  // Both columns hold only values from 0 upward, so -1 matches nothing in either.
  const std::u16string miss = std::u16string(NumberColumn(state.range(1))) + u" = -1";
  for (auto _ : state) {
    optimize.Value(sqldb::Variant(true));
    keys.rs.Find(miss, 0, sqldb::adSearchForward, sqldb::Variant(int32_t{sqldb::adBookmarkFirst}));
    state.PauseTiming();
    optimize.Value(sqldb::Variant(false));
    state.ResumeTiming();
  }
}

void BM_PositionAndCount(benchmark::State& state) {
  const int64_t n = state.range(0);
  OpenKeys keys(n);
  std::mt19937 random(7);
  for (auto _ : state) {
    // An offset of 41 lands on row 42, and the step back from its bookmark on row 41; offset 0
    // ends before the first row.
    keys.rs.Move(static_cast<int32_t>(random() % n), sqldb::Variant(int32_t{sqldb::adBookmarkFirst}));
    const sqldb::Variant mark = keys.rs.Bookmark();
    keys.rs.Move(-1, sqldb::Variant(mark.ToLong()));
    benchmark::DoNotOptimize(keys.rs.AbsolutePosition() + keys.rs.RecordCount());
  }
}

// Opening and closing a one-row record set by key on an open connection,
// the way a form fetches its current row.
void BM_OpenOneRowByKey(benchmark::State& state) {
  const int64_t n = state.range(0);
  auto conn = sqldb::Connection::Open(u"Data Source=" + sqldb::FromUtf8(KeyDatabase(n)));
  std::mt19937 random(7);
  char sql[64];
  for (auto _ : state) {
    // Formatting the text is timed along with opening, and so is destroying the record set at the
    // end of each round.
    std::snprintf(sql, sizeof sql, "Select k From keys Where k = 'K%09lld'", static_cast<long long>(random() % n));
    sqldb::Recordset rs;
    rs.CursorLocation(sqldb::adUseClient);
    rs.Open(sqldb::FromUtf8(sql), conn, sqldb::adOpenStatic, sqldb::adLockOptimistic);
    benchmark::DoNotOptimize(rs.RecordCount());
  }
}

}  // namespace

BENCHMARK(BM_OpenOneRowByKey)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainStepLoop)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsetOpen)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindOptimized)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
// The product runs four cases, each row count with each column; range(0) is the row count and
// range(1) picks the column.
BENCHMARK(BM_FindOptimizedNumber)
    ->ArgNames({"rows", "numeric"})
    ->ArgsProduct({{10000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OptimizeBuild)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeBuildNumber)
    ->ArgNames({"rows", "numeric"})
    ->ArgsProduct({{10000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PositionAndCount)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
