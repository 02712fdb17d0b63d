// The ODBC path on a live PostgreSQL server, side by side with plain ODBC
// loops of the same statements:
//   - loading a million keys ("Select ID From bench_t Order By ID") through a
//     client Recordset, through the ODBC driver alone into a counting sink,
//     and through two plain loops (SQLGetData per row; bound row arrays);
//   - fetching one full row by a random key through Recordset::Open and
//     through a plain SQLExecDirectW + SQLGetData of every column, one after
//     the other and paired in one loop.
// The server's ODBC connection string comes from SQLDB_BENCH_PG_ODBC; without
// it every benchmark here is skipped with a note. The table bench_t is made
// on the first run and reused while it holds its million rows. Each of our
// benchmarks shows its time over the plain loop's (label and counter
// "x_plain") when the plain one ran before it in the same run.
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/drivers/driver.h"
#include "platform/drivers/odbc/odbc_driver.h"
#include "sqldb/recordset.h"

namespace {

constexpr int64_t kRows = 1000000;
constexpr const char* kEnv = "SQLDB_BENCH_PG_ODBC";
constexpr std::u16string_view kKeysQuery = u"Select ID From bench_t Order By ID";

std::optional<std::u16string> ServerString() {
  const char* text = std::getenv(kEnv);
  if (!text || !*text) return std::nullopt;
  return sqldb::FromUtf8(text);
}

SQLWCHAR* W(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Throws with the first diagnostic record of the handle unless r succeeded.
void Check(SQLRETURN r, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (SQL_SUCCEEDED(r)) return;
  SQLWCHAR state[6] = {};
  SQLINTEGER native = 0;
  std::u16string message(512, u'\0');
  SQLSMALLINT length = 0;
  std::string text = std::string("plain ODBC could not ") + what;
  if (SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, 1, state, &native, reinterpret_cast<SQLWCHAR*>(message.data()),
                                   static_cast<SQLSMALLINT>(message.size()), &length))) {
    message.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), message.size()));
    text += ": " + Narrow(message);
  }
  throw std::runtime_error(text);
}

// A plain ODBC connection: environment, connection and one statement handle.
class PlainOdbc {
 public:
  explicit PlainOdbc(std::u16string connectionString) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    Check(SQLDriverConnectW(dbc_, nullptr, W(connectionString), static_cast<SQLSMALLINT>(connectionString.size()),
                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc_, "connect");
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_), SQL_HANDLE_DBC, dbc_, "allocate a statement");
  }
  ~PlainOdbc() {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  PlainOdbc(const PlainOdbc&) = delete;
  PlainOdbc& operator=(const PlainOdbc&) = delete;

  SQLHSTMT stmt() const { return stmt_; }
  void Run(std::u16string text, const char* what) {
    Check(SQLExecDirectW(stmt_, W(text), static_cast<SQLINTEGER>(text.size())), SQL_HANDLE_STMT, stmt_, what);
  }
  void Close() { SQLFreeStmt(stmt_, SQL_CLOSE); }
  // The first column of the first row as an integer, or nullopt when the
  // statement fails (a missing table).
  std::optional<int64_t> Scalar(std::u16string text) {
    const SQLRETURN r = SQLExecDirectW(stmt_, W(text), static_cast<SQLINTEGER>(text.size()));
    std::optional<int64_t> value;
    if (SQL_SUCCEEDED(r) && SQL_SUCCEEDED(SQLFetch(stmt_))) {
      SQLBIGINT v = 0;
      SQLLEN indicator = 0;
      if (SQL_SUCCEEDED(SQLGetData(stmt_, 1, SQL_C_SBIGINT, &v, sizeof v, &indicator)) && indicator != SQL_NULL_DATA)
        value = v;
    }
    Close();
    return value;
  }

 private:
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  SQLHSTMT stmt_ = nullptr;
};

