// The form object beside the plain SQLite C API, on the generated million
// rows (table T) and their 10,000-row copy (table S); see bench_data.h.
//
// The limit a move is held to is the prepared statement of the same fetch
// (BM_Paired_*: the key bound, stepped and read, or read as the text each
// control shows), run alternately with ours in blocks of steps; the fresh
// statement text of each fetch (BM_Plain_NextRow, BM_Plain_RandomRow) stays
// beside it. Each plain benchmark runs just before the form benchmark it is set
// beside and leaves its figure here; the form benchmark prints, as counters,
// the plain figure and its own time as a percentage of it (pct_of_plain), or
// of its own 10,000-row figure for what must not grow with the row count
// (pct_of_10k). When the program ends, a summary table on stderr lists every
// figure with its counterpart and the target it is held to.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "sqldb/clsSQLDB.h"
#include "sqldb/property_control.h"

namespace {

using sqldb::bench::kRows;
using sqldb::bench::kSmallRows;
using sqldb::bench::LiveBytes;
using Clock = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Rows(int64_t rows) { return rows == kRows ? "1M" : "10k"; }
const char* PlainTable(int64_t rows) { return rows == kRows ? "T" : "S"; }
const char16_t* FormTable(int64_t rows) { return rows == kRows ? u"T" : u"S"; }

// --- Figures and the summary ------------------------------------------------

std::string FormatTime(double seconds) {
  char buf[32];
  if (seconds >= 1) {
    std::snprintf(buf, sizeof buf, "%.2f s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
  } else if (seconds >= 1e-6) {
    std::snprintf(buf, sizeof buf, "%.2f us", seconds * 1e6);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f ns", seconds * 1e9);
  }
  return buf;
}

// The seconds per operation that each benchmark measured last, by figure
// name, and the summary lines built from them. The benchmark library calls
// a benchmark function several times while it settles the iteration count;
// the last call, the one it reports, is the one that stays.
class Figures {
 public:
  static Figures& Get() {
    static Figures figures;
    return figures;
  }
  ~Figures() { Print(); }

  void Set(const std::string& name, double seconds) { seconds_[name] = seconds; }
  // 0 when that benchmark has not run in this process.
  double Of(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }

  // A summary line: what was measured and its time, the counterpart and its
  // time (0 for none), extra figures, the target and whether it was met
  // (Judge).
  void Line(const std::string& what, double ours, const std::string& against, double theirs,
            const std::string& extra, const std::string& target, int met) {
    Entry entry{what, ours, against, theirs, extra, target, met};
    for (Entry& e : lines_) {
      if (e.what == what) {
        e = entry;
        return;
      }
    }
    lines_.push_back(entry);
  }

 private:
  struct Entry {
    std::string what;
    double ours;
    std::string against;
    double theirs;
    std::string extra;
    std::string target;
    int met;
  };

  void Print() const {
    if (lines_.empty()) return;
    std::fprintf(stderr, "\nForm object beside its counterparts:\n");
    std::fprintf(stderr, "%-40s %11s  %-28s %11s %7s  %-26s %-6s %s\n", "figure", "time",
                 "counterpart", "time", "ratio", "target", "met", "");
    for (const Entry& e : lines_) {
      const std::string theirs = e.theirs > 0 ? FormatTime(e.theirs) : "";
      char ratio[16] = "";
      if (e.theirs > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", e.ours / e.theirs);
      std::fprintf(stderr, "%-40s %11s  %-28s %11s %7s  %-26s %-6s %s\n", e.what.c_str(),
                   FormatTime(e.ours).c_str(), e.against.c_str(), theirs.c_str(), ratio,
                   e.target.c_str(),
                   e.met > 0    ? "yes"
                   : e.met == 0 ? "MISSED"
                                : "-",
                   e.extra.c_str());
    }
  }

  std::map<std::string, double> seconds_;
  std::vector<Entry> lines_;
};

// When the counterpart ran, prints its time as counter (in unit seconds)
// and our time as a percentage of it as percent; returns the ratio of ours to
// it, 0 without a counterpart.
double Against(benchmark::State& state, const std::string& counterpart, double seconds,
               const char* counter, double unit, const char* percent = "pct_of_plain") {
  const double theirs = Figures::Get().Of(counterpart);
  if (theirs <= 0) return 0;
  state.counters[counter] = theirs / unit;
  state.counters[percent] = 100 * seconds / theirs;
  return seconds / theirs;
}

// 1 when a target was met, 0 when missed, -1 when it cannot be judged
// because the counterpart did not run (or there is no target).
int Judge(bool known, bool met) { return known ? (met ? 1 : 0) : -1; }

void Fail(benchmark::State& state, const sqldb::clsSQLDB& form, const char* what) {
  state.SkipWithError((std::string(what) + " failed: " + sqldb::ToUtf8(form.GetErrMsg())).c_str());
}

// --- Plain pieces -------------------------------------------------------------

// One plain connection for the whole program.
sqlite3* Plain() {
  static sqlite3* const db = sqldb::bench::OpenPlain();
  return db;
}

// The keys of a table in key order, read once.
const std::vector<std::string>& PlainKeys(int64_t rows) {
  static const std::vector<std::string> large =
      sqldb::bench::PlainKeyList(Plain(), "Select ID From T Order By ID");
  static const std::vector<std::string> small =
      sqldb::bench::PlainKeyList(Plain(), "Select ID From S Order By ID");
  return rows == kRows ? large : small;
}

// --- Form pieces -------------------------------------------------------------

// One connection of ours for the whole program.
sqldb::ConnectionRef& Connection() {
  static sqldb::ConnectionRef connection =
      sqldb::Connection::Open(sqldb::bench::ConnectionString());
  return connection;
}

// A form on T or S keyed by ID in ID order, as a host sets one up.
void Configure(sqldb::clsSQLDB& form, int64_t rows) {
  form.TableName(FormTable(rows));
  form.IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(u"ID")}));
  form.OrderClause(u"ID");
}

