// Ten million rows: the figures that must not grow with the table, run only
// on request (SQLDB_BENCH_10M=1; every BM_Scale_* benchmark skips without
// it, and the test command never sets it).
//
// The database is generated once into $TMPDIR (or /tmp) with a progress
// line: tables Z10k, Z1m and Z10m of 10,000, 1,000,000 and 10,000,000 rows
// (ID varchar(10) Primary Key, N int, Name varchar(40), Amount
// numeric(12,2), Day date). Printed, beside their counterparts:
//   - OpenRSObj at 10k, 1M and 10M (flat: within 1.1 times the 10k figure);
//   - GetAllID of 10M keys beside the plain key loop into a vector (at most
//     1.3 times), and the memory the key list holds beside the vector's
//     (at most 1.0 times);
//   - Move(-1) + fetch and MoveTo + fetch at 10M beside 1M (flat);
//   - the record set's Find of a key on an optimized field at 10M (< 2 us).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "sqldb/clsSQLDB.h"

namespace {

using sqldb::bench::Check;
using sqldb::bench::LiveBytes;
using Clock = std::chrono::steady_clock;

constexpr int64_t k10k = 10'000, k1M = 1'000'000, k10M = 10'000'000;

const char* Table(int64_t rows) { return rows == k10k ? "Z10k" : rows == k1M ? "Z1m" : "Z10m"; }
std::string Rows(int64_t rows) { return rows == k10k ? "10k" : rows == k1M ? "1M" : "10M"; }

bool Requested(benchmark::State& state) {
  const char* on = std::getenv("SQLDB_BENCH_10M");
  if (on && std::string(on) == "1") return true;
  state.SkipWithError("set SQLDB_BENCH_10M=1 to run the ten-million-row benchmarks (they make a 1 GB file once)");
  return false;
}

std::string KeyOf(int64_t i) {
  char key[16];
  std::snprintf(key, sizeof key, "K%09lld", static_cast<long long>(i));
  return key;
}

void Fill(sqlite3* db, const char* table, int64_t rows) {
  const std::string create = std::string("Create Table ") + table +
                             " (ID varchar(10) Primary Key, N int, Name varchar(40), Amount numeric(12,2), Day date)";
  Check(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), db, "create");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, (std::string("Insert Into ") + table + " Values (?,?,?,?,?)").c_str(), -1, &insert,
                           nullptr),
        db, "prepare");
  char text[64];
  for (int64_t i = 0; i < rows; ++i) {
    const std::string key = KeyOf(i);
    sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, i);
    std::snprintf(text, sizeof text, "客戶第%lld號", static_cast<long long>(i));
    sqlite3_bind_text(insert, 3, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 4, static_cast<double>(i % 100000) / 100.0);
    std::snprintf(text, sizeof text, "20%02d-%02d-%02d", static_cast<int>(i % 25), static_cast<int>(1 + i % 12),
                  static_cast<int>(1 + i % 28));
    sqlite3_bind_text(insert, 5, text, -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
    if ((i + 1) % 1'000'000 == 0)
      std::fprintf(stderr, "scale_bench: %s %lld of %lld rows\n", table, static_cast<long long>(i + 1),
                   static_cast<long long>(rows));
  }
  sqlite3_finalize(insert);
}

const std::string& Path() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    const std::string p = std::string(dir && *dir ? dir : "/tmp") + "/sqldb-bench-10m-v1.db";
    struct stat st;
    if (stat(p.c_str(), &st) == 0) return p;
    std::fprintf(stderr, "scale_bench: making %s (once)...\n", p.c_str());
    const std::string building = p + ".building";
    std::remove(building.c_str());
    sqlite3* db = nullptr;
    Check(sqlite3_open(building.c_str(), &db), db, "open");
    Check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db,
          "begin");
    Fill(db, "Z10k", k10k);
    Fill(db, "Z1m", k1M);
    Fill(db, "Z10m", k10M);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    if (std::rename(building.c_str(), p.c_str()) != 0) std::fprintf(stderr, "scale_bench: rename failed\n");
    return p;
  }();
  return path;
}

