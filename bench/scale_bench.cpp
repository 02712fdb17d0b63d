// A million, ten million and a hundred million rows: the figures that must
// not grow with the table, each beside the plain SQLite C API doing the same
// work, run only on request (SQLDB_BENCH_10M=1 for 1M and 10M,
// SQLDB_BENCH_100M=1 for all three; every BM_Scale_* benchmark skips
// without them, and the test command never sets them). The databases are in
// scale_data.h; each is made once, with a progress line.
//
//   BM_Scale_KeyLoad/<kind>  GetAllID beside the plain loop into a
//       std::vector, each in a fresh process of its own, alternately: time,
//       and the resident memory and high-water mark per key, ours after the
//       load and again with the Optimize index of the key column built
//       (scale_keys.h says how memory is measured).
//   BM_Scale_Open       open to the first row shown, on a new connection
//       each time: Connection::Open, OpenRSObj, six text boxes bound, Show;
//       beside sqlite3_open_v2, the first key and its row as text.
//   BM_Scale_MoveNext   Move(-1) + fetch + Show beside the plain program's
//       move: the next key of its key list (a std::vector of the keys) and
//       the prepared statement of its row, the key bound, every column
//       read as text.
//   BM_Scale_MoveTo     MoveTo a random position + fetch + Show, likewise.
//   BM_Scale_Find       Find on the key + fetch + Show beside the plain
//       program's search: the key's position in its sorted key list
//       (std::lower_bound) and the same prepared fetch.
//
// Ours and the plain counterpart of every size run in one loop, in blocks
// of steps taken in turn, so that the load of a shared machine falls on
// all of them alike. The summary at the end prints each figure, its ratio
// to the plain one and to the same figure at 1M (flat: within 1.1x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "scale_data.h"
#include "scale_keys.h"
#include "sqldb/clsSQLDB.h"
#include "sqldb/property_control.h"

namespace {

using namespace sqldb::bench::scale;
using sqldb::bench::Check;
using Clock = std::chrono::steady_clock;

double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

std::string Time(double seconds) {
  char text[32];
  if (seconds >= 1) std::snprintf(text, sizeof text, "%.2f s", seconds);
  else if (seconds >= 1e-3) std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  else std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  return text;
}

// The summary, printed when the program ends. A figure's line is replaced
// by its last run (the benchmark library may run a benchmark more than
// once while it settles the iteration count).
class Summary {
 public:
  static Summary& Get() {
    static Summary summary;
    return summary;
  }
  ~Summary() {
    if (lines_.empty()) return;
    std::fprintf(stderr, "\nScale figures (load average %.1f at the start, %.1f at the end):\n", startLoad_,
                 LoadAverage());
    for (const auto& [what, line] : lines_) std::fprintf(stderr, "%s\n", line.c_str());
  }
  void Put(const std::string& what, const std::string& line) {
    for (auto& [w, l] : lines_)
      if (w == what) {
        l = line;
        return;
      }
    lines_.emplace_back(what, line);
  }
  // ours beside plain at one size, and beside ours at 1M (first1M: ours at
  // 1M, 0 for none; plain1M likewise).
  void Ratio(const std::string& what, int64_t rows, double ours, double plain, double target, double ours1M,
             double plain1M) {
    char line[320];
    const double ratio = plain > 0 ? ours / plain : 0;
    int n = std::snprintf(line, sizeof line, "%-44s %-5s %10s  plain %10s  %5.2fx (<= %.2fx %s)", what.c_str(),
                          SizeName(rows).c_str(), Time(ours).c_str(), Time(plain).c_str(), ratio, target,
                          ratio <= target ? "met" : "MISSED");
    if (rows != k1M && ours1M > 0 && n > 0 && static_cast<size_t>(n) < sizeof line) {
      const double flat = ours / ours1M;
      std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "  of 1M: %.2fx (<= 1.10x %s), plain %.2fx", flat,
                    flat <= 1.1 ? "met" : "MISSED", plain1M > 0 ? plain / plain1M : 0);
    }
    Put(what + " " + SizeName(rows), line);
  }

 private:
  Summary() : startLoad_(LoadAverage()) {}
  double startLoad_;
  std::vector<std::pair<std::string, std::string>> lines_;
};