// The columns of T and S, each shown in a text box of the loaded forms.
constexpr const char16_t* kColumns[] = {u"ID",  u"N",   u"Big",   u"R",    u"Amount", u"Price",
                                        u"Flag", u"Day", u"Stamp", u"Name", u"Code"};

// A form with every key of T or S loaded and a text box bound to each
// column, opened once and shared by the navigation benchmarks.
sqldb::clsSQLDB& Loaded(int64_t rows) {
  static std::unique_ptr<sqldb::clsSQLDB> small, large;
  std::unique_ptr<sqldb::clsSQLDB>& form = rows == kRows ? large : small;
  if (!form) {
    form = std::make_unique<sqldb::clsSQLDB>();
    Configure(*form, rows);
    if (!form->OpenRSObj(Connection()) || !form->GetAllID()) {
      std::fprintf(stderr, "opening the form on %s failed: %s\n", Rows(rows).c_str(),
                   sqldb::ToUtf8(form->GetErrMsg()).c_str());
    }
    for (const char16_t* column : kColumns)
      form->RelativeObj(column, sqldb::controls::MakeTextBox(column), 1);
  }
  return *form;
}

// The prepared full-row fetch of T or S, for the whole program.
sqldb::bench::PreparedRow& Prepared(int64_t rows) {
  static sqldb::bench::PreparedRow large(Plain(), "Select * From T Where ID=?");
  static sqldb::bench::PreparedRow small(Plain(), "Select * From S Where ID=?");
  return rows == kRows ? large : small;
}

// Runs ours and the plain counterpart alternately, a block of kPairBlock
// steps of one and then the same steps of the other, each block timed on
// its own, so that the load of a shared machine falls on both alike while
// each runs with its own data in the caches, as it would alone (one step of
// each in turn makes each evict the other's pages and rows, which costs the
// one with more to keep more). ours(i) and plain(i) do the i-th step of the
// same walk. Returns the seconds per step of ours and of the plain one.
constexpr size_t kPairBlock = 64;
template <class Ours, class Theirs>
std::pair<double, double> Paired(benchmark::State& state, Ours&& ours, Theirs&& plain) {
  Clock::duration mine{}, theirs{};
  size_t i = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    for (size_t k = 0; k < kPairBlock; ++k) ours(i + k);
    const auto b = Clock::now();
    for (size_t k = 0; k < kPairBlock; ++k) plain(i + k);
    const auto c = Clock::now();
    mine += b - a;
    theirs += c - b;
    i += kPairBlock;
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) *
                   static_cast<double>(kPairBlock);
  const double oursSeconds = std::chrono::duration<double>(mine).count() / n;
  const double plainSeconds = std::chrono::duration<double>(theirs).count() / n;
  state.counters["ours_us"] = oursSeconds * 1e6;
  state.counters["plain_us"] = plainSeconds * 1e6;
  if (plainSeconds > 0) state.counters["x_plain"] = oursSeconds / plainSeconds;
  state.SetItemsProcessed(static_cast<int64_t>(i));
  return {oursSeconds, plainSeconds};
}

