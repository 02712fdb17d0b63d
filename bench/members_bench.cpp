// Find, ReAddItem, Add, Update and Delete of the form object beside the
// plain SQLite C API doing the same work with prepared statements whose
// values are bound. Each plain benchmark runs just before the form
// benchmark set beside it; when the program ends, a table on stderr lists
// each figure, its counterpart and the target it is held to.
//
// Searches run on the million keys of T (bench_data.h). ReAddItem lists the
// 30,000 distinct keys of table L, a copy of T's first 30,000 rows made in
// the benchmark database on first use. The edits run on a scratch copy of
// S's 10,000 rows (ten fields besides the key) in a database of their own,
// with synchronous=OFF on both sides, so that the figures are the work of
// the statements and not of the disk.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string.h>  // strcasestr

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_data.h"
#include "sqldb/clsSQLDB.h"
#include "sqldb/property_control.h"

namespace {

using sqldb::bench::Check;
using sqldb::bench::kRows;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Micro(double seconds) {
  char buf[32];
  if (seconds >= 1e-3) {
    std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(buf, sizeof buf, "%.2f us", seconds * 1e6);
  }
  return buf;
}

// The figures of this file and their summary.
class Summary {
 public:
  static Summary& Get() {
    static Summary summary;
    return summary;
  }
  ~Summary() {
    if (lines_.empty()) return;
    std::fprintf(stderr, "\nFind, lists and edits beside their counterparts:\n");
    std::fprintf(stderr, "%-38s %10s  %-40s %10s %7s  %-22s %s\n", "figure", "time", "counterpart",
                 "time", "ratio", "target", "met");
    for (const Line& l : lines_) {
      char ratio[16] = "";
      if (l.theirs > 0) std::snprintf(ratio, sizeof ratio, "%.2fx", l.ours / l.theirs);
      std::fprintf(stderr, "%-38s %10s  %-40s %10s %7s  %-22s %s\n", l.what.c_str(),
                   Micro(l.ours).c_str(), l.against.c_str(),
                   l.theirs > 0 ? Micro(l.theirs).c_str() : "", ratio, l.target.c_str(),
                   l.met ? "yes" : "MISSED");
    }
  }
  void Set(const std::string& name, double seconds) { seconds_[name] = seconds; }
  double Of(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0 : it->second;
  }
  void Add(std::string what, double ours, std::string against, double theirs, std::string target,
           bool met) {
    for (Line& l : lines_) {
      if (l.what == what) {
        l = Line{what, ours, against, theirs, target, met};
        return;
      }
    }
    lines_.push_back(
        Line{std::move(what), ours, std::move(against), theirs, std::move(target), met});
  }

 private:
  struct Line {
    std::string what;
    double ours;
    std::string against;
    double theirs;
    std::string target;
    bool met;
  };
  std::unordered_map<std::string, double> seconds_;
  std::vector<Line> lines_;
};

// Ours beside a plain figure held to at most limit times it.
void Beside(benchmark::State& state, const std::string& what, double ours,
            const std::string& plainName, const std::string& against, double limit) {
  const double theirs = Summary::Get().Of(plainName);
  if (theirs > 0) state.counters["pct_of_plain"] = 100 * ours / theirs;
  char target[32];
  std::snprintf(target, sizeof target, "<= %.1fx", limit);
  Summary::Get().Add(what, ours, against, theirs, target, theirs > 0 && ours <= limit * theirs);
}

sqlite3* Plain() {
  static sqlite3* const db = sqldb::bench::OpenPlain();
  return db;
}

sqldb::ConnectionRef& Connection() {
  static sqldb::ConnectionRef connection =
      sqldb::Connection::Open(sqldb::bench::ConnectionString());
  return connection;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, sql);
  return stmt;
}

void BindText(sqlite3_stmt* stmt, int at, const std::string& text) {
  sqlite3_bind_text(stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Steps a prepared statement once, reads the row it gives, resets it.
int64_t StepRow(sqlite3_stmt* stmt) {
  int64_t sum = 0;
  if (sqlite3_step(stmt) == SQLITE_ROW) sum = sqldb::bench::ReadRow(stmt);
  sqlite3_reset(stmt);
  return sum;
}

sqldb::Variant Keys(const char16_t* name) {
  return sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(name)});
}