bool Requested(benchmark::State& state) {
  if (!Sizes().empty()) return true;
  state.SkipWithError("set SQLDB_BENCH_10M=1 (1M and 10M rows) or SQLDB_BENCH_100M=1 (and 100M; makes a file of"
                      " about 9 GB once) to run the scale benchmarks");
  return false;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// ---- the key list ----------------------------------------------------------

void BM_Scale_KeyLoad(benchmark::State& state) {
  if (!Requested(state)) return;
  const auto kind = static_cast<KeyKind>(state.range(0));
  // The longer and the two-column keys only where SQLite sorts them in
  // seconds (Code has no index of its own).
  std::vector<int64_t> sizes = Sizes();
  if (kind == KeyKind::Text16 || kind == KeyKind::Composite) std::erase(sizes, k100M);
  // More rounds where a load is short and the machine's load weighs more.
  for (auto _ : state) {
    double ours1M = 0, plain1M = 0;
    for (int64_t rows : sizes) {
      std::vector<KeyLoad> ours, plain;
      const int rounds = rows <= k1M ? 9 : rows <= k10M ? 5 : 3;
      for (int round = 0; round < rounds; ++round) {
        const auto o = LoadInChild(rows, kind, false);
        const auto p = LoadInChild(rows, kind, true);
        if (!o || !p) {
          state.SkipWithError("a key load in its own process failed");
          return;
        }
        ours.push_back(*o);
        plain.push_back(*p);
      }
      const auto median = [](const std::vector<KeyLoad>& loads, double KeyLoad::*field) {
        std::vector<double> v;
        for (const KeyLoad& l : loads) v.push_back(l.*field);
        return Median(v);
      };
      const double n = static_cast<double>(rows);
      const double oursSeconds = median(ours, &KeyLoad::seconds), plainSeconds = median(plain, &KeyLoad::seconds);
      const double oursCpu = median(ours, &KeyLoad::cpu), plainCpu = median(plain, &KeyLoad::cpu);
      if (rows == k1M) {
        ours1M = oursSeconds / n;
        plain1M = plainSeconds / n;
      }
      // Flatness per key: the time per key beside the time per key at 1M.
      Summary::Get().Ratio(std::string("GetAllID, ") + KeyKindName(kind), rows, oursSeconds, plainSeconds, 1.0,
                           ours1M > 0 ? ours1M * n : 0, plain1M > 0 ? plain1M * n : 0);
      const double resident = median(ours, &KeyLoad::resident) / n, peak = median(ours, &KeyLoad::peak) / n;
      const double sqlite = median(ours, &KeyLoad::sqlite) / n;
      const double indexed = median(ours, &KeyLoad::residentIndexed) / n;
      const double indexedPeak = median(ours, &KeyLoad::peakIndexed) / n;
      const double plainResident = median(plain, &KeyLoad::resident) / n;
      const double plainPeak = median(plain, &KeyLoad::peak) / n;
      const bool goal = kind == KeyKind::Text8 || kind == KeyKind::Integer;
      char line[400];
      std::snprintf(line, sizeof line,
                    "%-44s %-5s resident %5.1f B, peak %5.1f B; with the index %5.1f B, peak %5.1f B"
                    " (SQLite's cache %.1f B); plain vector %5.1f B, peak %5.1f B%s",
                    (std::string("  per key, ") + KeyKindName(kind)).c_str(), SizeName(rows).c_str(), resident, peak,
                    indexed, indexedPeak, sqlite, plainResident, plainPeak,
                    !goal ? ""
                    : std::max(indexed, indexedPeak) - sqlite <= 16 ? "  (<= 16 B met)"
                                                                    : "  (<= 16 B MISSED)");
      Summary::Get().Put(std::string("memory ") + KeyKindName(kind) + " " + SizeName(rows), line);
      std::snprintf(line, sizeof line,
                    "%-44s %-5s processor time %s, plain %s: %.2fx; the first Find (builds the index) %s",
                    (std::string("  ") + KeyKindName(kind)).c_str(), SizeName(rows).c_str(), Time(oursCpu).c_str(),
                    Time(plainCpu).c_str(), plainCpu > 0 ? oursCpu / plainCpu : 0,
                    Time(median(ours, &KeyLoad::indexSeconds)).c_str());
      Summary::Get().Put(std::string("cpu ") + KeyKindName(kind) + " " + SizeName(rows), line);
      state.counters["B_per_key_" + SizeName(rows)] = indexed;
      state.counters["x_plain_" + SizeName(rows)] = plainSeconds > 0 ? oursSeconds / plainSeconds : 0;
    }
  }
}

// ---- forms on every size ---------------------------------------------------

constexpr const char16_t* kShown[] = {u"N", u"ID", u"Name", u"Amount", u"Day", u"Code"};

void Configure(sqldb::clsSQLDB& form) {
  form.TableName(u"R");
  form.IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(u"ID")}));
  form.OrderClause(u"ID");
}