// "0.43x fresh text" when the fresh-text figure of that name ran.
std::string AgainstFresh(double seconds, const std::string& fresh) {
  const double theirs = Figures::Get().Of(fresh);
  if (theirs <= 0) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%.2fx of fresh text (%s)", seconds / theirs, FormatTime(theirs).c_str());
  return text;
}

std::u16string CurrentKey(const sqldb::clsSQLDB& form) {
  const sqldb::RecordsetRef rs = form.GetRSObj();
  if (!rs || rs->IsBOF() || rs->IsEOF()) return u"<none>";
  return rs->GetField(sqldb::Variant(u"ID")).Value().ToText();
}

// --- Opening: the first key and its row ---------------------------------------

void BM_Plain_FirstKeyRow(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const std::string sql =
      std::string("Select ID From ") + PlainTable(rows) + " Order By ID Limit 1";
  const auto start = Clock::now();
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqldb::bench::Check(sqlite3_prepare_v2(Plain(), sql.c_str(), -1, &stmt, nullptr), Plain(),
                        "prepare");
    std::string key;
    if (sqlite3_step(stmt) == SQLITE_ROW)
      key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sqldb::bench::PlainFetchRow(Plain(), key, PlainTable(rows)));
  }
  Figures::Get().Set("plain_first/" + Rows(rows),
                     Since(start) / static_cast<double>(state.iterations()));
}

void BM_Form_OpenRSObj(benchmark::State& state) {
  const int64_t rows = state.range(0);
  sqldb::clsSQLDB form;
  Configure(form, rows);
  const auto start = Clock::now();
  for (auto _ : state) {
    if (!form.OpenRSObj(Connection())) {
      Fail(state, form, "OpenRSObj");
      break;
    }
  }
  const double seconds = Since(start) / static_cast<double>(state.iterations());
  if (CurrentKey(form) != u"K0000000") state.SkipWithError("OpenRSObj did not fetch the first row");
  Figures& figures = Figures::Get();
  figures.Set("form_open/" + Rows(rows), seconds);
  const double plain = figures.Of("plain_first/" + Rows(rows));
  Against(state, "plain_first/" + Rows(rows), seconds, "plain_us", 1e-6);
  if (rows == kRows) {
    const double small = figures.Of("form_open/10k");
    Against(state, "form_open/10k", seconds, "form_10k_us", 1e-6, "pct_of_10k");
    figures.Line("OpenRSObj, 1M", seconds, "OpenRSObj, 10k", small, "", "< 1 ms, <= 1.5x of 10k",
                 Judge(small > 0, seconds < 1e-3 && seconds <= 1.5 * small));
  }
  figures.Line("OpenRSObj, " + Rows(rows) + " (vs plain)", seconds, "plain first key + row", plain,
               "", "< 1 ms", Judge(true, seconds < 1e-3));
}

// Connection::Open of the benchmark file beside a plain sqlite3_open_v2 with
// the same settings (read-write, created when missing, no mutex, the busy
// timeout), each closed again.
void BM_Paired_Open(benchmark::State& state) {
  const std::u16string connectionString = sqldb::bench::ConnectionString();
  const std::string& path = sqldb::bench::DatabasePath();
  const auto [ours, theirs] = Paired(
      state,
      [&](size_t) {
        sqldb::ConnectionRef cn = sqldb::Connection::Open(connectionString);
        cn->Close();
      },
      [&](size_t) {
        sqlite3* db = nullptr;
        sqldb::bench::Check(sqlite3_open_v2(path.c_str(), &db,
                                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                            nullptr),
                            db, "open");
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_close(db);
      });
  Figures::Get().Line("Connection::Open (SQLite file)", ours, "plain sqlite3_open_v2", theirs, "", "<= 1.2x",
                      Judge(theirs > 0, ours <= 1.2 * theirs));
}

// --- The whole key list ---------------------------------------------------------