sqldb::ConnectionRef& Connection() {
  static sqldb::ConnectionRef cn = sqldb::Connection::Open(u"Data Source=" + sqldb::FromUtf8(Path()));
  return cn;
}

void Configure(sqldb::clsSQLDB& form, int64_t rows) {
  form.TableName(sqldb::FromUtf8(Table(rows)));
  form.IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(u"ID")}));
  form.OrderClause(u"ID");
}

// Seconds per operation by name, and the summary printed at the end.
struct Summary {
  std::map<std::string, double> seconds;
  std::vector<std::pair<std::string, std::string>> entries;
  ~Summary() {
    if (entries.empty()) return;
    std::fprintf(stderr, "\nTen million rows:\n");
    for (const auto& entry : entries) std::fprintf(stderr, "%s\n", entry.second.c_str());
  }
  // The benchmark library runs a benchmark more than once while it settles
  // the iteration count: a figure's line is replaced by its last run.
  void Put(const std::string& what, std::string text) {
    for (auto& [name, line] : entries)
      if (name == what) {
        line = std::move(text);
        return;
      }
    entries.emplace_back(what, std::move(text));
  }
  void Line(const std::string& what, double ours, const std::string& against, double theirs, double target,
            const std::string& unit = "x") {
    char text[256];
    if (theirs > 0)
      std::snprintf(text, sizeof text, "%-38s %12.3f us  %-30s %12.3f us  %5.2f%s  target <= %.2f%s  %s", what.c_str(),
                    ours * 1e6, against.c_str(), theirs * 1e6, ours / theirs, unit.c_str(), target, unit.c_str(),
                    ours <= target * theirs ? "met" : "MISSED");
    else
      std::snprintf(text, sizeof text, "%-38s %12.3f us  (%s did not run)", what.c_str(), ours * 1e6, against.c_str());
    Put(what, text);
  }
};
Summary& Figures() {
  static Summary summary;
  return summary;
}