// A text box for each column, as a host's form has them before it opens.
std::vector<sqldb::ControlRef> TextBoxes() {
  std::vector<sqldb::ControlRef> boxes;
  for (const char16_t* column : kShown) boxes.push_back(sqldb::controls::MakeTextBox(column));
  return boxes;
}

void Bind(sqldb::clsSQLDB& form, const std::vector<sqldb::ControlRef>& boxes) {
  for (size_t i = 0; i < boxes.size(); ++i) form.RelativeObj(kShown[i], boxes[i], 1);
}

// A connection of ours and a plain one on the file of that size, and a
// form with every key loaded and a text box bound to each column, kept for
// the whole run.
struct Loaded {
  explicit Loaded(int64_t rows)
      : rows(rows), cn(sqldb::Connection::Open(ConnectionString(rows))) {
    Configure(form);
    if (!form.OpenRSObj(cn) || !form.GetAllID())
      std::fprintf(stderr, "scale_bench: opening the form on %s rows failed\n", SizeName(rows).c_str());
    Bind(form, TextBoxes());
    Check(sqlite3_open_v2(Path(rows).c_str(), &plainDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
          plainDb, "open");
    row = std::make_unique<sqldb::bench::PreparedRow>(plainDb, "Select * From R Where ID=?");
  }
  ~Loaded() {
    row.reset();
    sqlite3_close(plainDb);
  }
  // The plain program's key list: its keys in a vector of strings, as its
  // key load reads them (BM_Scale_KeyLoad), read when a move first needs it.
  const std::vector<std::string>& Keys() {
    if (keys.empty()) keys = sqldb::bench::PlainKeyList(plainDb, "Select ID From R Order By ID");
    return keys;
  }
  std::string_view KeyAt(int64_t position) { return Keys()[static_cast<size_t>(position)]; }
  std::vector<std::string> keys;
  int64_t rows;
  sqldb::ConnectionRef cn;
  sqldb::clsSQLDB form;
  sqlite3* plainDb = nullptr;
  std::unique_ptr<sqldb::bench::PreparedRow> row;
  std::vector<std::u16string> shown;
};

Loaded& Form(int64_t rows) {
  static std::map<int64_t, std::unique_ptr<Loaded>> forms;
  auto& form = forms[rows];
  if (!form) form = std::make_unique<Loaded>(rows);
  return *form;
}

// Runs each step of steps for a block of kBlock calls in turn, every
// iteration, each block timed on its own; the seconds per call of each.
// Steps come in pairs (ours, plain) that read the same rows; which of the
// two goes first changes every iteration, so that the one reading a page
// the operating system has not cached yet (the larger files do not fit its
// cache) is ours as often as plain.
constexpr size_t kBlock = 32;
std::vector<double> Interleaved(benchmark::State& state, const std::vector<std::function<void(size_t)>>& steps) {
  std::vector<Clock::duration> spent(steps.size());
  size_t i = 0;
  bool plainFirst = false;
  for (auto _ : state) {
    for (size_t pair = 0; pair < steps.size(); pair += 2) {
      for (size_t turn = 0; turn < 2 && pair + turn < steps.size(); ++turn) {
        const size_t s = pair + (plainFirst && pair + 1 < steps.size() ? 1 - turn : turn);
        const auto start = Clock::now();
        for (size_t k = 0; k < kBlock; ++k) steps[s](i + k);
        spent[s] += Clock::now() - start;
      }
    }
    plainFirst = !plainFirst;
    i += kBlock;
  }
  std::vector<double> seconds;
  const double calls = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1) * kBlock);
  for (const auto& d : spent) seconds.push_back(std::chrono::duration<double>(d).count() / calls);
  return seconds;
}

