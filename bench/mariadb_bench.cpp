// A form's move on a live MariaDB server, beside the fastest hand-written
// fetch of the same row: the statement "Select * From bench_m Where ID=?"
// prepared once, the key bound as the session's UTF-8 bytes, executed,
// fetched, every column read as text. Run alternately in one loop, each
// timed on its own (a shared machine's load falls on both): Move(-1) +
// fetch, and Move(-1) + fetch + Show of every column in a text box, on
// bench_m (100,000 rows, eleven columns).
//
// The server's ODBC connection string comes from SQLDB_BENCH_MARIADB_ODBC
// (scripts/mariadb start prints one); without it the benchmarks are skipped.
// bench_m is made on the first run and reused while it holds its rows.
#if SQLDB_WITH_ODBC
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sqldb/clsSQLDB.h"
#include "sqldb/property_control.h"
#include "sqldb/recordset.h"

namespace {

constexpr int64_t kMariaRows = 100000;

// Throws with the first diagnostic record unless r succeeded.
void MariaCheck(SQLRETURN r, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (SQL_SUCCEEDED(r)) return;
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[512] = {};
  SQLSMALLINT length = 0;
  std::string text = std::string("plain ODBC could not ") + what;
  if (SQL_SUCCEEDED(
          SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length)))
    text += std::string(": ") + reinterpret_cast<const char*>(message);
  throw std::runtime_error(text);
}

// A plain connection with one statement handle, driven with the narrow
// calls and UTF-8 texts (the driver's own form: its UTF-16 lengths are
// wrong beyond ASCII).
class MariaPlain {
 public:
  explicit MariaPlain(const std::string& connection) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::string text = connection + "OPTION=67108866;";  // batches; matched rows
    MariaCheck(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
               SQL_HANDLE_DBC, dbc_, "connect");
    MariaCheck(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_), SQL_HANDLE_DBC, dbc_,
               "allocate a statement");
  }
  ~MariaPlain() {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  MariaPlain(const MariaPlain&) = delete;
  MariaPlain& operator=(const MariaPlain&) = delete;
  SQLHSTMT stmt() const { return stmt_; }
  void Run(const std::string& sql) {
    std::string text = sql;
    SQLRETURN r = SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    while (SQL_SUCCEEDED(r)) r = SQLMoreResults(stmt_);
    if (r != SQL_NO_DATA) MariaCheck(r, SQL_HANDLE_STMT, stmt_, sql.c_str());
    SQLFreeStmt(stmt_, SQL_CLOSE);
  }
  std::optional<int64_t> Scalar(const std::string& sql) {
    std::string text = sql;
    std::optional<int64_t> value;
    if (SQL_SUCCEEDED(SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)) &&
        SQL_SUCCEEDED(SQLFetch(stmt_))) {
      SQLBIGINT v = 0;
      SQLLEN indicator = 0;
      if (SQL_SUCCEEDED(SQLGetData(stmt_, 1, SQL_C_SBIGINT, &v, sizeof v, &indicator)) &&
          indicator != SQL_NULL_DATA)
        value = v;
    }
    SQLFreeStmt(stmt_, SQL_CLOSE);
    return value;
  }

 private:
  SQLHENV env_ = nullptr;
  SQLHDBC dbc_ = nullptr;
  SQLHSTMT stmt_ = nullptr;
};

std::string MariaKey(int64_t i) {
  char key[32];
  std::snprintf(key, sizeof key, "K%09lld", static_cast<long long>(i));
  return key;
}

// The connection string with bench_m ready, or nullopt after skipping.
std::optional<std::string> MariaPrepare(benchmark::State& state) {
  const char* cs = std::getenv("SQLDB_BENCH_MARIADB_ODBC");
  if (!cs || !*cs) {
    state.SkipWithError(
        "SQLDB_BENCH_MARIADB_ODBC is not set: give it the ODBC connection string of a MariaDB "
        "server (scripts/mariadb start prints one)");
    return std::nullopt;
  }
  std::string text = cs;
  if (text.back() != ';') text += ';';
  static const std::string made = [&]() -> std::string {
    try {
      MariaPlain db(text);
      if (db.Scalar("select count(*) from bench_m") == kMariaRows) return {};
      std::fprintf(stderr, "mariadb_bench: making bench_m with %lld rows...\n",
                   static_cast<long long>(kMariaRows));
      db.Run("drop table if exists bench_m");
      db.Run(
          "create table bench_m (ID varchar(10) primary key, c_int int, c_bigint bigint, c_real "
          "real, "
          "c_money decimal(12,2), c_amount decimal(19,4), c_flag bit(1), c_date date, c_stamp "
          "datetime, "
          "c_name varchar(40), c_code varchar(20))");
      db.Run(
          "insert into bench_m select concat('K', lpad(seq, 9, '0')), cast(seq % 100000 as signed) "
          "- 50000, seq * 1000003, "
          "(seq % 10000) / 7.0, (seq % 1000000) / 100.0, seq * 3.1416, seq % 3 = 0, "
          "date '2000-01-01' + interval (seq % 9000) day, "
          "timestamp '2020-01-01 08:00:00' + interval (seq * 17) second, "
          "concat(elt(1 + seq % 6, '台北市信義區', '新北市板橋區', '臺中市西屯區', '高雄市前鎮區', "
          "'桃園市中壢區', '臺南市東區'), '客戶', seq, '號（繁體中文）'), concat('CODE-', seq % "
          "997) "
          "from seq_0_to_99999");
      db.Run("analyze table bench_m");
      return {};
    } catch (const std::exception& e) {
      return e.what();
    }
  }();
  if (!made.empty()) {
    state.SkipWithError(made.c_str());
    return std::nullopt;
  }
  return text;
}

