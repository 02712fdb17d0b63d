// The ODBC path on a live PostgreSQL server, side by side with plain ODBC
// loops of the same statements:
//   - loading a million keys ("Select ID From bench_t Order By ID") through a
//     client Recordset, through the ODBC driver alone into a counting sink,
//     and through two plain loops (SQLGetData per row; bound row arrays);
//   - fetching one full row by a random key through Recordset::Open and
//     through a plain SQLExecDirectW + SQLGetData of every column, one after
//     the other and paired in one loop;
//   - the limit of a form's move: the prepared statement of the same fetch
//     (key bound, executed, fetched, every column read as text) run
//     alternately with Recordset::Open, with clsSQLDB Move(-1) + fetch (no
//     Show) and with Move(-1) + fetch + Show, on bench_t and (with Show) on
//     the wide table bench_w (10,000 rows of a dozen columns, long texts,
//     Nulls, a key of two text columns).
// The server's ODBC connection string comes from SQLDB_BENCH_PG_ODBC; without
// it every benchmark here is skipped with a note. The table bench_t is made
// on the first run and reused while it holds its million rows. Each of our
// benchmarks shows its time over the plain loop's (label and counter
// "x_plain") when the plain one ran before it in the same run.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/drivers/driver.h"
#include "platform/drivers/odbc/odbc_driver.h"
#include "sqldb/clsSQLDB.h"
#include "sqldb/property_control.h"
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

// Makes bench_w unless the server already has its 10,000 rows: a dozen
// columns as real schemas have them.
void EnsureWide(const std::u16string& connectionString) {
  PlainOdbc db(connectionString);
  if (db.Scalar(u"select count(*) from bench_w") == 10000) return;
  std::fprintf(stderr, "odbc_bench: making bench_w with 10000 rows...\n");
  db.Run(u"drop table if exists bench_w", "drop bench_w");
  db.Close();
  db.Run(u"create table bench_w (k1 varchar(12) not null, k2 varchar(20) not null, title varchar(100), "
         u"body text, notes text, qty int, price numeric(10,2), made date, stamp timestamp, flag boolean, "
         u"code varchar(20), memo varchar(500), primary key (k1, k2))",
         "create bench_w");
  db.Close();
  db.Run(u"insert into bench_w select 'G' || lpad((n / 10)::text, 5, '0'), '項目-' || lpad((n % 10)::text, 3, '0'), "
         u"left(repeat('客戶訂單 check ', 1 + n % 7), 10 + n % 40), "
         u"left(repeat('出貨付款備註 Notes 2024 台北市，', 1 + (n * 7919) % 150), 100 + (n * 7919) % 2900), "
         u"case when n % 10 < 6 then null else left(repeat('地址電話 ', 1 + n % 40), 50 + n % 200) end, "
         u"case when n % 5 = 0 then null else n % 500 end, "
         u"case when n % 10 < 3 then null else ((n * 37) % 1000000) / 100.0 end, "
         u"case when n % 4 = 0 then null else date '2000-01-01' + n % 9000 end, "
         u"timestamp '2024-01-01 08:00:00' + n * interval '97 seconds', n % 2 = 0, "
         u"case when n % 2 = 0 then null else 'CODE-' || (n % 977) end, "
         u"case when n % 10 < 4 then null else left(repeat('備註說明 memo ', 1 + n % 30), 20 + n % 300) end "
         u"from generate_series(0, 9999) as n",
         "fill bench_w");
  db.Close();
  db.Run(u"analyze bench_w", "analyze bench_w");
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
      EnsureWide(*cs);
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

// Peak memory while a million keys load into a record set, measured in a
// child process of its own (so that no earlier benchmark's peak hides it):
// how far the resident size rose above where it started, beside what the
// loaded key list holds. psqlODBC reads a whole result before the first
// fetch unless the connection string says UseDeclareFetch=1 (with Fetch=n
// rows per round trip); arg 1 adds "UseDeclareFetch=1;Fetch=10000".
// Loads the million keys through our record set on connectionString and
// writes {peak resident bytes above the start, heap bytes held, seconds}.
void MeasureKeyLoad(const std::u16string& connectionString, double result[3]) {
  try {
    auto connection = sqldb::Connection::Open(connectionString);
    auto residentBytes = [] {
      long pages = 0, resident = 0;
      if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
      }
      return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
    };
    const double before = residentBytes();
    const auto heap = [] {
      const struct mallinfo2 info = mallinfo2();
      return info.uordblks + info.hblkhd;  // in use, small and mapped
    };
    const size_t heapBefore = heap();
    const auto start = std::chrono::steady_clock::now();
    sqldb::Recordset rs;
    rs.CursorLocation(sqldb::adUseClient);
    rs.Open(std::u16string(kKeysQuery), connection);
    result[2] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // VmHWM, the peak of this process image (getrusage's maxrss would
    // keep the peak of the image before exec).
    double peakBytes = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) peakBytes = std::atof(line + 6) * 1024.0;
      std::fclose(f);
    }
    result[0] = peakBytes - before;
    result[1] = static_cast<double>(heap() - heapBefore);
    if (rs.RecordCount() != kRows) result[0] = -1;
  } catch (...) {
    result[0] = -1;
  }
}