// Makes bench_t unless the server already has it with its million rows.
// Keys are K000000000 .. K000999999.
void EnsureTable(const std::u16string& connectionString) {
  PlainOdbc db(connectionString);
  if (db.Scalar(u"select count(*) from bench_t") == kRows) return;
  std::fprintf(stderr, "odbc_bench: making bench_t with %lld rows...\n", static_cast<long long>(kRows));
  db.Run(u"drop table if exists bench_t", "drop bench_t");
  db.Close();
  db.Run(u"create table bench_t (ID varchar(10) primary key, c_int int, c_bigint bigint, c_real real, "
         u"c_money numeric(12,2), c_amount numeric(19,4), c_flag boolean, c_date date, c_stamp timestamp, "
         u"c_name varchar(40), c_code varchar(20))",
         "create bench_t");
  db.Close();
  db.Run(u"insert into bench_t select 'K' || lpad(i::text, 9, '0'), i % 100000 - 50000, i::bigint * 1000003, "
         u"(i % 10000) / 7.0, (i % 1000000) / 100.0, i * 3.1416, i % 3 = 0, date '2000-01-01' + i % 9000, "
         u"timestamp '2020-01-01 08:00:00' + i * interval '17 seconds', "
         u"(array['台北市信義區','新北市板橋區','臺中市西屯區','高雄市前鎮區','桃園市中壢區','臺南市東區'])[1 + i % 6]"
         u" || '客戶' || i || '號（繁體中文）', 'CODE-' || (i % 997) from generate_series(0, 999999) as i",
         "fill bench_t");
  db.Close();
  db.Run(u"analyze bench_t", "analyze bench_t");
  db.Close();
}

// The connection string, with bench_t ready, or nullopt after skipping the
// benchmark with the reason.
std::optional<std::u16string> Prepare(benchmark::State& state) {
  auto cs = ServerString();
  if (!cs) {
    state.SkipWithError("SQLDB_BENCH_PG_ODBC is not set: give it the ODBC connection string of a PostgreSQL "
                        "server (scripts/postgres start prints one) to run the ODBC benchmarks");
    return std::nullopt;
  }
  static const std::string made = [&]() -> std::string {
    try {
      EnsureTable(*cs);
      return {};
    } catch (const std::exception& e) {
      return e.what();
    }
  }();
  if (!made.empty()) {
    state.SkipWithError(made.c_str());
    return std::nullopt;
  }
  return cs;
}

// Seconds per iteration of the last run of each benchmark, for the ratios.
std::map<std::string, double>& Timings() {
  static std::map<std::string, double> timings;
  return timings;
}

// Times the loop body over the state's iterations and records it under name.
class Timer {
 public:
  Timer(benchmark::State& state, std::string name)
      : state_(state), name_(std::move(name)), start_(std::chrono::steady_clock::now()) {}
  // Records the time; with a baseline, shows this time over the baseline's.
  void Finish(const std::string& baseline, double target) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() /
                           static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
    Timings()[name_] = seconds;
    if (baseline.empty()) return;
    auto it = Timings().find(baseline);
    if (it == Timings().end() || it->second <= 0) return;
    const double ratio = seconds / it->second;
    state_.counters["x_plain"] = ratio;
    char label[160];
    if (target > 0)
      std::snprintf(label, sizeof label, "%.2fx %s (target <= %.1f: %s)", ratio, baseline.c_str(), target,
                    ratio <= target ? "met" : "MISSED");
    else
      std::snprintf(label, sizeof label, "%.2fx %s", ratio, baseline.c_str());
    state_.SetLabel(label);
  }

 private:
  benchmark::State& state_;
  std::string name_;
  std::chrono::steady_clock::time_point start_;
};

// ---- the million keys ----