// Times the plain loop alone; dropping the vector is not timed, as dropping
// the form's previous key list is not.
void BM_Plain_KeyList(benchmark::State& state) {
  double total = 0;
  int64_t heap = 0;
  for (auto _ : state) {
    const int64_t before = LiveBytes();
    const auto start = Clock::now();
    std::vector<std::string> keys = sqldb::bench::PlainKeyList(Plain());
    const double seconds = Since(start);
    heap = LiveBytes() - before;
    state.SetIterationTime(seconds);
    total += seconds;
    benchmark::DoNotOptimize(keys.data());
  }
  state.counters["heap_MiB"] = static_cast<double>(heap) / kMiB;
  Figures::Get().Set("plain_keylist", total / static_cast<double>(state.iterations()));
  Figures::Get().Set("plain_keylist_heap", static_cast<double>(heap));
}

// OpenRSObj untimed, then GetAllID timed. The heap figure is what the form
// holds more after GetAllID than before: the key list and its index.
void BM_Form_GetAllID(benchmark::State& state) {
  sqldb::clsSQLDB form;
  Configure(form, kRows);
  double total = 0;
  int64_t heap = 0;
  for (auto _ : state) {
    if (!form.OpenRSObj(Connection())) {
      Fail(state, form, "OpenRSObj");
      break;
    }
    const int64_t before = LiveBytes();
    const auto start = Clock::now();
    const bool loaded = form.GetAllID();
    const double seconds = Since(start);
    heap = LiveBytes() - before;
    state.SetIterationTime(seconds);
    total += seconds;
    if (!loaded) {
      Fail(state, form, "GetAllID");
      break;
    }
  }
  if (form.GetRSCount() != kRows) state.SkipWithError("GetAllID did not load every key");
  const double seconds = total / static_cast<double>(state.iterations());
  state.counters["heap_MiB"] = static_cast<double>(heap) / kMiB;
  Figures& figures = Figures::Get();
  const double ratio = Against(state, "plain_keylist", seconds, "plain_ms", 1e-3);
  char extra[96];
  std::snprintf(extra, sizeof extra, "key list %.1f MiB (plain vector %.1f MiB)",
                static_cast<double>(heap) / kMiB, figures.Of("plain_keylist_heap") / kMiB);
  figures.Line("GetAllID, 1M", seconds, "plain key loop into vector", figures.Of("plain_keylist"),
               extra, "<= 1.3x, tens of MiB", Judge(ratio > 0, ratio <= 1.3 && heap < 100 * kMiB));
}

// --- The next row -----------------------------------------------------------------

// Walks the keys in order and fetches each row by a fresh statement text.
void BM_Plain_NextRow(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const std::vector<std::string>& keys = PlainKeys(rows);
  size_t i = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    if (++i == keys.size()) i = 0;
    benchmark::DoNotOptimize(sqldb::bench::PlainFetchRow(Plain(), keys[i], PlainTable(rows)));
  }
  Figures::Get().Set("plain_next/" + Rows(rows),
                     Since(start) / static_cast<double>(state.iterations()));
}

// Move(-1) and its current-row fetch; at the last row (once per walk of all
// rows) back to the first.
void BM_Form_MoveNext(benchmark::State& state) {
  const int64_t rows = state.range(0);
  sqldb::clsSQLDB& form = Loaded(rows);
  form.Move(0);
  const auto start = Clock::now();
  for (auto _ : state) {
    if (!form.Move(-1)) form.Move(0);
  }
  const double seconds = Since(start) / static_cast<double>(state.iterations());
  const double ratio = Against(state, "plain_next/" + Rows(rows), seconds, "plain_us", 1e-6);
  Figures::Get().Line("Move(-1) + fetch, " + Rows(rows) + " (vs fresh text)", seconds,
                      "plain fresh text+step+read",
                      Figures::Get().Of("plain_next/" + Rows(rows)), "", "<= 1.3x",
                      Judge(ratio > 0, ratio <= 1.3));
}