// "Select * From bench_m Where ID=?" prepared once; each Fetch binds the
// key, executes, fetches the row and reads every column as text.
class MariaPreparedFetch {
 public:
  explicit MariaPreparedFetch(MariaPlain& db) : db_(db) {
    std::string sql = "Select * From bench_m Where ID=?";
    MariaCheck(SQLPrepare(db_.stmt(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS),
               SQL_HANDLE_STMT, db_.stmt(), "prepare the row query");
    MariaCheck(SQLBindParameter(db_.stmt(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0,
                                key_, sizeof key_, &keyLength_),
               SQL_HANDLE_STMT, db_.stmt(), "bind the key");
  }
  bool Fetch(const std::string& key) {
    std::copy(key.begin(), key.end(), key_);
    keyLength_ = static_cast<SQLLEN>(key.size());
    MariaCheck(SQLExecute(db_.stmt()), SQL_HANDLE_STMT, db_.stmt(), "run the row query");
    SQLSMALLINT columns = 0;
    SQLNumResultCols(db_.stmt(), &columns);
    values_.resize(static_cast<size_t>(columns));
    const bool found = SQLFetch(db_.stmt()) == SQL_SUCCESS;
    for (SQLSMALLINT c = 1; found && c <= columns; ++c) {
      SQLLEN indicator = 0;
      SQLGetData(db_.stmt(), static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer_, sizeof buffer_,
                 &indicator);
      std::string& value = values_[static_cast<size_t>(c - 1)];
      if (indicator > 0)
        value.assign(buffer_, std::min<size_t>(static_cast<size_t>(indicator), sizeof buffer_ - 1));
      else
        value.clear();
    }
    SQLFreeStmt(db_.stmt(), SQL_CLOSE);
    return found;
  }

 private:
  MariaPlain& db_;
  char key_[32] = {};
  SQLLEN keyLength_ = 0;
  char buffer_[8192];
  std::vector<std::string> values_;
};

// A form on bench_m walked with Move(-1) + fetch (+ Show of every column),
// alternately with the prepared fetch of the same rows.
void MariaWalk(benchmark::State& state, bool show) {
  auto cs = MariaPrepare(state);
  if (!cs) return;
  try {
    MariaPlain db(*cs);
    MariaPreparedFetch plain(db);
    auto connection = sqldb::Connection::Open(sqldb::FromUtf8(*cs));
    sqldb::clsSQLDB form;
    form.TableName(u"bench_m");
    form.IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(u"ID")}));
    form.OrderClause(u"ID");
    if (!form.OpenRSObj(connection) || !form.GetAllID()) {
      state.SkipWithError(("opening the form failed: " + sqldb::ToUtf8(form.GetErrMsg())).c_str());
      return;
    }
    for (const char16_t* column : {u"ID", u"c_int", u"c_bigint", u"c_real", u"c_money", u"c_amount",
                                   u"c_flag", u"c_date", u"c_stamp", u"c_name", u"c_code"})
      form.RelativeObj(column, sqldb::controls::MakeTextBox(column), 1);
    std::chrono::steady_clock::duration mine{}, theirs{};
    int64_t at = 0;
    bool found = true;
    for (auto _ : state) {
      const auto a = std::chrono::steady_clock::now();
      if (!form.Move(-1)) form.Move(0);
      if (show) form.Show();
      const auto b = std::chrono::steady_clock::now();
      at = at + 1 == kMariaRows ? 0 : at + 1;
      found = plain.Fetch(MariaKey(at)) && found;
      const auto c = std::chrono::steady_clock::now();
      mine += b - a;
      theirs += c - b;
    }
    const double n =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double oursUs = std::chrono::duration<double, std::micro>(mine).count() / n;
    const double plainUs = std::chrono::duration<double, std::micro>(theirs).count() / n;
    state.counters["ours_us"] = oursUs;
    state.counters["plain_us"] = plainUs;
    if (plainUs > 0) {
      const double ratio = oursUs / plainUs;
      state.counters["x_plain"] = ratio;
      char label[96];
      std::snprintf(label, sizeof label, "%.2fx the prepared fetch (target <= 1.20: %s)", ratio,
                    ratio <= 1.2 ? "met" : "MISSED");
      state.SetLabel(label);
    }
    if (!found) state.SkipWithError("a key was not found");
    if (form.GetRSPosition() != static_cast<int32_t>(at + 1))
      state.SkipWithError("the walks parted");
  } catch (const sqldb::Failure& e) {
    state.SkipWithError(sqldb::ToUtf8(e.Description()).c_str());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_MariaForm_PairedMove(benchmark::State& state) { MariaWalk(state, false); }
void BM_MariaForm_PairedMoveShow(benchmark::State& state) { MariaWalk(state, true); }

}  // namespace

BENCHMARK(BM_MariaForm_PairedMove)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_MariaForm_PairedMoveShow)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

#endif  // SQLDB_WITH_ODBC