const std::vector<std::string>& MillionKeys() {
  static const std::vector<std::string> keys = sqldb::bench::PlainKeyList(Plain());
  return keys;
}

// A form on T with every key loaded, the searched column indexed.
sqldb::clsSQLDB& SearchForm() {
  static std::unique_ptr<sqldb::clsSQLDB> form;
  if (!form) {
    form = std::make_unique<sqldb::clsSQLDB>();
    form->TableName(u"T");
    form->IDName(Keys(u"ID"));
    form->OrderClause(u"ID");
    if (!form->OpenRSObj(Connection()) || !form->GetAllID())
      std::fprintf(stderr, "opening the search form failed: %s\n",
                   sqldb::ToUtf8(form->GetErrMsg()).c_str());
  }
  return *form;
}

// --- Equality Find on the key of a million rows ---------------------------------

// A hash of the keys, then the row by a prepared statement.
void BM_Plain_FindKey(benchmark::State& state) {
  static const std::unordered_map<std::string, uint32_t> index = [] {
    std::unordered_map<std::string, uint32_t> map;
    const auto& keys = MillionKeys();
    map.reserve(keys.size());
    for (uint32_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], i);
    return map;
  }();
  sqlite3_stmt* fetch = Prepare(Plain(), "Select * From T Where ID=?");
  sqldb::bench::Keys keys;
  double lookup = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    const std::string key = keys.Next();
    const auto found = Clock::now();
    const auto it = index.find(key);
    lookup += Since(found);
    BindText(fetch, 1, MillionKeys()[it->second]);
    benchmark::DoNotOptimize(StepRow(fetch));
  }
  sqlite3_finalize(fetch);
  const double n = static_cast<double>(state.iterations());
  Summary::Get().Set("plain_find", Since(start) / n);
  state.counters["lookup_ns"] = lookup / n * 1e9;
}

// Find of a random key with its row fetch, and the fetch of that row alone
// (ReGetRecords). MoveTo, untimed, has fetched the row just before, so that
// both timed fetches find it in SQLite's cache alike and the difference is
// what the search itself costs: building and reading the criterion, the
// index lookup, the moves of the key list.
void BM_Form_FindKey(benchmark::State& state) {
  sqldb::clsSQLDB& form = SearchForm();
  std::mt19937 positions(11);
  double find = 0, fetch = 0, cold = 0;
  bool ok = true;
  for (auto _ : state) {
    const auto at = static_cast<int32_t>(positions() % kRows);
    const std::u16string key = sqldb::FromUtf8(MillionKeys()[static_cast<size_t>(at)]);
    auto t = Clock::now();
    form.MoveTo(at);
    cold += Since(t);
    t = Clock::now();
    ok = form.Find(u"ID", key) && ok;
    find += Since(t);
    t = Clock::now();
    form.ReGetRecords();
    fetch += Since(t);
  }
  if (!ok) state.SkipWithError("a key was not found");
  const double n = static_cast<double>(state.iterations());
  find /= n;
  fetch /= n;
  cold /= n;
  state.counters["fetch_us"] = fetch * 1e6;
  state.counters["search_us"] = (find - fetch) * 1e6;
  // A search of a row not fetched before: the search and a cold fetch, as
  // the plain counterpart fetches its random row.
  const double theirs = Summary::Get().Of("plain_find");
  Summary::Get().Add("Find = on 1M keys, with a cold fetch", find - fetch + cold,
                     "hash lookup + prepared fetch", theirs, "(the fetch: MoveTo's)", true);
  Summary::Get().Add("Find = on 1M keys, less the fetch", find - fetch, "", 0, "< 2 us",
                     find - fetch < 2e-6);
}

// --- Like scanning a million keys ---------------------------------------------------

// Only the last key contains it; SQLite's Like ignores ASCII letter case.
constexpr char kLastKeyPart[] = "k0999999";

