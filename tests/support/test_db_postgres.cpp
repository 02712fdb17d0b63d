// PostgreSQL test databases: one schema per TestDatabase on the server that
// SQLDB_TEST_PG_ODBC names, so that tests in parallel processes never meet.
// Connections find the schema through psqlODBC's ConnSettings (run on
// connect), which sets the search path.
#if SQLDB_WITH_ODBC
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "support/test_db.h"

namespace sqldb::testing {
namespace {

// ODBC's wide functions take a non-const SQLWCHAR pointer, hence the mutable string. The cast
// relies on SQLWCHAR being two bytes wide like char16_t, as do the byte lengths computed with * 2
// below.
SQLWCHAR* W(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

// Joins up to five diagnostic records, numbered from 1, and stops at the first number that has
// none. It must run before the handle is freed, because the records live on the handle.
std::string DiagText(SQLSMALLINT type, SQLHANDLE handle) {
  std::string out;
  for (SQLSMALLINT i = 1; i <= 5; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::u16string message(1024, u'\0');
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, W(message), 1023, &length))) break;
    // The driver reports the full length even when it had to cut the message, so the length is
    // clamped to the capacity passed in.
    message.resize(std::min<size_t>(static_cast<size_t>(length), 1023));
    out += " " + ToUtf8(message);
  }
  return out;
}