void BM_OdbcKeys_PlainGetData(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    PlainOdbc db(*cs);
    size_t count = 0;
    Timer timer(state, "plain_getdata");
    for (auto _ : state) {
      db.Run(std::u16string(kKeysQuery), "run the query");
      std::vector<std::u16string> keys;
      char16_t buffer[64];
      SQLLEN indicator = 0;
      while (SQLFetch(db.stmt()) == SQL_SUCCESS) {
        SQLGetData(db.stmt(), 1, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        keys.emplace_back(buffer, indicator > 0 ? static_cast<size_t>(indicator) / sizeof(char16_t) : 0);
      }
      db.Close();
      count = keys.size();
      benchmark::DoNotOptimize(keys.data());
    }
    timer.Finish({}, 0);
    if (count != kRows) state.SkipWithError("the plain loop did not read every key");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_OdbcKeys_PlainBound(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    PlainOdbc db(*cs);
    constexpr SQLULEN kBlock = 1024;
    constexpr SQLLEN kWidth = 24;  // UTF-16 units per cell: varchar(10) and its terminator, with room
    std::vector<char16_t> cells(kBlock * kWidth);
    std::vector<SQLLEN> indicators(kBlock);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(db.stmt(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
    SQLSetStmtAttr(db.stmt(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    size_t count = 0;
    Timer timer(state, "plain_bound");
    for (auto _ : state) {
      db.Run(std::u16string(kKeysQuery), "run the query");
      Check(SQLBindCol(db.stmt(), 1, SQL_C_WCHAR, cells.data(), kWidth * sizeof(char16_t), indicators.data()),
            SQL_HANDLE_STMT, db.stmt(), "bind the key");
      std::vector<std::u16string> keys;
      SQLLEN total = 0;
      if (SQL_SUCCEEDED(SQLRowCount(db.stmt(), &total)) && total > 0) keys.reserve(static_cast<size_t>(total));
      while (SQL_SUCCEEDED(SQLFetch(db.stmt()))) {
        for (SQLULEN row = 0; row < fetched; ++row)
          keys.emplace_back(cells.data() + row * kWidth,
                            indicators[row] > 0 ? static_cast<size_t>(indicators[row]) / sizeof(char16_t) : 0);
      }
      db.Close();
      count = keys.size();
      benchmark::DoNotOptimize(keys.data());
    }
    timer.Finish("plain_getdata", 0);
    if (count != kRows) state.SkipWithError("the bound loop did not read every key");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// Counts rows and cells, touching each value.
class CountingSink final : public sqldb::drivers::RowSink {
 public:
  void Columns(std::vector<sqldb::drivers::ColumnInfo> columns) override { columns_ = columns.size(); }
  void Null(size_t) override { ++cells_; }
  void Integer(size_t, int64_t value) override { ++cells_, sum_ += static_cast<size_t>(value); }
  void Real(size_t, double) override { ++cells_; }
  void Text(size_t, std::string_view utf8) override { ++cells_, sum_ += utf8.size(); }
  void Text16(size_t, std::u16string_view utf16) override { ++cells_, sum_ += utf16.size(); }
  void Blob(size_t, const void*, size_t size) override { ++cells_, sum_ += size; }
  void EndRow() override { ++rows_; }
  size_t rows() const { return rows_; }
  size_t sum() const { return sum_; }

 private:
  size_t columns_ = 0, rows_ = 0, cells_ = 0, sum_ = 0;
};

void BM_OdbcKeys_Driver(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    auto driver = sqldb::drivers::odbc::OpenOdbcDriver(*cs);
    size_t count = 0;
    Timer timer(state, "driver");
    for (auto _ : state) {
      CountingSink sink;
      driver->Query(kKeysQuery, sink);
      count = sink.rows();
      benchmark::DoNotOptimize(sink.sum());
    }
    timer.Finish("plain_getdata", 0);
    if (count != kRows) state.SkipWithError("the driver did not stream every key");
  } catch (const sqldb::Failure& e) {
    state.SkipWithError(sqldb::ToUtf8(e.Description()).c_str());
  }
}

void BM_OdbcKeys_Recordset(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    auto connection = sqldb::Connection::Open(*cs);
    int32_t count = 0;
    Timer timer(state, "recordset");
    for (auto _ : state) {
      sqldb::Recordset rs;
      rs.CursorLocation(sqldb::adUseClient);
      rs.Open(std::u16string(kKeysQuery), connection);
      count = rs.RecordCount();
      benchmark::DoNotOptimize(count);
    }
    timer.Finish("plain_getdata", 1.3);
    if (count != kRows) state.SkipWithError("the record set does not hold every key");
  } catch (const sqldb::Failure& e) {
    state.SkipWithError(sqldb::ToUtf8(e.Description()).c_str());
  }
}

// ---- one full row by key ----

// Row statements with random keys, the same sequence for every benchmark.
class KeyStatements {
 public:
  std::u16string Next() {
    char key[16];
    std::snprintf(key, sizeof key, "K%09d", pick_(random_));
    return u"Select * From bench_t Where ID='" + sqldb::FromUtf8(key) + u"'";
  }

 private:
  std::mt19937 random_{20261222};
  std::uniform_int_distribution<int> pick_{0, static_cast<int>(kRows) - 1};
};

void BM_OdbcRow_Plain(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    PlainOdbc db(*cs);
    KeyStatements statements;
    bool found = true;
    Timer timer(state, "plain_row");
    for (auto _ : state) {
      db.Run(statements.Next(), "run the row query");
      SQLSMALLINT columns = 0;
      SQLNumResultCols(db.stmt(), &columns);
      std::vector<std::u16string> values(static_cast<size_t>(columns));
      if (SQLFetch(db.stmt()) != SQL_SUCCESS) found = false;
      char16_t buffer[256];
      for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLLEN indicator = 0;
        SQLGetData(db.stmt(), static_cast<SQLUSMALLINT>(c), SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (indicator > 0) values[static_cast<size_t>(c - 1)].assign(buffer, static_cast<size_t>(indicator) / 2);
      }
      db.Close();
      benchmark::DoNotOptimize(values.data());
    }
    timer.Finish({}, 0);
    if (!found) state.SkipWithError("a key was not found");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_OdbcRow_Recordset(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    auto connection = sqldb::Connection::Open(*cs);
    KeyStatements statements;
    bool found = true;
    Timer timer(state, "recordset_row");
    for (auto _ : state) {
      sqldb::Recordset rs;
      rs.CursorLocation(sqldb::adUseClient);
      rs.Open(statements.Next(), connection);
      if (rs.RecordCount() != 1) found = false;
    }
    timer.Finish("plain_row", 1.2);
    if (!found) state.SkipWithError("a key was not found");
  } catch (const sqldb::Failure& e) {
    state.SkipWithError(sqldb::ToUtf8(e.Description()).c_str());
  }
}

// Both row fetches in one loop, alternating which goes first, each timed on
// its own: a ratio that the load of a shared machine moves far less than
// the one of two benchmarks run one after the other.
void BM_OdbcRow_Paired(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    PlainOdbc db(*cs);
    auto connection = sqldb::Connection::Open(*cs);
    KeyStatements statements;
    std::chrono::steady_clock::duration plain{}, ours{};
    bool found = true;
    bool plainFirst = true;
    for (auto _ : state) {
      const std::u16string text = statements.Next();
      for (int turn = 0; turn < 2; ++turn) {
        const auto start = std::chrono::steady_clock::now();
        if ((turn == 0) == plainFirst) {
          db.Run(text, "run the row query");
          SQLSMALLINT columns = 0;
          SQLNumResultCols(db.stmt(), &columns);
          std::vector<std::u16string> values(static_cast<size_t>(columns));
          if (SQLFetch(db.stmt()) != SQL_SUCCESS) found = false;
          char16_t buffer[256];
          for (SQLSMALLINT c = 1; c <= columns; ++c) {
            SQLLEN indicator = 0;
            SQLGetData(db.stmt(), static_cast<SQLUSMALLINT>(c), SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
            if (indicator > 0) values[static_cast<size_t>(c - 1)].assign(buffer, static_cast<size_t>(indicator) / 2);
          }
          db.Close();
          benchmark::DoNotOptimize(values.data());
          plain += std::chrono::steady_clock::now() - start;
        } else {
          sqldb::Recordset rs;
          rs.CursorLocation(sqldb::adUseClient);
          rs.Open(text, connection);
          if (rs.RecordCount() != 1) found = false;
          ours += std::chrono::steady_clock::now() - start;
        }
      }
      plainFirst = !plainFirst;
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double plainUs = std::chrono::duration<double, std::micro>(plain).count() / n;
    const double oursUs = std::chrono::duration<double, std::micro>(ours).count() / n;
    state.counters["plain_us"] = plainUs;
    state.counters["recordset_us"] = oursUs;
    if (plainUs > 0) {
      const double ratio = oursUs / plainUs;
      state.counters["x_plain"] = ratio;
      char label[96];
      std::snprintf(label, sizeof label, "%.2fx plain_row (target <= 1.2: %s)", ratio, ratio <= 1.2 ? "met" : "MISSED");
      state.SetLabel(label);
    }
    if (!found) state.SkipWithError("a key was not found");
  } catch (const sqldb::Failure& e) {
    state.SkipWithError(sqldb::ToUtf8(e.Description()).c_str());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// The plain baselines first: the ratios need them.
BENCHMARK(BM_OdbcKeys_PlainGetData)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OdbcKeys_PlainBound)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OdbcKeys_Driver)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OdbcKeys_Recordset)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OdbcRow_Plain)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_OdbcRow_Recordset)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_OdbcRow_Paired)->Unit(benchmark::kMicrosecond)->MinTime(4.0);

}  // namespace