// Prints ours (even steps) beside plain (odd steps) for every size.
void Report(const std::string& what, const std::vector<int64_t>& sizes, const std::vector<double>& seconds,
            double target) {
  for (size_t k = 0; k < sizes.size(); ++k)
    Summary::Get().Ratio(what, sizes[k], seconds[2 * k], seconds[2 * k + 1], target, seconds[0], seconds[1]);
}

// ---- open to the first row shown --------------------------------------------

void BM_Scale_Open(benchmark::State& state) {
  if (!Requested(state)) return;
  const std::vector<int64_t> sizes = Sizes();
  for (int64_t rows : sizes) Path(rows);
  // Per size: ours connect, ours rest, plain connect, plain rest.
  std::vector<Clock::duration> spent(4 * sizes.size());
  bool ok = true;
  int64_t sum = 0;
  std::vector<std::u16string> shown;
  // The host's controls exist before the form opens, as the plain
  // program's texts do.
  const std::vector<sqldb::ControlRef> boxes = TextBoxes();
  const auto timed = [](Clock::duration& into, auto&& work) {
    const auto start = Clock::now();
    work();
    into += Clock::now() - start;
  };
  constexpr int kOpens = 8;
  for (auto _ : state) {
    for (size_t k = 0; k < sizes.size(); ++k) {
      const std::u16string cs = ConnectionString(sizes[k]);
      const std::string& path = Path(sizes[k]);
      for (int i = 0; i < kOpens; ++i) {
        sqldb::ConnectionRef cn;
        timed(spent[4 * k], [&] { cn = sqldb::Connection::Open(cs); });
        {
          sqldb::clsSQLDB form;
          timed(spent[4 * k + 1], [&] {
            Configure(form);
            ok = form.OpenRSObj(cn) && ok;
            Bind(form, boxes);
            ok = form.Show() && ok;
          });
        }
        cn->Close();
      }
      for (int i = 0; i < kOpens; ++i) {
        sqlite3* db = nullptr;
        timed(spent[4 * k + 2], [&] {
          Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                nullptr),
                db, "open");
          sqlite3_extended_result_codes(db, 1);
          sqlite3_busy_timeout(db, 5000);
        });
        timed(spent[4 * k + 3], [&] {
          sqlite3_stmt* first = nullptr;
          Check(sqlite3_prepare_v2(db, "Select ID From R Order By ID Limit 1", -1, &first, nullptr), db, "prepare");
          std::string key;
          if (sqlite3_step(first) == SQLITE_ROW)
            key.assign(reinterpret_cast<const char*>(sqlite3_column_text(first, 0)),
                       static_cast<size_t>(sqlite3_column_bytes(first, 0)));
          sqlite3_finalize(first);
          sqldb::bench::PreparedRow row(db, "Select * From R Where ID=?");
          sum += row.Show({key}, shown);
        });
        sqlite3_close(db);
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  if (!ok) state.SkipWithError("opening the form failed");
  const double opens = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1) * kOpens);
  const auto at = [&](size_t i) { return std::chrono::duration<double>(spent[i]).count() / opens; };
  for (size_t k = 0; k < sizes.size(); ++k) {
    Summary::Get().Ratio("open to the first row shown", sizes[k], at(4 * k) + at(4 * k + 1),
                         at(4 * k + 2) + at(4 * k + 3), 1.2, at(0) + at(1), at(2) + at(3));
    Summary::Get().Ratio("  Connection::Open", sizes[k], at(4 * k), at(4 * k + 2), 1.2, at(0), at(2));
    Summary::Get().Ratio("  OpenRSObj + 6 binds + Show", sizes[k], at(4 * k + 1), at(4 * k + 3), 1.2, at(1), at(3));
  }
}

// ---- moves --------------------------------------------------------------------