// Owns the schema from constructor to destructor and keeps one side connection open for Exec and
// the queries. Code under test opens its own connections from ConnectionString().
class PostgresTestDatabase : public TestDatabase {
 public:
  PostgresTestDatabase() {
    const char* base = std::getenv("SQLDB_TEST_PG_ODBC");
    if (!base || !*base) throw std::runtime_error("SQLDB_TEST_PG_ODBC is not set");
    static std::atomic<int> counter{0};
    // The pid separates processes and the counter separates objects within one: in process 4321
    // the first two schemas are sqldb_t4321_0 and sqldb_t4321_1.
    schema_ = "sqldb_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    base_ = base;
    Connect(base_);
    // Pids are reused, so a schema of this name may remain from a process that ended without
    // dropping it. CREATE SCHEMA would then fail without the DROP before it.
    Exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_);
    Disconnect();
    // Reconnects with the search path set, so that unqualified table names in Exec and the queries
    // resolve to the same schema as on connections opened from ConnectionString().
    Connect(ToUtf8(ConnectionString()));
  }
  // Both attempts swallow their exceptions, since one leaving a destructor would end the process.
  // The retry connects with base_, which is enough because the DROP names the schema in full.
  ~PostgresTestDatabase() override {
    const std::string drop = "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE";
    try {
      Exec(drop);
    } catch (...) {
      // The side connection was cut (a fault test restarts the server): once
      // more on a new one; if the server is gone, the schema goes with it.
      Disconnect();
      try {
        Connect(base_);
        Exec(drop);
      } catch (...) {
      }
    }
    Disconnect();
  }
  std::string Backend() const override { return "postgres"; }
  std::u16string ConnectionString() const override {
    std::string text = base_;
    // Adds the separator only where it is lacking: "DSN=x" and "DSN=x;" both become
    // "DSN=x;ConnSettings=SET search_path TO ...".
    if (!text.empty() && text.back() != ';') text += ';';
    return FromUtf8(text + "ConnSettings=SET search_path TO " + schema_);
  }
  const std::string& Schema() const { return schema_; }

  void Exec(std::string_view sql) override { Run(sql, nullptr); }
  std::string QueryOne(std::string_view sql) override {
    std::string result;
    Run(sql, &result);
    return result;
  }
  std::vector<std::string> QueryColumn(std::string_view sql) override {
    // No parameters are bound here. The statement stays open for the loop and is freed on return,
    // also when a conversion throws.
    Statement stmt(*this, sql, {});
    std::vector<std::string> out;
    while (SQL_SUCCEEDED(SQLFetch(stmt.handle)))
      out.push_back(ToUtf8(Column(stmt.handle, 1).value_or(u"<null>")));
    return out;
  }
  // The values are read as the server's text and bound as texts of no
  // declared type, which PostgreSQL reads in the column's own type, as it
  // reads a quoted literal: exactly the stored value.
  std::string QueryOneWithValuesOf(std::string_view sql, std::string_view valuesQuery) override {
    // Copies the first row out, so the inner block can free its statement before the second one
    // runs. Column 1 goes to the first placeholder, column 2 to the second, and Nulls stay Null.
    // If valuesQuery gives no row, sql is not run at all.
    std::vector<std::optional<std::u16string>> values;
    {
      Statement first(*this, valuesQuery, {});
      if (!SQL_SUCCEEDED(SQLFetch(first.handle))) return "<none>";
      SQLSMALLINT columns = 0;
      SQLNumResultCols(first.handle, &columns);
      for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columns); ++i)
        values.push_back(Column(first.handle, i));
    }
    Statement stmt(*this, sql, values);
    if (!SQL_SUCCEEDED(SQLFetch(stmt.handle))) return "<none>";
    return ToUtf8(Column(stmt.handle, 1).value_or(u"<null>"));
  }

 private:
  // A statement run with texts bound to its placeholders (a nullopt one as
  // Null), freed when it goes.
  struct Statement {
    Statement(PostgresTestDatabase& db, std::string_view sql,
              std::vector<std::optional<std::u16string>> params)
        : texts(std::move(params)) {
      SQLAllocHandle(SQL_HANDLE_STMT, db.dbc_, &handle);
      // Sized once before binding: SQLBindParameter keeps the addresses of the lengths and text
      // buffers, and the driver reads them only at execution. Growing either vector after a bind
      // would leave those addresses dangling.
      lengths.resize(texts.size());
      for (size_t i = 0; i < texts.size(); ++i) {
        // Lengths are in bytes, so "abc" gives 6, while the column size passed below counts
        // characters and is kept at 1 or more for empty and Null texts.
        lengths[i] = texts[i] ? static_cast<SQLLEN>(texts[i]->size() * 2) : SQL_NULL_DATA;
        SQLBindParameter(handle, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                         SQL_WVARCHAR, texts[i] ? std::max<size_t>(texts[i]->size(), 1) : 1, 0,
                         texts[i] ? texts[i]->data() : nullptr, lengths[i], &lengths[i]);
      }
      std::u16string text = FromUtf8(sql);
      const SQLRETURN r = SQLExecDirectW(handle, W(text), static_cast<SQLINTEGER>(text.size()));
      // SQL_NO_DATA is no failure: ODBC 3 returns it for an UPDATE or DELETE that touched no rows.
      if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
        const std::string diag = DiagText(SQL_HANDLE_STMT, handle);
        // A constructor that throws never gets its destructor run, so the handle is freed by hand,
        // after its diagnostics are read.
        SQLFreeHandle(SQL_HANDLE_STMT, handle);
        throw std::runtime_error("postgres:" + diag + " in: " + std::string(sql));
      }
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
    // A copy would free the same handle twice and leave the driver bound to the other object's
    // buffers.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    SQLHANDLE handle = nullptr;
    std::vector<std::optional<std::u16string>> texts;
    std::vector<SQLLEN> lengths;
  };
  // Reads one column of the current row as UTF-16, with nullopt for Null so that callers can tell
  // it from an empty text.
  static std::optional<std::u16string> Column(SQLHANDLE stmt, SQLUSMALLINT column) {
    std::u16string value(8192, u'\0');
    SQLLEN indicator = 0;
    SQLGetData(stmt, column, SQL_C_WCHAR, value.data(), static_cast<SQLLEN>(value.size() * 2),
               &indicator);
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    // The indicator counts bytes, so 20 means 10 code units. The buffer also holds a terminator,
    // which limits a value to 8191 units; longer ones come back cut to that.
    value.resize(std::min<size_t>(static_cast<size_t>(indicator) / 2, value.size() - 1));
    return value;
  }
  void Connect(const std::string& connection) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // The ODBC version must be set before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::u16string text = FromUtf8(connection);
    if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc_, nullptr, W(text), static_cast<SQLSMALLINT>(text.size()), nullptr,
                                         0, nullptr, SQL_DRIVER_NOPROMPT))) {
      // The diagnostics are taken first because Disconnect frees the handle they are read from.
      const std::string diag = DiagText(SQL_HANDLE_DBC, dbc_);
      Disconnect();
      throw std::runtime_error("postgres test database: cannot connect:" + diag);
    }
    connected_ = true;
  }
  // Releases in the order ODBC demands: disconnect, connection handle, environment. Clearing the
  // members allows repeated calls, as when the destructor's reconnect fails inside Connect and the
  // destructor then calls this again.
  void Disconnect() {
    if (connected_) SQLDisconnect(dbc_);
    connected_ = false;
    if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    dbc_ = env_ = nullptr;
  }
  void Run(std::string_view sql, std::string* first) {
    if (!connected_) throw std::runtime_error("postgres test database: not connected");
    SQLHANDLE stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
    std::u16string text = FromUtf8(sql);
    SQLRETURN r = SQLExecDirectW(stmt, W(text), static_cast<SQLINTEGER>(text.size()));
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
      const std::string diag = DiagText(SQL_HANDLE_STMT, stmt);
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      throw std::runtime_error("postgres:" + diag + " in: " + std::string(sql));
    }
    if (first) {
      *first = "<none>";
      SQLSMALLINT columns = 0;
      SQLNumResultCols(stmt, &columns);
      // A statement such as CREATE TABLE yields no result set, and fetching from it would be an
      // error, so the column count is checked first.
      if (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
        std::u16string value(8192, u'\0');
        SQLLEN indicator = 0;
        SQLGetData(stmt, 1, SQL_C_WCHAR, value.data(), static_cast<SQLLEN>(value.size() * 2), &indicator);
        if (indicator == SQL_NULL_DATA) {
          *first = "<null>";
        } else {
          value.resize(std::min<size_t>(static_cast<size_t>(indicator) / 2, value.size() - 1));
          *first = ToUtf8(value);
        }
      }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }

  std::string base_;
  std::string schema_;
  SQLHANDLE env_ = nullptr;
  SQLHANDLE dbc_ = nullptr;
  bool connected_ = false;
};

}  // namespace

// The constructor already connects and creates the schema, so an unset variable or an unreachable
// server shows up here as a std::runtime_error.
std::unique_ptr<TestDatabase> MakePostgresTestDatabase() {
  return std::make_unique<PostgresTestDatabase>();
}

}  // namespace sqldb::testing

#endif  // SQLDB_WITH_ODBC