// The limit: Move(-1) with its fetch beside the prepared statement of the
// same fetch (key bound, stepped, every column read), and Move(-1) + fetch
// + Show beside the same statement with every column taken as the text its
// text box shows.
void BM_Paired_MoveNext(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const bool show = state.range(1) != 0;
  sqldb::clsSQLDB& form = Loaded(rows);
  const std::vector<std::string>& keys = PlainKeys(rows);
  sqldb::bench::PreparedRow& plain = Prepared(rows);
  std::vector<std::u16string> shown;
  form.Move(0);
  size_t at = 0;  // the form's position, which the plain walk follows
  int64_t sum = 0;
  const auto [ours, theirs] = Paired(
      state,
      [&](size_t) {
        if (!form.Move(-1)) form.Move(0);
        if (show) form.Show();
      },
      [&](size_t) {
        at = at + 1 == keys.size() ? 0 : at + 1;
        sum += show ? plain.Show({keys[at]}, shown) : plain.Read({keys[at]});
      });
  benchmark::DoNotOptimize(sum);
  if (CurrentKey(form) != sqldb::FromUtf8(keys[at])) state.SkipWithError("the walks parted");
  const std::string what = std::string(show ? "Move(-1) + fetch + Show, " : "Move(-1) + fetch, ") + Rows(rows);
  Figures::Get().Line(what + " (limit)", ours,
                      show ? "prepared, bound, text of each" : "prepared, bound, read", theirs,
                      AgainstFresh(ours, "plain_next/" + Rows(rows)), "<= 1.15x",
                      Judge(theirs > 0, ours <= 1.15 * theirs));
}

// A position known in advance (MoveTo), fetched and shown, beside the
// prepared fetch of the same row taken as text.
void BM_Paired_MoveToShow(benchmark::State& state) {
  const int64_t rows = state.range(0);
  sqldb::clsSQLDB& form = Loaded(rows);
  const std::vector<std::string>& keys = PlainKeys(rows);
  sqldb::bench::PreparedRow& plain = Prepared(rows);
  std::vector<std::u16string> shown;
  // The same random positions for both walks, step by step.
  std::mt19937 random(5);
  std::vector<int32_t> targets(1 << 16);
  for (int32_t& t : targets) t = static_cast<int32_t>(random() % static_cast<uint32_t>(rows));
  const auto targetOf = [&](size_t i) { return targets[i % targets.size()]; };
  int32_t target = 0;
  int64_t sum = 0;
  const auto [ours, theirs] = Paired(
      state,
      [&](size_t i) {
        target = targetOf(i);
        form.MoveTo(target);
        form.Show();
      },
      [&](size_t i) { sum += plain.Show({keys[static_cast<size_t>(targetOf(i))]}, shown); });
  benchmark::DoNotOptimize(sum);
  if (form.GetRSPosition() != target + 1) state.SkipWithError("MoveTo did not reach its position");
  Figures::Get().Line("MoveTo random + fetch + Show, " + Rows(rows) + " (limit)", ours,
                      "prepared, bound, text of each", theirs,
                      AgainstFresh(ours, "plain_random/" + Rows(rows)), "<= 1.15x",
                      Judge(theirs > 0, ours <= 1.15 * theirs));
}

// The wide table W: Move(-1) + fetch + Show of a dozen columns, beside the
// plain prepared reader of the same rows (both key columns bound).
void BM_Paired_WideWalk(benchmark::State& state) {
  static const std::vector<std::pair<std::string, std::string>> keys = sqldb::bench::WideKeys(Plain());
  static sqldb::bench::PreparedRow plain(Plain(), "Select * From W Where K1=? And K2=?");
  static constexpr const char16_t* kWide[] = {u"K1",   u"K2",    u"Title", u"Body", u"Notes", u"Qty",
                                              u"Price", u"Made", u"Stamp", u"Flag", u"Code",  u"Memo"};
  sqldb::clsSQLDB form;
  form.TableName(u"W");
  form.IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(u"K1"), sqldb::Variant(u"K2")}));
  form.OrderClause(u"K1,K2");
  if (!form.OpenRSObj(Connection()) || !form.GetAllID()) return Fail(state, form, "opening W");
  for (const char16_t* column : kWide) form.RelativeObj(column, sqldb::controls::MakeTextBox(column), 1);
  std::vector<std::u16string> shown;
  size_t at = 0;
  int64_t sum = 0;
  const auto [ours, theirs] = Paired(
      state,
      [&](size_t) {
        if (!form.Move(-1)) form.Move(0);
        form.Show();
      },
      [&](size_t) {
        at = at + 1 == keys.size() ? 0 : at + 1;
        sum += plain.Show({keys[at].first, keys[at].second}, shown);
      });
  benchmark::DoNotOptimize(sum);
  const sqldb::RecordsetRef rs = form.GetRSObj();
  if (!rs || rs->GetField(sqldb::Variant(u"K2")).Value().ToText() != sqldb::FromUtf8(keys[at].second))
    state.SkipWithError("the walks parted");
  Figures::Get().Line("wide rows: Move(-1) + fetch + Show, 10k", ours, "plain prepared reader", theirs, "",
                      "<= 1.2x", Judge(theirs > 0, ours <= 1.2 * theirs));
}