void BM_Scale_MoveNext(benchmark::State& state) {
  if (!Requested(state)) return;
  const std::vector<int64_t> sizes = Sizes();
  std::vector<std::function<void(size_t)>> steps;
  std::vector<int64_t> at(sizes.size());
  int64_t sum = 0;
  for (size_t k = 0; k < sizes.size(); ++k) {
    Loaded& f = Form(sizes[k]);
    f.Keys();
    at[k] = f.rows / 2;
    f.form.MoveTo(static_cast<int32_t>(at[k]));
    steps.emplace_back([&f](size_t) {
      if (!f.form.Move(-1)) f.form.Move(0);
      f.form.Show();
    });
    steps.emplace_back([&f, &sum, &position = at[k]](size_t) {
      position = position + 1 == f.rows ? 0 : position + 1;
      sum += f.row->Show({f.KeyAt(position)}, f.shown);
    });
  }
  const std::vector<double> seconds = Interleaved(state, steps);
  benchmark::DoNotOptimize(sum);
  for (size_t k = 0; k < sizes.size(); ++k)
    if (Form(sizes[k]).form.GetRSPosition() != at[k] + 1) state.SkipWithError("the walks parted");
  Report("Move(-1) + fetch + Show", sizes, seconds, 1.15);
}

void BM_Scale_MoveTo(benchmark::State& state) {
  if (!Requested(state)) return;
  const std::vector<int64_t> sizes = Sizes();
  std::vector<std::function<void(size_t)>> steps;
  std::vector<int64_t> target(sizes.size());
  int64_t sum = 0;
  for (size_t k = 0; k < sizes.size(); ++k) {
    Loaded& f = Form(sizes[k]);
    f.Keys();
    // The plain fetch takes the same positions.
    steps.emplace_back([&f, &t = target[k], random = std::mt19937_64(11 + k)](size_t) mutable {
      t = static_cast<int64_t>(random() % static_cast<uint64_t>(f.rows));
      f.form.MoveTo(static_cast<int32_t>(t));
      f.form.Show();
    });
    steps.emplace_back([&f, &sum, random = std::mt19937_64(11 + k)](size_t) mutable {
      const auto t = static_cast<int64_t>(random() % static_cast<uint64_t>(f.rows));
      sum += f.row->Show({f.KeyAt(t)}, f.shown);
    });
  }
  const std::vector<double> seconds = Interleaved(state, steps);
  benchmark::DoNotOptimize(sum);
  for (size_t k = 0; k < sizes.size(); ++k)
    if (Form(sizes[k]).form.GetRSPosition() != target[k] + 1) state.SkipWithError("MoveTo missed its position");
  Report("MoveTo random + fetch + Show", sizes, seconds, 1.15);
}

void BM_Scale_Find(benchmark::State& state) {
  if (!Requested(state)) return;
  const std::vector<int64_t> sizes = Sizes();
  std::vector<std::function<void(size_t)>> steps;
  bool found = true;
  int64_t sum = 0;
  for (size_t k = 0; k < sizes.size(); ++k) {
    Loaded& f = Form(sizes[k]);
    f.form.Find(u"ID", sqldb::FromUtf8(Key(0)));  // the index is built once, untimed
    steps.emplace_back([&f, &found, random = std::mt19937_64(13 + k)](size_t) mutable {
      const std::u16string key = sqldb::FromUtf8(Key(static_cast<int64_t>(random() % static_cast<uint64_t>(f.rows))));
      found = f.form.Find(u"ID", key) && found;
      f.form.Show();
    });
    // The plain program finds the key's position in its sorted key list
    // (for the moves after it) and fetches its row.
    f.Keys();
    steps.emplace_back([&f, &sum, random = std::mt19937_64(13 + k)](size_t) mutable {
      const std::string key = Key(static_cast<int64_t>(random() % static_cast<uint64_t>(f.rows)));
      const auto at = std::lower_bound(f.keys.begin(), f.keys.end(), key);
      sum += at - f.keys.begin();
      sum += f.row->Show({*at}, f.shown);
    });
  }
  const std::vector<double> seconds = Interleaved(state, steps);
  benchmark::DoNotOptimize(sum);
  if (!found) state.SkipWithError("a key was not found");
  Report("Find on the key + fetch + Show", sizes, seconds, 1.2);
}

}  // namespace

BENCHMARK(BM_Scale_KeyLoad)
    ->ArgName("kind")
    ->Arg(static_cast<int>(KeyKind::Text8))
    ->Arg(static_cast<int>(KeyKind::Integer))
    ->Arg(static_cast<int>(KeyKind::Text16))
    ->Arg(static_cast<int>(KeyKind::Composite))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_Scale_Open)->MinTime(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_MoveNext)->MinTime(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_MoveTo)->MinTime(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scale_Find)->MinTime(2)->Unit(benchmark::kMicrosecond);