constexpr const char* kKeysChildFd = "SQLDB_BENCH_KEYS_CHILD_FD";
constexpr const char* kKeysChildCs = "SQLDB_BENCH_KEYS_CHILD_CS";

}  // namespace

// The key load runs in a fresh process (this program run again, told by
// its environment, which also carries the connection string: never on a
// command line, where others could read a password): a forked child would
// start with this process's pages and high-water mark, which hide what the
// loading itself takes.
int RunKeysPeakChildIfAsked() {
  const char* fd = std::getenv(kKeysChildFd);
  const char* cs = std::getenv(kKeysChildCs);
  if (!fd || !cs) return -1;
  double result[3] = {0, 0, 0};
  MeasureKeyLoad(sqldb::FromUtf8(cs), result);
  const ssize_t wrote = write(std::atoi(fd), result, sizeof result);
  return wrote == static_cast<ssize_t>(sizeof result) ? 0 : 1;
}

namespace {

void BM_OdbcKeys_PeakMemory(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  const bool declareFetch = state.range(0) != 0;
  const std::u16string connectionString = *cs + (declareFetch ? u";UseDeclareFetch=1;Fetch=10000" : u"");
  double peakMiB = 0, heldMiB = 0, seconds = 0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe failed");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      setenv(kKeysChildFd, std::to_string(fds[1]).c_str(), 1);
      setenv(kKeysChildCs, sqldb::ToUtf8(connectionString).c_str(), 1);
      execl("/proc/self/exe", "sqldb_bench", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    double result[3] = {0, 0, 0};
    const ssize_t got = read(fds[0], result, sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof result) || result[0] < 0) {
      state.SkipWithError("loading the keys in the child failed");
      return;
    }
    peakMiB = result[0] / (1 << 20);
    heldMiB = result[1] / (1 << 20);
    seconds = result[2];
  }
  state.counters["peak_MiB"] = peakMiB;
  state.counters["held_MiB"] = heldMiB;
  state.counters["load_s"] = seconds;
  const double payloadMiB = static_cast<double>(kRows) * 10 / (1 << 20);
  state.counters["payload_MiB"] = payloadMiB;
  char label[200];
  std::snprintf(label, sizeof label,
                "%s: peak %.1f MiB = %.2fx the key list held, %.2fx the keys' text (target <= 1.5x held: %s)",
                declareFetch ? "UseDeclareFetch=1;Fetch=10000" : "driver defaults", peakMiB,
                heldMiB > 0 ? peakMiB / heldMiB : 0, peakMiB / payloadMiB,
                heldMiB > 0 && peakMiB <= 1.5 * heldMiB ? "met" : "MISSED");
  state.SetLabel(label);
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

// ---- the limit: a prepared statement with the key bound ----

// "Select * From <table> Where <key columns>=?" prepared once; each Fetch
// binds the key texts, executes, fetches the row and reads every column as
// the text a text box shows.
class PreparedFetch {
 public:
  PreparedFetch(PlainOdbc& db, std::u16string sql, size_t keys) : db_(db), keys_(keys) {
    Check(SQLPrepareW(db_.stmt(), W(sql), static_cast<SQLINTEGER>(sql.size())), SQL_HANDLE_STMT, db_.stmt(),
          "prepare the row query");
    for (size_t i = 0; i < keys_; ++i)
      Check(SQLBindParameter(db_.stmt(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                             SQL_WVARCHAR, 20, 0, key_[i], sizeof key_[i], &keyLength_[i]),
            SQL_HANDLE_STMT, db_.stmt(), "bind the key");
  }
  ~PreparedFetch() { SQLFreeStmt(db_.stmt(), SQL_RESET_PARAMS); }
  // False when no row matched.
  bool Fetch(std::initializer_list<std::u16string_view> key) {
    size_t i = 0;
    for (std::u16string_view k : key) {
      std::copy(k.begin(), k.end(), key_[i]);
      keyLength_[i] = static_cast<SQLLEN>(k.size() * sizeof(char16_t));
      ++i;
    }
    Check(SQLExecute(db_.stmt()), SQL_HANDLE_STMT, db_.stmt(), "run the row query");
    SQLSMALLINT columns = 0;
    SQLNumResultCols(db_.stmt(), &columns);
    values_.resize(static_cast<size_t>(columns));
    const bool found = SQLFetch(db_.stmt()) == SQL_SUCCESS;
    for (SQLSMALLINT c = 1; found && c <= columns; ++c) {
      SQLLEN indicator = 0;
      SQLGetData(db_.stmt(), static_cast<SQLUSMALLINT>(c), SQL_C_WCHAR, buffer_, sizeof buffer_, &indicator);
      std::u16string& value = values_[static_cast<size_t>(c - 1)];
      if (indicator > 0)
        value.assign(buffer_, std::min<size_t>(static_cast<size_t>(indicator) / 2, std::size(buffer_) - 1));
      else
        value.clear();
    }
    SQLFreeStmt(db_.stmt(), SQL_CLOSE);
    return found;
  }

 private:
  PlainOdbc& db_;
  size_t keys_;
  char16_t key_[2][32] = {};
  SQLLEN keyLength_[2] = {};
  char16_t buffer_[8192];
  std::vector<std::u16string> values_;
};

std::u16string KeyOf(int64_t i) {
  char key[16];
  std::snprintf(key, sizeof key, "K%09lld", static_cast<long long>(i));
  return sqldb::FromUtf8(key);
}

// Runs ours and the plain one alternately, each timed on its own; shows
// ours over the plain one against target.
template <class Ours, class Plain>
void Paired(benchmark::State& state, double target, Ours&& ours, Plain&& plain) {
  std::chrono::steady_clock::duration mine{}, theirs{};
  size_t i = 0;
  for (auto _ : state) {
    const auto a = std::chrono::steady_clock::now();
    ours(i);
    const auto b = std::chrono::steady_clock::now();
    plain(i);
    const auto c = std::chrono::steady_clock::now();
    mine += b - a;
    theirs += c - b;
    ++i;
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double oursUs = std::chrono::duration<double, std::micro>(mine).count() / n;
  const double plainUs = std::chrono::duration<double, std::micro>(theirs).count() / n;
  state.counters["ours_us"] = oursUs;
  state.counters["plain_us"] = plainUs;
  if (plainUs <= 0) return;
  const double ratio = oursUs / plainUs;
  state.counters["x_plain"] = ratio;
  char label[96];
  std::snprintf(label, sizeof label, "%.2fx the prepared fetch (target <= %.2f: %s)", ratio, target,
                ratio <= target ? "met" : "MISSED");
  state.SetLabel(label);
}

// Recordset::Open of the fresh statement text beside the prepared fetch.
void BM_OdbcRow_PairedPrepared(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    PlainOdbc db(*cs);
    PreparedFetch plain(db, u"Select * From bench_t Where ID=?", 1);
    auto connection = sqldb::Connection::Open(*cs);
    std::mt19937 random(20261222);
    int64_t key = 0;
    bool found = true;
    Paired(
        state, 1.1,
        [&](size_t) {
          key = static_cast<int64_t>(random() % kRows);
          sqldb::Recordset rs;
          rs.CursorLocation(sqldb::adUseClient);
          rs.Open(u"Select * From bench_t Where ID='" + KeyOf(key) + u"'", connection);
          if (rs.RecordCount() != 1) found = false;
        },
        [&](size_t) { found = plain.Fetch({KeyOf(key)}) && found; });
    if (!found) state.SkipWithError("a key was not found");
  } catch (const sqldb::Failure& e) {
    state.SkipWithError(sqldb::ToUtf8(e.Description()).c_str());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// A form on a PostgreSQL table walked with Move(-1) + fetch + Show, every
// column in a text box, beside the prepared fetch of the same rows. Without
// show, the walk leaves the boxes alone: the fetch alone against the limit.
void FormWalk(benchmark::State& state, const std::u16string& cs, const std::u16string& table,
              const std::vector<std::u16string>& keyFields, const std::vector<std::u16string>& columns,
              const std::vector<std::vector<std::u16string>>& keys, double target, bool show = true) {
  PlainOdbc db(cs);
  std::u16string sql = u"Select * From " + table + u" Where ";
  for (size_t i = 0; i < keyFields.size(); ++i) sql += (i ? u" And " : u"") + keyFields[i] + u"=?";
  PreparedFetch plain(db, sql, keyFields.size());
  auto connection = sqldb::Connection::Open(cs);
  sqldb::clsSQLDB form;
  form.TableName(table);
  std::vector<sqldb::Variant> names;
  std::u16string order;
  for (const auto& k : keyFields) {
    names.emplace_back(k);
    order += (order.empty() ? u"" : u",") + k;
  }
  form.IDName(sqldb::Variant(names));
  form.OrderClause(order);
  if (!form.OpenRSObj(connection) || !form.GetAllID()) {
    state.SkipWithError(("opening the form failed: " + sqldb::ToUtf8(form.GetErrMsg())).c_str());
    return;
  }
  for (const auto& column : columns) form.RelativeObj(column, sqldb::controls::MakeTextBox(column), 1);
  size_t at = 0;
  bool found = true;
  Paired(
      state, target,
      [&](size_t) {
        if (!form.Move(-1)) form.Move(0);
        if (show) form.Show();
      },
      [&](size_t) {
        at = at + 1 == keys.size() ? 0 : at + 1;
        const auto& key = keys[at];
        found = (key.size() == 1 ? plain.Fetch({key[0]}) : plain.Fetch({key[0], key[1]})) && found;
      });
  if (!found) state.SkipWithError("a key was not found");
  if (form.GetRSPosition() != static_cast<int32_t>(at + 1)) state.SkipWithError("the walks parted");
}

// bench_t's keys in order.
const std::vector<std::vector<std::u16string>>& BenchKeys() {
  static const std::vector<std::vector<std::u16string>> keys = [] {
    std::vector<std::vector<std::u16string>> k;
    for (int64_t i = 0; i < kRows; ++i) k.push_back({KeyOf(i)});
    return k;
  }();
  return keys;
}

const std::vector<std::u16string> kBenchColumns = {u"id",     u"c_int",  u"c_bigint", u"c_real",
                                                   u"c_money", u"c_amount", u"c_flag", u"c_date",
                                                   u"c_stamp", u"c_name", u"c_code"};

// Move(-1) + fetch alone, the boxes bound but not shown: what the driver and
// the record set add to the prepared fetch (which still reads every column).
void BM_OdbcForm_PairedMove(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    FormWalk(state, *cs, u"bench_t", {u"id"}, kBenchColumns, BenchKeys(), 1.0, /*show=*/false);
  } catch (const sqldb::Failure& e) {
    state.SkipWithError(sqldb::ToUtf8(e.Description()).c_str());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_OdbcForm_PairedMoveShow(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    FormWalk(state, *cs, u"bench_t", {u"id"}, kBenchColumns, BenchKeys(), 1.1);
  } catch (const sqldb::Failure& e) {
    state.SkipWithError(sqldb::ToUtf8(e.Description()).c_str());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_OdbcForm_PairedWideWalk(benchmark::State& state) {
  auto cs = Prepare(state);
  if (!cs) return;
  try {
    std::vector<std::vector<std::u16string>> keys;
    {
      PlainOdbc db(*cs);
      db.Run(u"select k1, k2 from bench_w order by k1, k2", "read the wide keys");
      char16_t a[64], b[64];
      SQLLEN la = 0, lb = 0;
      while (SQLFetch(db.stmt()) == SQL_SUCCESS) {
        SQLGetData(db.stmt(), 1, SQL_C_WCHAR, a, sizeof a, &la);
        SQLGetData(db.stmt(), 2, SQL_C_WCHAR, b, sizeof b, &lb);
        keys.push_back({std::u16string(a, static_cast<size_t>(la) / 2), std::u16string(b, static_cast<size_t>(lb) / 2)});
      }
      db.Close();
    }
    FormWalk(state, *cs, u"bench_w", {u"k1", u"k2"},
             {u"k1", u"k2", u"title", u"body", u"notes", u"qty", u"price", u"made", u"stamp", u"flag", u"code",
              u"memo"},
             keys, 1.2);
  } catch (const sqldb::Failure& e) {
    state.SkipWithError(sqldb::ToUtf8(e.Description()).c_str());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// Update of one text field of a row by the form (the duplicate-key check, the
// UPDATE located by key in its transaction, the key list kept in step)
// beside a plain prepared UPDATE of the same row in autocommit: what a save
// costs over the statement that stores it. On bench_u, a small table of its
// own, made afresh.
void BM_OdbcForm_PairedUpdate(benchmark::State& state) {
  auto cs = ServerString();
  if (!cs) {
    state.SkipWithError("SQLDB_BENCH_PG_ODBC is not set");
    return;
  }
  try {
    PlainOdbc db(*cs);
    db.Run(u"drop table if exists bench_u", "drop bench_u");
    db.Close();
    db.Run(u"create table bench_u (id varchar(10) primary key, name varchar(40), qty int)", "create bench_u");
    db.Close();
    db.Run(u"insert into bench_u select 'U' || lpad(n::text, 4, '0'), '客戶' || n, n from generate_series(0, 99) as n",
           "fill bench_u");
    db.Close();
    std::u16string update = u"update bench_u set name=? where id=?";
    Check(SQLPrepareW(db.stmt(), W(update), static_cast<SQLINTEGER>(update.size())), SQL_HANDLE_STMT, db.stmt(),
          "prepare the update");
    char16_t name[16] = {};
    char16_t key[8] = u"U0051";  // the row beside the form's: the form's row stays as it read it
    SQLLEN nameLength = 0, keyLength = 10;
    Check(SQLBindParameter(db.stmt(), 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 40, 0, name, sizeof name,
                           &nameLength),
          SQL_HANDLE_STMT, db.stmt(), "bind the name");
    Check(SQLBindParameter(db.stmt(), 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, key, sizeof key,
                           &keyLength),
          SQL_HANDLE_STMT, db.stmt(), "bind the key");
    auto connection = sqldb::Connection::Open(*cs);
    sqldb::clsSQLDB form;
    form.TableName(u"bench_u");
    form.IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(u"id")}));
    if (!form.OpenRSObj(connection) || !form.GetAllID() || !form.Find(u"id", u"U0050")) {
      state.SkipWithError(("opening the form failed: " + sqldb::ToUtf8(form.GetErrMsg())).c_str());
      return;
    }
    auto id = sqldb::controls::MakeTextBox(u"id"), text = sqldb::controls::MakeTextBox(u"name");
    form.RelativeObj(u"id", id, 1);
    form.RelativeObj(u"name", text, 1);
    form.Show();
    bool ok = true;
    Paired(
        state, 0,
        [&](size_t i) {
          text->Put(u"Text", sqldb::Variant(i % 2 ? u"甲" : u"乙"));
          ok = form.Update() && ok;
        },
        [&](size_t i) {
          name[0] = i % 2 ? u'丙' : u'丁';
          nameLength = sizeof(char16_t);
          Check(SQLExecute(db.stmt()), SQL_HANDLE_STMT, db.stmt(), "run the update");
        });
    char label[64];
    std::snprintf(label, sizeof label, "%.2fx the prepared UPDATE", static_cast<double>(state.counters["x_plain"]));
    state.SetLabel(label);
    if (!ok) state.SkipWithError(("Update failed: " + sqldb::ToUtf8(form.GetErrMsg())).c_str());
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
BENCHMARK(BM_OdbcKeys_PeakMemory)->ArgName("declare_fetch")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OdbcRow_Plain)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_OdbcRow_Recordset)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_OdbcRow_Paired)->Unit(benchmark::kMicrosecond)->MinTime(4.0);
BENCHMARK(BM_OdbcRow_PairedPrepared)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_OdbcForm_PairedMove)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_OdbcForm_PairedMoveShow)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_OdbcForm_PairedWideWalk)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_OdbcForm_PairedUpdate)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