double PerIteration(Clock::time_point start, const benchmark::State& state) {
  return std::chrono::duration<double>(Clock::now() - start).count() /
         static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// Runs step(0), step(1), ... step(n-1) in turn on every iteration, each
// timed on its own, so that the load of a shared machine falls on every
// size alike; the seconds per step of each.
template <class Step>
std::vector<double> Interleaved(benchmark::State& state, size_t n, Step&& step) {
  std::vector<Clock::duration> spent(n);
  for (auto _ : state) {
    for (size_t k = 0; k < n; ++k) {
      const auto start = Clock::now();
      step(k);
      spent[k] += Clock::now() - start;
    }
  }
  std::vector<double> seconds;
  for (const auto& d : spent)
    seconds.push_back(std::chrono::duration<double>(d).count() /
                      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
  return seconds;
}

// OpenRSObj on 10k, 1M and 10M rows, interleaved.
void BM_Scale_OpenRSObj(benchmark::State& state) {
  if (!Requested(state)) return;
  const int64_t sizes[] = {k10k, k1M, k10M};
  sqldb::clsSQLDB forms[3];
  for (size_t k = 0; k < 3; ++k) {
    Configure(forms[k], sizes[k]);
    forms[k].OpenRSObj(Connection());  // the database is made, the schema read, before timing
  }
  bool ok = true;
  const std::vector<double> seconds =
      Interleaved(state, 3, [&](size_t k) { ok = forms[k].OpenRSObj(Connection()) && ok; });
  if (!ok) state.SkipWithError("OpenRSObj failed");
  for (size_t k = 0; k < 3; ++k) state.counters["us_" + Rows(sizes[k])] = seconds[k] * 1e6;
  Figures().Line("OpenRSObj, 1M", seconds[1], "OpenRSObj, 10k", seconds[0], 1.1);
  Figures().Line("OpenRSObj, 10M", seconds[2], "OpenRSObj, 10k", seconds[0], 1.1);
}

// The plain loop: every key of Z10m into a vector of strings.
void BM_Scale_PlainKeyList(benchmark::State& state) {
  if (!Requested(state)) return;
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(Path().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
  int64_t heap = 0;
  double total = 0;
  for (auto _ : state) {
    const int64_t before = LiveBytes();
    const auto start = Clock::now();
    std::vector<std::string> keys = sqldb::bench::PlainKeyList(db, "Select ID From Z10m Order By ID");
    total += std::chrono::duration<double>(Clock::now() - start).count();
    heap = LiveBytes() - before;
    benchmark::DoNotOptimize(keys.data());
  }
  sqlite3_close(db);
  Figures().seconds["plain_keys"] = total / static_cast<double>(state.iterations());
  Figures().seconds["plain_keys_heap"] = static_cast<double>(heap);
  state.counters["heap_MiB"] = static_cast<double>(heap) / (1 << 20);
}

void BM_Scale_GetAllID(benchmark::State& state) {
  if (!Requested(state)) return;
  int64_t heap = 0;
  double total = 0;
  int32_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto form = std::make_unique<sqldb::clsSQLDB>();
    Configure(*form, k10M);
    form->OpenRSObj(Connection());
    const int64_t before = LiveBytes();
    state.ResumeTiming();
    const auto start = Clock::now();
    form->GetAllID();
    total += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    heap = LiveBytes() - before;
    count = form->GetRSCount();
    form.reset();
    state.ResumeTiming();
  }
  if (count != k10M) state.SkipWithError("GetAllID did not load every key");
  const double seconds = total / static_cast<double>(state.iterations());
  state.counters["heap_MiB"] = static_cast<double>(heap) / (1 << 20);
  Summary& f = Figures();
  f.Line("GetAllID, 10M", seconds, "plain key loop into a vector", f.seconds["plain_keys"], 1.3);
  const double plainHeap = f.seconds["plain_keys_heap"];
  char text[200];
  std::snprintf(text, sizeof text, "%-38s %12.1f MiB %-30s %12.1f MiB  %5.2fx  target <= 1.00x  %s",
                "key list memory, 10M", static_cast<double>(heap) / (1 << 20), "plain vector of keys", plainHeap / (1 << 20),
                plainHeap > 0 ? static_cast<double>(heap) / plainHeap : 0,
                plainHeap > 0 && static_cast<double>(heap) <= plainHeap ? "met" : "MISSED");
  f.Put("key list memory, 10M", text);
}

// A form with every key loaded, kept for the move benchmarks.
sqldb::clsSQLDB& Loaded(int64_t rows) {
  static std::map<int64_t, std::unique_ptr<sqldb::clsSQLDB>> forms;
  auto& form = forms[rows];
  if (!form) {
    form = std::make_unique<sqldb::clsSQLDB>();
    Configure(*form, rows);
    if (!form->OpenRSObj(Connection()) || !form->GetAllID())
      std::fprintf(stderr, "scale_bench: opening %s failed\n", Table(rows));
  }
  return *form;
}

// Move(-1) + fetch on 1M and 10M rows, interleaved.
void BM_Scale_MoveNext(benchmark::State& state) {
  if (!Requested(state)) return;
  sqldb::clsSQLDB* forms[] = {&Loaded(k1M), &Loaded(k10M)};
  for (sqldb::clsSQLDB* form : forms) form->MoveTo(static_cast<int32_t>(k1M / 2));
  const std::vector<double> seconds = Interleaved(state, 2, [&](size_t k) {
    if (!forms[k]->Move(-1)) forms[k]->Move(0);
  });
  state.counters["us_1M"] = seconds[0] * 1e6;
  state.counters["us_10M"] = seconds[1] * 1e6;
  Figures().Line("Move(-1) + fetch, 10M", seconds[1], "Move(-1) + fetch, 1M", seconds[0], 1.1);
}

// MoveTo a random position + fetch on 1M and 10M rows, interleaved with
// the plain prepared fetch of the same rows. A random row of ten million is
// further from SQLite's page cache than one of a million, for a plain
// program as for the form: flat means the form grows no more than the
// plain fetch does (within a tenth).
void BM_Scale_MoveTo(benchmark::State& state) {
  if (!Requested(state)) return;
  sqldb::clsSQLDB* forms[] = {&Loaded(k1M), &Loaded(k10M)};
  const int64_t sizes[] = {k1M, k10M};
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(Path().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
  {
    sqldb::bench::PreparedRow plain1M(db, "Select * From Z1m Where ID=?");
    sqldb::bench::PreparedRow plain10M(db, "Select * From Z10m Where ID=?");
    sqldb::bench::PreparedRow* plain[] = {&plain1M, &plain10M};
    std::mt19937 random(11);
    int64_t target = 0, sum = 0;
    // Steps: form 1M, plain 1M, form 10M, plain 10M.
    const std::vector<double> seconds = Interleaved(state, 4, [&](size_t k) {
      const size_t size = k / 2;
      if (k % 2 == 0) {
        target = static_cast<int64_t>(random() % static_cast<uint32_t>(sizes[size]));
        forms[size]->MoveTo(static_cast<int32_t>(target));
      } else {
        sum += plain[size]->Read({KeyOf(target)});
      }
    });
    benchmark::DoNotOptimize(sum);
    state.counters["us_1M"] = seconds[0] * 1e6;
    state.counters["us_10M"] = seconds[2] * 1e6;
    state.counters["plain_us_1M"] = seconds[1] * 1e6;
    state.counters["plain_us_10M"] = seconds[3] * 1e6;
    const double allowed = seconds[1] > 0 ? 1.1 * seconds[3] / seconds[1] : 1.1;
    char against[64];
    std::snprintf(against, sizeof against, "1M (plain grew %.2fx)", seconds[1] > 0 ? seconds[3] / seconds[1] : 0);
    Figures().Line("MoveTo random + fetch, 10M", seconds[2], std::string("MoveTo random + fetch, ") + against,
                   seconds[0], allowed);
  }
  sqlite3_close(db);
}

// The record set's Find of a key, on the ten million keys with the key
// field optimized: what the object's Find and Refresh search with.
void BM_Scale_FindOptimized(benchmark::State& state) {
  if (!Requested(state)) return;
  sqldb::Recordset rs;
  rs.CursorLocation(sqldb::adUseClient);
  rs.Open(u"Select ID From Z10m Order By ID", Connection(), sqldb::adOpenStatic, sqldb::adLockOptimistic);
  rs.ActiveConnection(nullptr);
  rs.GetField(sqldb::Variant(u"ID")).GetProperties().Item(sqldb::Variant(u"Optimize")).Value(sqldb::Variant(true));
  std::mt19937 random(7);
  std::vector<std::u16string> criteria;
  for (int i = 0; i < 4096; ++i) criteria.push_back(u"ID = '" + sqldb::FromUtf8(KeyOf(random() % k10M)) + u"'");
  const sqldb::Variant first(int32_t{sqldb::adBookmarkFirst});
  rs.Find(criteria[0], 0, sqldb::adSearchForward, first);  // builds the index, untimed
  size_t i = 0;
  bool found = true;
  const auto start = Clock::now();
  for (auto _ : state) {
    rs.Find(criteria[i++ & 4095], 0, sqldb::adSearchForward, first);
    found = found && !rs.IsEOF();
  }
  const double seconds = PerIteration(start, state);
  if (!found) state.SkipWithError("a key was not found");
  Figures().Line("Recordset.Find, optimized key, 10M", seconds, "2 us", 2e-6, 1.0);
}

BENCHMARK(BM_Scale_OpenRSObj)->MinTime(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_PlainKeyList)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_GetAllID)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_MoveNext)->MinTime(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_MoveTo)->MinTime(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_FindOptimized)->MinTime(1)->Unit(benchmark::kMicrosecond);

}  // namespace