// --- Random positions, positions and counts ------------------------------------------

void BM_Plain_RandomRow(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const std::vector<std::string>& keys = PlainKeys(rows);
  std::mt19937 random(3);
  const auto start = Clock::now();
  for (auto _ : state) {
    const std::string& key = keys[random() % keys.size()];
    benchmark::DoNotOptimize(sqldb::bench::PlainFetchRow(Plain(), key, PlainTable(rows)));
  }
  Figures::Get().Set("plain_random/" + Rows(rows),
                     Since(start) / static_cast<double>(state.iterations()));
}

// Holds a 1M figure to the 10k one: flat means within a quarter of it.
void Flat(benchmark::State& state, const std::string& what, const std::string& name, int64_t rows,
          double seconds, double unit, const char* counter) {
  Figures& figures = Figures::Get();
  figures.Set(name + "/" + Rows(rows), seconds);
  if (rows != kRows) return;
  const double ratio = Against(state, name + "/10k", seconds, counter, unit, "pct_of_10k");
  figures.Line(what + ", 1M", seconds, what + ", 10k", figures.Of(name + "/10k"), "",
               "flat (<= 1.25x of 10k)", Judge(ratio > 0, ratio <= 1.25));
}

void BM_Form_MoveTo(benchmark::State& state) {
  const int64_t rows = state.range(0);
  sqldb::clsSQLDB& form = Loaded(rows);
  std::mt19937 random(3);
  int32_t target = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    target = static_cast<int32_t>(random() % static_cast<uint32_t>(rows));
    form.MoveTo(target);
  }
  const double seconds = Since(start) / static_cast<double>(state.iterations());
  if (form.GetRSPosition() != target + 1) state.SkipWithError("MoveTo did not reach its position");
  Figures& figures = Figures::Get();
  const double plain = figures.Of("plain_random/" + Rows(rows));
  const double ratio = Against(state, "plain_random/" + Rows(rows), seconds, "plain_us", 1e-6);
  figures.Line("MoveTo random + fetch, " + Rows(rows) + " (vs plain)", seconds, "plain random row",
               plain, "", "<= 1.3x", Judge(ratio > 0, ratio <= 1.3));
  // The fetch of a random row by key costs more in a million rows than in
  // ten thousand (a deeper B-tree, fewer of its pages in SQLite's cache), for
  // the plain fetch as for ours: MoveTo is flat when it grows by no more time
  // than the plain fetch does (or by no more than a quarter).
  figures.Set("form_moveto/" + Rows(rows), seconds);
  if (rows != kRows) return;
  const double small = figures.Of("form_moveto/10k"), plainSmall = figures.Of("plain_random/10k");
  if (Against(state, "form_moveto/10k", seconds, "form_10k_us", 1e-6, "pct_of_10k") <= 0) return;
  char extra[96] = "";
  double allowed = 0.25 * small;
  if (plain > 0 && plainSmall > 0) {
    allowed = std::max(allowed, 1.1 * (plain - plainSmall));
    std::snprintf(extra, sizeof extra, "grew %s; plain fetch grew %s",
                  FormatTime(seconds - small).c_str(), FormatTime(plain - plainSmall).c_str());
  }
  figures.Line("MoveTo random + fetch, 1M", seconds, "MoveTo random + fetch, 10k", small, extra,
               "flat (grows <= plain's)", Judge(true, seconds - small <= allowed));
}

void BM_Form_GetRSPosition(benchmark::State& state) {
  const int64_t rows = state.range(0);
  sqldb::clsSQLDB& form = Loaded(rows);
  form.MoveTo(static_cast<int32_t>(rows / 2));
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(form.GetRSPosition());
  const double seconds = Since(start) / static_cast<double>(state.iterations());
  Flat(state, "GetRSPosition", "form_position", rows, seconds, 1e-9, "form_10k_ns");
}