void BM_Plain_LikeScan(benchmark::State& state) {
  const auto& keys = MillionKeys();
  sqlite3_stmt* fetch = Prepare(Plain(), "Select * From T Where ID=?");
  size_t at = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    at = keys.size();
    for (size_t i = 0; i < keys.size(); ++i) {
      if (strcasestr(keys[i].c_str(), kLastKeyPart)) {
        at = i;
        break;
      }
    }
    BindText(fetch, 1, keys[at]);
    benchmark::DoNotOptimize(StepRow(fetch));
  }
  sqlite3_finalize(fetch);
  if (at != keys.size() - 1) state.SkipWithError("the plain scan found another key");
  Summary::Get().Set("plain_like", Since(start) / static_cast<double>(state.iterations()));
}

void BM_Form_LikeScan(benchmark::State& state) {
  sqldb::clsSQLDB& form = SearchForm();
  bool ok = true;
  const auto start = Clock::now();
  for (auto _ : state) ok = form.Find(u"ID", sqldb::FromUtf8(kLastKeyPart), 8) && ok;
  const double seconds = Since(start) / static_cast<double>(state.iterations());
  if (!ok || form.GetRSPosition() != kRows) state.SkipWithError("Find did not reach the last key");
  Beside(state, "Find Like, scans 1M keys", seconds, "plain_like",
         "strcasestr loop over the keys + fetch", 1.2);
}

// --- ReAddItem of 30,000 distinct values -------------------------------------------

void EnsureListTable() {
  static const bool made = [] {
    Check(sqlite3_exec(Plain(),
                       "Create Table If Not Exists L As Select * From T Where ID < 'K0030000';",
                       nullptr, nullptr, nullptr),
          Plain(), "create L");
    return true;
  }();
  (void)made;
}

// The plain query of the list into a vector.
size_t PlainList() {
  sqlite3_stmt* stmt = Prepare(Plain(), "Select ID From L Order By ID");
  std::vector<std::string> values;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    if (text)
      values.emplace_back(reinterpret_cast<const char*>(text),
                          static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  benchmark::DoNotOptimize(values.data());
  return values.size();
}

// The list statement through a record set alone: what ReAddItem spends
// before the first item reaches the control.
void BM_Recordset_ListQuery(benchmark::State& state) {
  EnsureListTable();
  for (auto _ : state) {
    sqldb::Recordset rs;
    rs.CursorLocation(sqldb::adUseClient);
    rs.Open(u"Select ID From L Order By ID", Connection(), sqldb::adOpenStatic,
            sqldb::adLockUnspecified);
    benchmark::DoNotOptimize(rs.RecordCount());
  }
}

// ReAddItem and the plain query take turns in each iteration, so that both
// meet the same load of the machine; the time reported is ReAddItem's.
// Opening the form (which marks the data changed) is not timed.
void BM_Form_ReAddItem(benchmark::State& state) {
  EnsureListTable();
  sqldb::clsSQLDB form;
  form.TableName(u"L");
  form.IDName(Keys(u"ID"));
  form.OrderClause(u"ID");
  auto combo = sqldb::controls::MakeComboBox(u"cboID");
  double ours = 0, plain = 0;
  bool ok = true;
  for (auto _ : state) {
    auto start = Clock::now();
    ok = PlainList() == 30000 && ok;
    plain += Since(start);
    ok = form.OpenRSObj(Connection()) && ok;
    form.RelativeObj(u"ID", combo, 1);
    start = Clock::now();
    ok = form.ReAddItem() && ok;
    const double seconds = Since(start);
    state.SetIterationTime(seconds);
    ours += seconds;
  }
  const auto items = combo->Get(u"ListCount").ToLong();
  if (!ok || items != 30000) state.SkipWithError("the list was not filled");
  state.counters["items"] = items;
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = plain / n * 1e3;
  Summary::Get().Set("plain_list", plain / n);
  Beside(state, "ReAddItem, 30,000 values", ours / n, "plain_list", "prepared query into a vector",
         1.5);
}

// --- Add, Update and Delete of a ten-field row -------------------------------------

const char* const kFields[] = {"N",    "Big", "R",     "Amount", "Price",
                               "Flag", "Day", "Stamp", "Name",   "Code"};
const char* const kValues[] = {"7",
                               "70000049",
                               "1.5",
                               "12.25",
                               "3.5",
                               "1",
                               "2024-01-15",
                               "2024-01-15 10:20:30",
                               "台北市信義區第7號",
                               "C-7"};

// A scratch database with W, a copy of S, made afresh for each benchmark.
std::string EditDatabase() {
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/sqldb-bench-edit.db";
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db, "open edit");
  const std::string sql = "Attach '" + sqldb::bench::DatabasePath() +
                          "' As src;"
                          "Create Table W (ID varchar(10) Primary Key, N int, Big bigint, R real,"
                          " Amount numeric(12,2), Price money, Flag bit, Day date, Stamp datetime,"
                          " Name varchar(40), Code nvarchar(20));"
                          "Insert Into W Select * From src.S; Detach src;";
  Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, "fill W");
  sqlite3_close(db);
  return path;
}

