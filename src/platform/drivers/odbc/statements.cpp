// The ODBC driver's statements run as written: Query (Top rewritten for
// servers other than SQL Server, a batch's rows after its counts), Execute
// with bound parameters, LastIdentity and the scalar query under it. A query
// whose shape is kept prepared goes through QueryShaped
// (kept_statements.cpp).
#include "platform/drivers/odbc/mariadb_dialect.h"
#include "platform/drivers/odbc/odbc_driver_impl.h"
#include "platform/drivers/odbc/postgres_dialect.h"
#include "platform/drivers/odbc/sqlserver_dialect.h"

namespace sqldb::drivers::odbc {

bool OdbcDriver::Query(std::u16string_view statement, RowSink& sink) {
  // Dates are read in DateStyle's ISO output. After a statement that may
  // have changed it, or one that read a date psqlODBC could not, it is set
  // to ISO again, whatever the statement's outcome.
  struct IsoDatesAfter {
    OdbcDriver& driver;
    bool mayChange = false;
    ~IsoDatesAfter() {
      if (driver.dialect_ == Dialect::PostgreSQL && (mayChange || driver.datesUnsure_)) driver.PinIsoDates();
    }
  } isoDatesAfter{*this};
  // Only a statement with "top" somewhere can have its Top rewritten.
  std::u16string rewritten;
  std::u16string_view text = statement;
  if (RewritesTop(dialect_) && MayHaveTop(statement)) {
    rewritten = RewriteTopToLimit(statement);
    text = rewritten;
  }
  // Where a backslash escapes (MariaDB's default sql_mode), a quoted text
  // holding one does not read as the shaper reads it: such a statement runs
  // as written.
  if (shapeTexts_ && !(backslashEscapes_ && dialect_ == Dialect::MariaDB &&
                       text.find(u'\\') != std::u16string_view::npos)) {
    // A kept statement is one plain SELECT: the session's transaction
    // state stays as it was.
    if (const std::optional<bool> shaped = QueryShaped(text, sink)) return *shaped;
  }
  // A statement of the host's may open or end a transaction block.
  if (outsideBlock_ && !PostgresKeepsTransactionState(text)) outsideBlock_ = false;
  isoDatesAfter.mayChange = dialect_ == Dialect::PostgreSQL && MayChangeDateStyle(text);
  Handle stmt = NewStatement();
  // SQLExecDirectW only reads the text.
  SQLRETURN r = SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.data())),
                               static_cast<SQLINTEGER>(text.size()));
  // A statement that may have set sql_mode (even one that failed part way)
  // changes how literals must be written from here on.
  if (MayChangeSqlMode(text)) ProbeMariaDb();
  if (r != SQL_NO_DATA) Check(r, stmt, u"run the query");
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(stmt.get(), &count), stmt, u"read the result columns");
  // A statement without rows may have altered a table that a kept
  // statement reads: they are prepared again when next used.
  if (count <= 0) {
    DropPrepared();
    collations_.clear();
  }
  // A batch ("SET NOCOUNT ON; SELECT ...") may give its rows after counts.
  while (count <= 0) {
    r = SQLMoreResults(stmt.get());
    if (r == SQL_NO_DATA) return false;
    Check(r, stmt, u"read the next result");
    Check(SQLNumResultCols(stmt.get(), &count), stmt, u"read the result columns");
  }
  StreamRows(stmt, static_cast<size_t>(count), sink);
  return true;
}

int64_t OdbcDriver::Execute(std::u16string_view statement, const std::vector<Variant>& params) {
  Handle stmt = NewStatement();
  std::u16string text(statement);
  Check(SQLPrepareW(stmt.get(), W(text.data()), static_cast<SQLINTEGER>(text.size())), stmt,
        u"prepare the statement");
  ParameterBuffers buffers;
  for (size_t i = 0; i < params.size(); ++i) BindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), params[i], buffers);
  SQLRETURN r = SQLExecute(stmt.get());
  if (MayChangeSqlMode(text)) ProbeMariaDb();
  if (r == SQL_NO_DATA) return 0;
  if (!SQL_SUCCEEDED(r)) {
    auto records = Diagnostics(SQL_HANDLE_STMT, stmt.get(), secret_);
    if (records.empty()) records = Diagnostics(SQL_HANDLE_DBC, dbc_.get(), secret_);
    // The record set's writes locate one row by its key and finish at once
    // unless they wait for another transaction's lock: one the statement
    // timeout cancelled was waiting for a lock, and is reported as locked.
    ThrowRecords(std::move(records), u"run the statement", /*timeoutIsLock=*/true);
  }
  SQLLEN rows = 0;
  if (!SQL_SUCCEEDED(SQLRowCount(stmt.get(), &rows)) || rows < 0) rows = 0;
  return rows;
}

Variant OdbcDriver::LastIdentity(std::u16string_view table, std::u16string_view column) {
  std::u16string query;
  if (dialect_ == Dialect::SqlServer) {
    query = SqlServerLastIdentityQuery();
  } else if (dialect_ == Dialect::PostgreSQL) {
    query = PostgresLastIdentityQuery(table, column);
  } else if (dialect_ == Dialect::MariaDB) {
    query = MariaDbLastIdentityQuery();
  } else {
    query = u"SELECT last_insert_rowid()";
  }
  Variant value = ScalarQuery(query);
  // SCOPE_IDENTITY() is numeric(38,0), which arrives as text.
  if (value.IsText() && IsNumeric(value)) {
    try {
      return Variant(value.ToLongLong());
    } catch (const Failure&) {
    }
  }
  return value;
}

// The first column of the first row of a query, Null when none.
Variant OdbcDriver::ScalarQuery(const std::u16string& query) {
  class First : public RowSink {
   public:
    Variant value = Variant::Null();
    void Columns(std::vector<ColumnInfo>) override {}
    void Null(size_t) override {}
    void Integer(size_t column, int64_t v) override { Set(column, Variant(v)); }
    void Real(size_t column, double v) override { Set(column, Variant(v)); }
    void Text(size_t column, std::string_view v) override { Set(column, Variant(FromUtf8(v))); }
    void Text16(size_t column, std::u16string_view v) override { Set(column, Variant(v)); }
    void Blob(size_t, const void*, size_t) override {}
    void EndRow() override { done = true; }

   private:
    void Set(size_t column, Variant v) {
      if (column == 0 && !done) value = std::move(v);
    }
    bool done = false;
  } first;
  Query(query, first);
  return first.value;
}

}  // namespace sqldb::drivers::odbc