void BM_Form_GetRSCount(benchmark::State& state) {
  const int64_t rows = state.range(0);
  sqldb::clsSQLDB& form = Loaded(rows);
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(form.GetRSCount());
  const double seconds = Since(start) / static_cast<double>(state.iterations());
  if (form.GetRSCount() != rows) state.SkipWithError("GetRSCount is not the row count");
  Flat(state, "GetRSCount", "form_count", rows, seconds, 1e-9, "form_10k_ns");
}

// --- The last of a million rows, end to end -------------------------------------------

// Every key in a vector, then the last one's row.
void BM_Plain_ReachLast(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::vector<std::string> keys = sqldb::bench::PlainKeyList(Plain());
    benchmark::DoNotOptimize(sqldb::bench::PlainFetchRow(Plain(), keys.back()));
    const double seconds = Since(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  Figures::Get().Set("plain_last", total / static_cast<double>(state.iterations()));
}

// A fresh form: OpenRSObj, GetAllID, Move(-2), until the last row is
// fetched; dropping the form afterwards is not timed. The heap figure is
// what the form holds there.
void BM_Form_ReachLast(benchmark::State& state) {
  double total = 0;
  int64_t heap = 0;
  bool reached = true;
  for (auto _ : state) {
    const int64_t before = LiveBytes();
    const auto start = Clock::now();
    auto form = std::make_unique<sqldb::clsSQLDB>();
    Configure(*form, kRows);
    const bool ok = form->OpenRSObj(Connection()) && form->GetAllID() && form->Move(-2);
    const double seconds = Since(start);
    heap = LiveBytes() - before;
    state.SetIterationTime(seconds);
    total += seconds;
    if (!ok) {
      Fail(state, *form, "reaching the last row");
      break;
    }
    reached = reached && CurrentKey(*form) == sqldb::FromUtf8(sqldb::bench::Key(kRows - 1));
  }
  if (!reached) state.SkipWithError("Move(-2) did not fetch the last row");
  const double seconds = total / static_cast<double>(state.iterations());
  state.counters["heap_MiB"] = static_cast<double>(heap) / kMiB;
  Against(state, "plain_last", seconds, "plain_ms", 1e-3);
  char extra[64];
  std::snprintf(extra, sizeof extra, "form holds %.1f MiB", static_cast<double>(heap) / kMiB);
  Figures::Get().Line("last of 1M rows, end to end", seconds, "plain keys + last row",
                      Figures::Get().Of("plain_last"), extra, "< 0.5 s (Qt model 5.6 s)",
                      Judge(true, seconds < 0.5));
}

// Each plain benchmark is registered just before the form benchmark that
// reads its figure.
BENCHMARK(BM_Plain_FirstKeyRow)
    ->ArgName("rows")
    ->Arg(kSmallRows)
    ->Arg(kRows)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Form_OpenRSObj)
    ->ArgName("rows")
    ->Arg(kSmallRows)
    ->Arg(kRows)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired_Open)->MinTime(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Plain_KeyList)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Form_GetAllID)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain_NextRow)
    ->ArgName("rows")
    ->Arg(kSmallRows)
    ->Arg(kRows)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Form_MoveNext)
    ->ArgName("rows")
    ->Arg(kSmallRows)
    ->Arg(kRows)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired_MoveNext)
    ->ArgNames({"rows", "show"})
    ->Args({kSmallRows, 0})
    ->Args({kRows, 0})
    ->Args({kSmallRows, 1})
    ->Args({kRows, 1})
    ->MinTime(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Plain_RandomRow)
    ->ArgName("rows")
    ->Arg(kSmallRows)
    ->Arg(kRows)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Form_MoveTo)
    ->ArgName("rows")
    ->Arg(kSmallRows)
    ->Arg(kRows)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired_MoveToShow)
    ->ArgName("rows")
    ->Arg(kSmallRows)
    ->Arg(kRows)
    ->MinTime(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired_WideWalk)->MinTime(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Form_GetRSPosition)->ArgName("rows")->Arg(kSmallRows)->Arg(kRows);
BENCHMARK(BM_Form_GetRSCount)->ArgName("rows")->Arg(kSmallRows)->Arg(kRows);
BENCHMARK(BM_Plain_ReachLast)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Form_ReachLast)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

}  // namespace