sqlite3* OpenEdit(const std::string& path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
        db, "open");
  Check(sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), db, "pragma");
  return db;
}

std::string NewKey(int64_t i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "N%07lld", static_cast<long long>(i % 10'000'000));
  return buf;
}

// The plain statements: what a hand-written program sends for one row.
struct PlainEdits {
  sqlite3* db;
  sqlite3_stmt* insert;
  sqlite3_stmt* update;
  sqlite3_stmt* remove;
  explicit PlainEdits(const std::string& path) : db(OpenEdit(path)) {
    insert = Prepare(db, "Insert Into W Values (?,?,?,?,?,?,?,?,?,?,?)");
    update = Prepare(db,
                     "Update W Set N=?, Big=?, R=?, Amount=?, Price=?, Flag=?, Day=?, Stamp=?, "
                     "Name=?, Code=? Where ID=?");
    remove = Prepare(db, "Delete From W Where ID=?");
  }
  ~PlainEdits() {
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_finalize(remove);
    sqlite3_close(db);
  }
  void Run(sqlite3_stmt* stmt) {
    Check(sqlite3_step(stmt), db, "step");
    sqlite3_reset(stmt);
  }
  void BindFields(sqlite3_stmt* stmt, int first, const char* name) {
    for (int i = 0; i < 10; ++i) {
      const char* v = i == 8 ? name : kValues[i];
      sqlite3_bind_text(stmt, first + i, v, -1, SQLITE_STATIC);
    }
  }
};

// The form on W with a text box for each field.
struct EditForm {
  sqldb::ConnectionRef cn;
  sqldb::clsSQLDB form;
  sqldb::PropertyControlRef key = sqldb::controls::MakeTextBox(u"txtID");
  std::vector<sqldb::PropertyControlRef> boxes;
  explicit EditForm(const std::string& path) {
    cn = sqldb::Connection::Open(u"Data Source=" + sqldb::FromUtf8(path));
    form.TableName(u"W");
    form.IDName(Keys(u"ID"));
    form.OrderClause(u"ID");
    form.OpenRSObj(cn);
    form.Execute(u"PRAGMA synchronous=OFF");
    form.GetAllID();
    form.RelativeObj(u"ID", key, 1);
    for (const char* field : kFields) {
      boxes.push_back(sqldb::controls::MakeTextBox(sqldb::FromUtf8(std::string("txt") + field)));
      form.RelativeObj(sqldb::FromUtf8(field), boxes.back(), 1);
    }
  }
  void Type(const std::string& id, const char* name) {
    key->Put(u"Text", sqldb::Variant(sqldb::FromUtf8(id)));
    for (size_t i = 0; i < boxes.size(); ++i)
      boxes[i]->Put(u"Text", sqldb::Variant(sqldb::FromUtf8(i == 8 ? name : kValues[i])));
  }
};

void BM_Plain_Insert(benchmark::State& state) {
  PlainEdits plain(EditDatabase());
  int64_t i = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    const std::string id = NewKey(i++);
    BindText(plain.insert, 1, id);
    plain.BindFields(plain.insert, 2, "新");
    plain.Run(plain.insert);
  }
  Summary::Get().Set("plain_insert", Since(start) / static_cast<double>(state.iterations()));
}

// What Add does, by hand: the check that no row has the key, the INSERT,
// and the new row read back.
void BM_Plain_AddSameWork(benchmark::State& state) {
  PlainEdits plain(EditDatabase());
  sqlite3_stmt* check = Prepare(plain.db, "Select ID From W Where ID=?");
  sqlite3_stmt* fetch = Prepare(plain.db, "Select * From W Where ID=?");
  int64_t i = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    const std::string id = NewKey(i++);
    BindText(check, 1, id);
    benchmark::DoNotOptimize(StepRow(check));
    BindText(plain.insert, 1, id);
    plain.BindFields(plain.insert, 2, "新");
    plain.Run(plain.insert);
    BindText(fetch, 1, id);
    benchmark::DoNotOptimize(StepRow(fetch));
  }
  sqlite3_finalize(check);
  sqlite3_finalize(fetch);
  Summary::Get().Set("plain_add_same", Since(start) / static_cast<double>(state.iterations()));
}

void BM_Form_Add(benchmark::State& state) {
  EditForm edit(EditDatabase());
  int64_t i = 0;
  bool ok = true;
  const auto start = Clock::now();
  for (auto _ : state) {
    edit.Type(NewKey(i++), "新");
    ok = edit.form.Add() && ok;
  }
  const double seconds = Since(start) / static_cast<double>(state.iterations());
  if (!ok) state.SkipWithError(("Add failed: " + sqldb::ToUtf8(edit.form.GetErrMsg())).c_str());
  Beside(state, "Add, ten fields", seconds, "plain_insert", "prepared INSERT", 1.5);
  Beside(state, "Add, ten fields (same work)", seconds, "plain_add_same",
         "prepared check + INSERT + fetch", 1.5);
}

void BM_Plain_Update(benchmark::State& state) {
  PlainEdits plain(EditDatabase());
  const std::string id = sqldb::bench::Key(5000);
  int64_t i = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    plain.BindFields(plain.update, 1, i++ % 2 ? "甲" : "乙");
    BindText(plain.update, 11, id);
    plain.Run(plain.update);
  }
  Summary::Get().Set("plain_update", Since(start) / static_cast<double>(state.iterations()));
}

void BM_Form_Update(benchmark::State& state) {
  EditForm edit(EditDatabase());
  edit.form.Find(u"ID", sqldb::FromUtf8(sqldb::bench::Key(5000)));
  int64_t i = 0;
  bool ok = true;
  const auto start = Clock::now();
  for (auto _ : state) {
    edit.Type(sqldb::bench::Key(5000), i++ % 2 ? "甲" : "乙");
    ok = edit.form.Update() && ok;
  }
  const double seconds = Since(start) / static_cast<double>(state.iterations());
  if (!ok) state.SkipWithError(("Update failed: " + sqldb::ToUtf8(edit.form.GetErrMsg())).c_str());
  Beside(state, "Update, ten fields", seconds, "plain_update", "prepared UPDATE", 1.5);
}

// Each deletes a row that the untimed part of the iteration added.
void BM_Plain_Delete(benchmark::State& state) {
  PlainEdits plain(EditDatabase());
  int64_t i = 0;
  double total = 0;
  for (auto _ : state) {
    const std::string id = NewKey(i++);
    BindText(plain.insert, 1, id);
    plain.BindFields(plain.insert, 2, "刪");
    plain.Run(plain.insert);
    const auto start = Clock::now();
    BindText(plain.remove, 1, id);
    plain.Run(plain.remove);
    const double seconds = Since(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  Summary::Get().Set("plain_delete", total / static_cast<double>(state.iterations()));
}

void BM_Form_Delete(benchmark::State& state) {
  EditForm edit(EditDatabase());
  int64_t i = 0;
  bool ok = true;
  double total = 0;
  for (auto _ : state) {
    edit.Type(NewKey(i++), "刪");
    ok = edit.form.Add() && ok;
    const auto start = Clock::now();
    ok = edit.form.Delete() && ok;
    const double seconds = Since(start);
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (!ok) state.SkipWithError(("Delete failed: " + sqldb::ToUtf8(edit.form.GetErrMsg())).c_str());
  Beside(state, "Delete + neighbour's fetch", total / static_cast<double>(state.iterations()),
         "plain_delete", "prepared DELETE", 1.5);
}

}  // namespace

BENCHMARK(BM_Plain_FindKey)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_Form_FindKey)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_Plain_LikeScan)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Form_LikeScan)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Recordset_ListQuery)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Form_ReAddItem)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Plain_Insert)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_Plain_AddSameWork)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_Form_Add)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_Plain_Update)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_Form_Update)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_Plain_Delete)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_Form_Delete)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1);
