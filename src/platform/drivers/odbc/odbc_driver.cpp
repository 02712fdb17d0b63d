#include "platform/drivers/odbc/odbc_driver.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/drivers/dialect.h"
#include "platform/drivers/odbc/odbc_dialect.h"
#include "platform/drivers/odbc/shape_memo.h"

namespace sqldb::drivers::odbc {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use UTF-16 SQLWCHAR");

constexpr std::u16string_view kSource = u"sqldb.ODBC";
constexpr int32_t kProviderNotFound = 3706;  // "Provider cannot be found"

SQLWCHAR* W(char16_t* text) { return reinterpret_cast<SQLWCHAR*>(text); }

std::u16string Number(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// One ODBC handle, freed on destruction.
class Handle {
 public:
  Handle() = default;
  Handle(SQLSMALLINT type, SQLHANDLE h) : type_(type), h_(h) {}
  Handle(Handle&& other) noexcept : type_(other.type_), h_(std::exchange(other.h_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      type_ = other.type_;
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  ~Handle() { Reset(); }
  SQLHANDLE get() const { return h_; }
  SQLSMALLINT type() const { return type_; }
  void Reset() {
    if (h_) SQLFreeHandle(type_, h_);
    h_ = nullptr;
  }

 private:
  SQLSMALLINT type_ = 0;
  SQLHANDLE h_ = nullptr;
};

// The diagnostic records of a handle, passwords blanked.
std::vector<ProviderError> Diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::u16string_view secret) {
  std::vector<ProviderError> records;
  if (!handle) return records;
  for (SQLSMALLINT i = 1; i <= 50; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::u16string message(512, u'\0');
    SQLRETURN r = SQLGetDiagRecW(type, handle, i, state, &native, W(message.data()),
                                 static_cast<SQLSMALLINT>(message.size()), &length);
    if (r == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
      message.assign(static_cast<size_t>(length) + 1, u'\0');
      r = SQLGetDiagRecW(type, handle, i, state, &native, W(message.data()),
                         static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(r)) break;
    message.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), message.size()));
    ProviderError e;
    e.description = BlankSecret(std::move(message), secret);
    e.nativeError = native;
    e.sqlState.assign(reinterpret_cast<const char16_t*>(state), 5);
    e.sqlState.resize(std::char_traits<char16_t>::length(e.sqlState.c_str()));
    e.source = std::u16string(kSource);
    records.push_back(std::move(e));
  }
  return records;
}

// Text buffers: a column of n characters may need 2n UTF-16 units
// (characters beyond the Basic Multilingual Plane), plus the terminator.
constexpr int64_t kMaxBoundText = 4000;

enum class Binding { Text, Boolean, Integer, Real, Timestamp, Long, LongBinary };

struct BoundColumn {
  MappedType mapped;
  Binding binding = Binding::Text;
  SQLSMALLINT sqlType = 0;
  bool utf8 = false;               // read as the server's UTF-8 bytes (SQL_C_BINARY)
  SQLLEN elementBytes = 0;         // bytes per row in buffer
  std::vector<unsigned char> buffer;
  std::vector<SQLLEN> indicators;
};

// Emits a date and time as the text the record set reads dates from.
void EmitTimestamp(RowSink& sink, size_t column, const SQL_TIMESTAMP_STRUCT& ts, bool dateOnly) {
  TimestampParts parts;
  parts.year = ts.year;
  parts.month = ts.month;
  parts.day = ts.day;
  parts.hour = ts.hour;
  parts.minute = ts.minute;
  parts.second = ts.second;
  parts.fraction = ts.fraction;
  char16_t text[kTimestampTextMax];
  const size_t n = TimestampText(parts, dateOnly, text);
  // Digits and separators: ASCII, so the same text as UTF-8 (which the
  // record set keeps) is the units narrowed.
  char bytes[kTimestampTextMax];
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(text[i]);
  sink.Text(column, std::string_view(bytes, n));
}

SQL_TIMESTAMP_STRUCT TimestampFromSerial(double serial) {
  // Before 1899-12-30 the day counts down while the time of day counts up,
  // so the time is the fraction's magnitude on either side. Rounded to the
  // millisecond so that 23:59:59.9996 does not print as :60.
  double day = std::trunc(serial);
  int64_t rest = std::llround(std::fabs(serial - day) * 86400000.0);
  if (rest >= 86400000) {
    if (day >= 2958465.0) {
      rest = 86399999;  // the last moment of 9999-12-31
    } else {
      rest -= 86400000;
      day += 1;
    }
  }
  const DateParts parts = DatePartsFromSerial(day);  // failure 6 outside years 100 to 9999
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(parts.year);
  ts.month = static_cast<SQLUSMALLINT>(parts.month);
  ts.day = static_cast<SQLUSMALLINT>(parts.day);
  ts.hour = static_cast<SQLUSMALLINT>(rest / 3600000);
  rest %= 3600000;
  ts.minute = static_cast<SQLUSMALLINT>(rest / 60000);
  rest %= 60000;
  ts.second = static_cast<SQLUSMALLINT>(rest / 1000);
  ts.fraction = static_cast<SQLUINTEGER>((rest % 1000) * 1000000);
  return ts;
}

// Whether a statement holds "top" in any letter case: only then can it have
// a Top to rewrite.
bool MayHaveTop(std::u16string_view statement) {
  for (size_t i = 0; i + 2 < statement.size(); ++i)
    if ((statement[i] | 0x20) == u't' && (statement[i + 1] | 0x20) == u'o' && (statement[i + 2] | 0x20) == u'p')
      return true;
  return false;
}

bool IsPlainIdentifier(std::u16string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 0x7F;
    const bool digit = c >= u'0' && c <= u'9';
    if (!(letter || (digit && i > 0))) return false;
  }
  return true;
}

bool IsReservedWord(std::u16string_view name) {
  static constexpr std::u16string_view kWords[] = {
      u"select", u"from", u"where", u"order", u"group", u"by", u"table", u"user", u"key",
      u"index", u"desc", u"asc", u"insert", u"update", u"delete", u"values", u"into", u"and",
      u"or", u"not", u"null", u"primary", u"default", u"check", u"column", u"references",
      u"union", u"join", u"on", u"as", u"case", u"when", u"end", u"limit", u"top", u"all"};
  std::u16string lower(name);
  for (auto& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return std::find(std::begin(kWords), std::end(kWords), lower) != std::end(kWords);
}

class OdbcDriver final : public Driver {
 public:
  OdbcDriver(const OdbcTarget& target, const OdbcOptions& options) : options_(options), secret_(target.password) {
    SQLHANDLE env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
      throw ProviderFailure(err::ProviderFailed, std::u16string(kSource),
                            u"The ODBC driver manager could not be started.", {});
    env_ = Handle(SQL_HANDLE_ENV, env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHANDLE dbc = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) FailOn(env_, u"allocate a connection");
    dbc_ = Handle(SQL_HANDLE_DBC, dbc);
    if (options_.loginTimeoutSeconds > 0)
      SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options_.loginTimeoutSeconds)), 0);
    std::u16string in = target.connectionString;
    std::u16string out(1024, u'\0');
    SQLSMALLINT outLength = 0;
    const SQLRETURN r = SQLDriverConnectW(dbc, nullptr, W(in.data()), static_cast<SQLSMALLINT>(in.size()),
                                          W(out.data()), static_cast<SQLSMALLINT>(out.size()), &outLength,
                                          SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
      auto records = Diagnostics(SQL_HANDLE_DBC, dbc, secret_);
      // A driver that unixODBC cannot find or load is a missing provider.
      int32_t number = err::ProviderFailed;
      for (const auto& record : records)
        if (record.sqlState == u"IM003" ||
            record.description.find(u"Can't open lib") != std::u16string::npos)
          number = kProviderNotFound;
      std::u16string text = number == kProviderNotFound ? u"Provider cannot be found: the ODBC driver could not be loaded"
                                                        : u"Could not connect through ODBC";
      if (!records.empty()) text += u": " + records.front().description;
      for (auto& record : records) record.number = number;
      throw ProviderFailure(number, std::u16string(kSource), std::move(text), std::move(records));
    }
    connected_ = true;
    if (options_.connectionTimeoutSeconds > 0)  // not every driver has it; ignored then
      SQLSetConnectAttrW(dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options_.connectionTimeoutSeconds)), 0);
    dbmsName_ = InfoText(SQL_DBMS_NAME);
    dialect_ = DialectFromDbmsName(dbmsName_);
    SQLUSMALLINT identifierCase = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_IDENTIFIER_CASE, &identifierCase, sizeof identifierCase, nullptr)))
      identifierCase_ = identifierCase;
    SQLUINTEGER getData = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr)))
      getDataExtensions_ = getData;
    if (dialect_ == Dialect::PostgreSQL && (options_.shapeCache || options_.rawUtf8Texts)) ProbePostgres();
  }

  ~OdbcDriver() override { Disconnect(); }

  std::u16string DbmsName() const override { return dbmsName_; }
  LikeCase TextLikeCase() const override {
    if (dialect_ == Dialect::PostgreSQL) return LikeCase::Exact;
    if (dbmsName_ == u"SQLite") return LikeCase::Ascii;
    return LikeCase::Broad;  // SQL Server's usual collations ignore case
  }

  bool Query(std::u16string_view statement, RowSink& sink) override {
    // Only a statement with "top" somewhere can have its Top rewritten.
    std::u16string rewritten;
    std::u16string_view text = statement;
    if (RewritesTop(dialect_) && MayHaveTop(statement)) {
      rewritten = RewriteTopToLimit(statement);
      text = rewritten;
    }
    if (shapeTexts_) {
      if (const std::optional<bool> shaped = QueryShaped(text, sink)) return *shaped;
    }
    Handle stmt = NewStatement();
    // SQLExecDirectW only reads the text.
    SQLRETURN r = SQLExecDirectW(stmt.get(), const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(text.data())),
                                 static_cast<SQLINTEGER>(text.size()));
    if (r != SQL_NO_DATA) Check(r, stmt, u"run the query");
    SQLSMALLINT count = 0;
    Check(SQLNumResultCols(stmt.get(), &count), stmt, u"read the result columns");
    // A statement without rows may have altered a table that a kept
    // statement reads: they are prepared again when next used.
    if (count <= 0) DropPrepared();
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

  int64_t Execute(std::u16string_view statement, const std::vector<Variant>& params) override {
    Handle stmt = NewStatement();
    std::u16string text(statement);
    Check(SQLPrepareW(stmt.get(), W(text.data()), static_cast<SQLINTEGER>(text.size())), stmt,
          u"prepare the statement");
    ParameterBuffers buffers;
    for (size_t i = 0; i < params.size(); ++i) BindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), params[i], buffers);
    SQLRETURN r = SQLExecute(stmt.get());
    if (r == SQL_NO_DATA) return 0;
    Check(r, stmt, u"run the statement");
    SQLLEN rows = 0;
    if (!SQL_SUCCEEDED(SQLRowCount(stmt.get(), &rows)) || rows < 0) rows = 0;
    return rows;
  }

  Variant LastIdentity(std::u16string_view table, std::u16string_view column) override {
    std::u16string query;
    if (dialect_ == Dialect::SqlServer) {
      query = u"SELECT SCOPE_IDENTITY()";
    } else if (dialect_ == Dialect::PostgreSQL) {
      // The serial's own sequence when there is one, else the session's last.
      // pg_get_serial_sequence folds the table name but takes the column
      // as written, so a plain column name is folded here.
      std::u16string name(column);
      if (IsPlainIdentifier(name))
        for (auto& c : name)
          if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      // Literals read alike whatever standard_conforming_strings says.
      query = u"SELECT COALESCE(currval(pg_get_serial_sequence(" +
              SqlLiteral(Variant(table), LiteralDialect::PostgreSQL) + u", " +
              SqlLiteral(Variant(name), LiteralDialect::PostgreSQL) + u")), lastval())";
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

  void BeginTransaction() override {
    EnsureUsable();
    DropPrepared();  // kept statements do not outlive a transaction's end
    if (inTransaction_)
      throw ProviderFailure(err::IllegalOperation, std::u16string(kSource),
                            u"A transaction is already open on this connection.", {});
    CheckDbc(SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
             u"begin a transaction");
    inTransaction_ = true;
  }
  void Commit() override { EndTransaction(SQL_COMMIT, u"commit the transaction"); }
  void Rollback() override { EndTransaction(SQL_ROLLBACK, u"roll back the transaction"); }

  TableSchema DescribeTable(std::u16string_view table) override {
    auto [schema, name] = CatalogName(table);
    TableSchema result;
    result.name = std::u16string(table);
    {
      Handle stmt = NewStatement();
      Check(SQLColumnsW(stmt.get(), nullptr, 0, schema.empty() ? nullptr : W(schema.data()),
                        static_cast<SQLSMALLINT>(schema.size()), W(name.data()),
                        static_cast<SQLSMALLINT>(name.size()), nullptr, 0),
            stmt, u"read the table's columns");
      while (Fetch(stmt)) {
        // The name is a search pattern, where '_' matches any character.
        if (!SameName(StringData(stmt, 3).value_or(u""), name)) continue;
        TableColumn column;
        column.name = StringData(stmt, 4).value_or(u"");
        const auto dataType = IntegerData(stmt, 5).value_or(SQL_WVARCHAR);
        const std::u16string typeName = StringData(stmt, 6).value_or(u"");
        const auto size = IntegerData(stmt, 7).value_or(0);
        const auto digits = IntegerData(stmt, 9).value_or(0);
        column.nullable = IntegerData(stmt, 11).value_or(SQL_NULLABLE) != SQL_NO_NULLS;
        const auto def = StringData(stmt, 13);
        const MappedType mapped = MapSqlType(static_cast<int>(dataType), size, static_cast<int>(digits), typeName);
        column.type = mapped.type;
        column.definedSize = mapped.definedSize;
        ParsedDefault parsed = ParseColumnDefault(dialect_, def ? std::optional<std::u16string_view>(*def) : std::nullopt);
        column.defaultValue = std::move(parsed.value);
        column.defaultExpression = std::move(parsed.expression);
        column.autoIncrement = parsed.autoIncrement || typeName.find(u"identity") != std::u16string::npos;
        result.columns.push_back(std::move(column));
      }
    }
    if (result.columns.empty())
      throw ProviderFailure(err::ItemNotFound, std::u16string(kSource),
                            u"The table '" + std::u16string(table) + u"' does not exist.", {});
    Handle stmt = NewStatement();
    Check(SQLPrimaryKeysW(stmt.get(), nullptr, 0, schema.empty() ? nullptr : W(schema.data()),
                          static_cast<SQLSMALLINT>(schema.size()), W(name.data()),
                          static_cast<SQLSMALLINT>(name.size())),
          stmt, u"read the table's primary key");
    while (Fetch(stmt)) {
      const std::u16string key = StringData(stmt, 4).value_or(u"");
      for (auto& column : result.columns)
        if (column.name == key) column.primaryKey = true;
    }
    return result;
  }

  std::u16string QuoteIdentifier(std::u16string_view name) const override {
    if (IsPlainIdentifier(name) && !IsReservedWord(name)) return std::u16string(name);
    const char16_t open = dialect_ == Dialect::SqlServer ? u'[' : u'"';
    const char16_t close = dialect_ == Dialect::SqlServer ? u']' : u'"';
    std::u16string out(1, open);
    for (char16_t c : name) {
      out += c;
      if (c == close) out += close;
    }
    return out + close;
  }

  LiteralDialect Literals() const override { return LiteralDialectOf(dialect_, dbmsName_); }

  void Close() override { Disconnect(); }

 private:
  struct ParameterBuffers {
    std::deque<std::u16string> texts;
    std::deque<int64_t> integers;
    std::deque<double> reals;
    std::deque<SQL_TIMESTAMP_STRUCT> timestamps;
    std::deque<SQLLEN> indicators;
  };

  // What the session and psqlODBC do with texts, in one query of ASCII
  // alone (so that it runs whatever the server's encoding):
  // - texts become parameters only where the server reads a quoted text as
  //   the tokenizer does: with standard_conforming_strings on (a backslash is
  //   an ordinary character), PostgreSQL's default;
  // - varchar and text columns are read as bytes only where those are the
  //   session's UTF-8 (the client encoding psqlODBC's Unicode driver sets)
  //   and the driver hands them over unchanged (it writes line ends as CR LF
  //   when LFConversion is on).
  // A failure leaves both off: texts run as written and are read as UTF-16.
  void ProbePostgres() {
    try {
      Handle stmt = NewStatement();
      std::u16string probe =
          u"SELECT current_setting('standard_conforming_strings'), current_setting('client_encoding'), "
          u"(chr(10) || 'x')::varchar, (chr(10) || 'x')::text";
      if (!SQL_SUCCEEDED(SQLExecDirectW(stmt.get(), W(probe.data()), static_cast<SQLINTEGER>(probe.size()))) ||
          !SQL_SUCCEEDED(SQLFetch(stmt.get())))
        return;
      const auto setting = [&](SQLUSMALLINT column) {
        char16_t text[16] = {};
        SQLLEN length = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt.get(), column, SQL_C_WCHAR, text, sizeof text, &length)) || length < 0)
          return std::u16string();
        return std::u16string(text, std::min<size_t>(static_cast<size_t>(length) / sizeof(char16_t), 15));
      };
      shapeTexts_ = options_.shapeCache && setting(1) == u"on";
      bool raw = options_.rawUtf8Texts && setting(2) == u"UTF8";
      for (SQLUSMALLINT column = 3; raw && column <= 4; ++column) {
        const auto bytes = Utf8Data(stmt, column);
        raw = bytes && *bytes == "\nx";
      }
      rawUtf8Texts_ = raw;
    } catch (const Failure&) {
    }
  }

  void Disconnect() {
    DropPrepared();  // statement handles go before their connection
    if (connected_) {
      if (inTransaction_ && !broken_) SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), SQL_ROLLBACK);
      SQLDisconnect(dbc_.get());
      connected_ = false;
    }
    closed_ = true;
    dbc_.Reset();
    env_.Reset();
  }

  void EnsureUsable() const {
    if (closed_)
      throw ProviderFailure(err::ObjectClosed, std::u16string(kSource), u"The ODBC connection is closed.", {});
    if (broken_) {
      ProviderError record;
      record.description = u"The connection to the database server was lost; open a new connection.";
      record.sqlState = u"08003";
      record.source = std::u16string(kSource);
      record.number = err::ConnectionLost;
      throw ProviderFailure(err::ConnectionLost, std::u16string(kSource), record.description, {record});
    }
  }

  Handle NewStatement() {
    EnsureUsable();
    SQLHANDLE stmt = nullptr;
    CheckDbc(SQLAllocHandle(SQL_HANDLE_STMT, dbc_.get(), &stmt), u"allocate a statement");
    Handle handle(SQL_HANDLE_STMT, stmt);
    if (options_.queryTimeoutSeconds > 0)
      SQLSetStmtAttrW(stmt, SQL_ATTR_QUERY_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options_.queryTimeoutSeconds)), 0);
    return handle;
  }

  // Throws the handle's diagnostics as a ProviderFailure, classified.
  [[noreturn]] void FailOn(const Handle& handle, std::u16string_view what) {
    auto records = Diagnostics(handle.type(), handle.get(), secret_);
    if (handle.type() == SQL_HANDLE_STMT && records.empty())
      records = Diagnostics(SQL_HANDLE_DBC, dbc_.get(), secret_);
    ThrowRecords(std::move(records), what);
  }

  // Throws diagnostic records as a ProviderFailure, classified.
  [[noreturn]] void ThrowRecords(std::vector<ProviderError> records, std::u16string_view what) {
    int32_t number = err::ProviderFailed;
    for (const auto& record : records) {
      const DiagKind kind = ClassifyDiagnostic(record.sqlState, record.nativeError, record.description);
      if (kind == DiagKind::DuplicateKey && number == err::ProviderFailed) number = err::DuplicateKey;
      if (kind == DiagKind::Locked && number == err::ProviderFailed) number = err::DatabaseLocked;
      if (kind == DiagKind::ConnectionLost) number = err::ConnectionLost;
    }
    if (number == err::ConnectionLost) broken_ = true;
    std::u16string text;
    if (records.empty()) {
      text = u"The database failed to " + std::u16string(what) + u".";
    } else {
      text = records.front().description;
    }
    if (number == err::DuplicateKey && !records.empty()) {
      // The record-set service reads the duplicate from the first record;
      // the driver's own code stays in the text.
      records.front().description += u" (SQL state " + records.front().sqlState + u", native " +
                                     Number(records.front().nativeError) + u")";
      records.front().nativeError = err::DuplicateKey;
    }
    for (auto& record : records) record.number = number;
    throw ProviderFailure(number, std::u16string(kSource), std::move(text), std::move(records));
  }

  void Check(SQLRETURN r, const Handle& handle, std::u16string_view what) {
    if (!SQL_SUCCEEDED(r)) FailOn(handle, what);
  }
  void CheckDbc(SQLRETURN r, std::u16string_view what) {
    if (!SQL_SUCCEEDED(r)) FailOn(dbc_, what);
  }

  void EndTransaction(SQLSMALLINT completion, std::u16string_view what) {
    EnsureUsable();
    if (!inTransaction_)
      throw ProviderFailure(err::IllegalOperation, std::u16string(kSource),
                            u"No transaction is open on this connection.", {});
    DropPrepared();
    const SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), completion);
    inTransaction_ = false;
    if (!SQL_SUCCEEDED(r) && completion == SQL_COMMIT) {
      // The records go with the next call on the connection: read them first.
      auto records = Diagnostics(SQL_HANDLE_DBC, dbc_.get(), secret_);
      if (LinkLost(records)) CommitOutcomeUnknown(std::move(records));
      SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
      ThrowRecords(std::move(records), what);
    }
    SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    CheckDbc(r, what);
  }

  // Whether a failed call lost the link: a record says so, or the driver
  // reports the connection dead.
  bool LinkLost(const std::vector<ProviderError>& records) {
    for (const auto& record : records)
      if (ClassifyDiagnostic(record.sqlState, record.nativeError, record.description) == DiagKind::ConnectionLost)
        return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttrW(dbc_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
  }

  // COMMIT was sent and the link broke before its reply came: the server may
  // have stored the transaction or not. Reported as the lost connection with
  // SQL state 08007 (connection failure during transaction), never as a
  // plain refusal, so that the caller reads the data again before retrying.
  [[noreturn]] void CommitOutcomeUnknown(std::vector<ProviderError> records) {
    broken_ = true;
    ProviderError first;
    first.description =
        u"The connection to the database server was lost after the commit was sent: whether the "
        u"changes were stored is unknown. Read the data again before retrying.";
    first.sqlState = u"08007";
    first.source = std::u16string(kSource);
    first.nativeError = err::ConnectionLost;
    records.insert(records.begin(), std::move(first));
    for (auto& record : records) record.number = err::ConnectionLost;
    const std::u16string text = records.front().description;
    throw ProviderFailure(err::ConnectionLost, std::u16string(kSource), text, std::move(records));
  }

  std::u16string InfoText(SQLUSMALLINT info) {
    char16_t buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_.get(), info, buffer, sizeof buffer - sizeof(char16_t), &length)))
      return {};
    return std::u16string(buffer, std::min<size_t>(static_cast<size_t>(length) / sizeof(char16_t), 255));
  }

  // "schema.table" (quotes, brackets removed) and the table as the catalog
  // stores it: PostgreSQL folds unquoted names to lower case.
  std::pair<std::u16string, std::u16string> CatalogName(std::u16string_view table) {
    std::vector<std::u16string> parts(1);
    std::vector<bool> quoted(1, false);
    char16_t quote = 0;
    for (char16_t c : table) {
      if (quote) {
        if (c == quote) quote = 0; else parts.back() += c;
      } else if (c == u'"' || c == u'[') {
        quote = c == u'[' ? u']' : u'"';
        quoted.back() = true;
      } else if (c == u'.') {
        parts.emplace_back();
        quoted.push_back(false);
      } else {
        parts.back() += c;
      }
    }
    for (size_t i = 0; i < parts.size(); ++i) {
      if (quoted[i]) continue;
      for (auto& c : parts[i]) {
        if (identifierCase_ == SQL_IC_LOWER && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (identifierCase_ == SQL_IC_UPPER && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      }
    }
    std::u16string name = parts.back();
    std::u16string schema = parts.size() >= 2 ? parts[parts.size() - 2] : u"";
    if (schema.empty() && dialect_ == Dialect::PostgreSQL) {
      // The schema the search path finds the table in, so that tables of the
      // same name in other schemas do not mix in.
      const Variant found = ScalarQuery(u"SELECT n.nspname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                                        u"ON n.oid = c.relnamespace WHERE c.oid = to_regclass(" +
                                        SqlLiteral(Variant(PostgresQuoted(name)), LiteralDialect::PostgreSQL) + u")");
      if (found.IsText()) schema = found.Text();
    }
    return {schema, name};
  }

  static bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char16_t x = a[i], y = b[i];
      if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
      if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
      if (x != y) return false;
    }
    return true;
  }

  // A name as PostgreSQL must see it to keep its letter case.
  static std::u16string PostgresQuoted(std::u16string_view name) {
    std::u16string out = u"\"";
    for (char16_t c : name) {
      out += c;
      if (c == u'"') out += u'"';
    }
    return out + u"\"";
  }

  // The first column of the first row of a query, Null when none.
  Variant ScalarQuery(const std::u16string& query) {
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

  bool Fetch(const Handle& stmt) {
    const SQLRETURN r = SQLFetch(stmt.get());
    if (r == SQL_NO_DATA) return false;
    Check(r, stmt, u"fetch a row");
    return true;
  }

  // A column read whole as wide text; nullopt for Null. A value longer
  // than the first piece whose length the driver tells is read in one more
  // piece straight into the result; otherwise piece after piece.
  std::optional<std::u16string> StringData(const Handle& stmt, SQLUSMALLINT column) {
    std::u16string value;
    char16_t chunk[2048];
    const size_t capacity = sizeof chunk / sizeof(char16_t) - 1;
    for (;;) {
      SQLLEN indicator = 0;
      const SQLRETURN r = SQLGetData(stmt.get(), column, SQL_C_WCHAR, chunk, sizeof chunk, &indicator);
      if (r == SQL_NO_DATA) break;
      Check(r, stmt, u"read a value");
      if (indicator == SQL_NULL_DATA) return std::nullopt;
      const size_t got = indicator == SQL_NO_TOTAL || indicator / static_cast<SQLLEN>(sizeof(char16_t)) >
                                                           static_cast<SQLLEN>(capacity)
                             ? capacity
                             : static_cast<size_t>(indicator) / sizeof(char16_t);
      const size_t total = indicator == SQL_NO_TOTAL ? 0 : static_cast<size_t>(indicator) / sizeof(char16_t);
      value.append(chunk, got);
      if (r == SQL_SUCCESS) break;
      if (total > got) {
        // The rest, with room for its terminator.
        const size_t at = value.size();
        value.resize(at + (total - got) + 1);
        SQLLEN rest = 0;
        const SQLRETURN more = SQLGetData(stmt.get(), column, SQL_C_WCHAR, value.data() + at,
                                          static_cast<SQLLEN>((value.size() - at) * sizeof(char16_t)), &rest);
        if (more == SQL_NO_DATA) {
          value.resize(at);
          break;
        }
        Check(more, stmt, u"read a value");
        const size_t room = value.size() - at - 1;
        const size_t read = rest == SQL_NO_TOTAL || rest < 0 ? room
                                                             : std::min(room, static_cast<size_t>(rest) / sizeof(char16_t));
        value.resize(at + read);
        if (more == SQL_SUCCESS) break;
      }
    }
    return value;
  }

  std::optional<int64_t> IntegerData(const Handle& stmt, SQLUSMALLINT column) {
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    Check(SQLGetData(stmt.get(), column, SQL_C_SBIGINT, &value, sizeof value, &indicator), stmt, u"read a value");
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    return value;
  }

  std::optional<std::vector<unsigned char>> BinaryData(const Handle& stmt, SQLUSMALLINT column) {
    std::vector<unsigned char> value;
    unsigned char chunk[8192];
    for (;;) {
      SQLLEN indicator = 0;
      const SQLRETURN r = SQLGetData(stmt.get(), column, SQL_C_BINARY, chunk, sizeof chunk, &indicator);
      if (r == SQL_NO_DATA) break;
      Check(r, stmt, u"read a value");
      if (indicator == SQL_NULL_DATA) return std::nullopt;
      const size_t got = indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof chunk)
                             ? sizeof chunk
                             : static_cast<size_t>(indicator);
      value.insert(value.end(), chunk, chunk + got);
      if (r == SQL_SUCCESS) break;
    }
    return value;
  }

  std::u16string ColumnAttributeText(const Handle& stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
    // Not cleared: this runs for every column of every result, and the
    // driver writes what the length says (at most 510 units and a terminator).
    char16_t buffer[512];
    buffer[0] = u'\0';
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(stmt.get(), column, field, buffer, sizeof buffer - sizeof(char16_t),
                                        &length, nullptr)))
      return {};
    return std::u16string(buffer, std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)) / 2, 510));
  }

  // How the columns of a result are read: their description and bindings.
  struct ResultPlan {
    std::shared_ptr<const std::vector<ColumnInfo>> infos;
    std::vector<BoundColumn> columns;
    size_t firstLong = 0;  // columns from here on are read with SQLGetData
    SQLULEN rows = 0;      // rows per block fetch; 0 until bound
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status;
  };

  ResultPlan Describe(const Handle& stmt, size_t count) {
    ResultPlan plan;
    auto infos = std::make_shared<std::vector<ColumnInfo>>(count);
    plan.columns.resize(count);
    plan.firstLong = count;
    for (size_t i = 0; i < count; ++i) {
      const auto n = static_cast<SQLUSMALLINT>(i + 1);
      char16_t name[512];  // not cleared, as in ColumnAttributeText
      name[0] = u'\0';
      SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
      SQLULEN size = 0;
      Check(SQLDescribeColW(stmt.get(), n, W(name), 511, &nameLength, &sqlType, &size, &digits, &nullable), stmt,
            u"describe a result column");
      ColumnInfo& info = (*infos)[i];
      info.name.assign(name, std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(nameLength, 0)), 510));
      info.declaredType = ColumnAttributeText(stmt, n, SQL_DESC_TYPE_NAME);
      info.baseTable = ColumnAttributeText(stmt, n, SQL_DESC_BASE_TABLE_NAME);
      info.baseColumn = ColumnAttributeText(stmt, n, SQL_DESC_BASE_COLUMN_NAME);
      if (info.baseTable.empty()) info.baseColumn.clear();
      const MappedType mapped = MapSqlType(sqlType, static_cast<int64_t>(std::min<SQLULEN>(size, kUnboundedSize)),
                                           digits, info.declaredType);
      info.type = mapped.type;
      info.definedSize = mapped.definedSize;
      info.precision = mapped.precision;
      info.scale = mapped.scale;
      info.nullable = nullable != SQL_NO_NULLS;
      BoundColumn& column = plan.columns[i];
      column.mapped = mapped;
      column.sqlType = sqlType;
      switch (mapped.type) {
        case adBoolean:
          column.binding = sqlType == SQL_BIT ? Binding::Integer : Binding::Boolean;
          break;
        case adInteger: case adSmallInt: case adUnsignedTinyInt: case adTinyInt: case adBigInt:
          column.binding = Binding::Integer;
          break;
        case adSingle: case adDouble:
          column.binding = Binding::Real;
          break;
        case adDate:
          column.binding = Binding::Timestamp;
          break;
        case adBinary: case adVarBinary: case adLongVarBinary:
          column.binding = Binding::LongBinary;
          break;
        default:
          column.binding = mapped.longData ? Binding::Long : Binding::Text;
          break;
      }
      // psqlODBC hands the bytes of these two over unchanged (other types
      // as bytes are refused or given in binary form, as a uuid is). Read
      // in pieces, such a text would lose its last byte: it is bound like a
      // short one, and a longer value is read again whole (EmitBound).
      column.utf8 = rawUtf8Texts_ && (column.binding == Binding::Text || column.binding == Binding::Long) &&
                    (sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR || sqlType == SQL_WVARCHAR ||
                     sqlType == SQL_WLONGVARCHAR) &&
                    (info.declaredType == u"varchar" || info.declaredType == u"text");
      if (column.utf8) column.binding = Binding::Text;
      if ((column.binding == Binding::Long || column.binding == Binding::LongBinary) && plan.firstLong == count)
        plan.firstLong = i;
    }
    plan.infos = std::move(infos);
    return plan;
  }

  // Binds the plan's columns to stmt for block fetches of the size the
  // result asks for.
  void BindPlan(const Handle& stmt, ResultPlan& plan) {
    // Block fetches need every column bound; with long columns, rows come one
    // at a time and the columns from the first long one on are read in pieces.
    SQLULEN rows = 1;
    if (plan.firstLong == plan.columns.size()) {
      SQLLEN rowBytes = 0;
      for (auto& column : plan.columns) rowBytes += ElementBytes(column) + static_cast<SQLLEN>(sizeof(SQLLEN));
      rows = static_cast<SQLULEN>(std::clamp<SQLLEN>((1 << 20) / std::max<SQLLEN>(rowBytes, 1), 1,
                                                     std::max(options_.maxRowsPerFetch, 1)));
      // A driver that already holds the whole result (psqlODBC) says how many
      // rows it has: a block no larger spares allocating and clearing buffers
      // for hundreds of rows when a statement returns one. A count that is
      // short only means more fetches. Where a short block ends the result
      // (PartialBlockEnds), one row more lets the first fetch tell it.
      SQLLEN known = 0;
      if (SQL_SUCCEEDED(SQLRowCount(stmt.get(), &known)) && known > 0)
        rows = std::min(rows, static_cast<SQLULEN>(known) + (PartialBlockEnds() ? 1 : 0));
      if (!SQL_SUCCEEDED(SQLSetStmtAttrW(stmt.get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0)))
        rows = 1;
      SQLULEN actual = rows;
      if (SQL_SUCCEEDED(SQLGetStmtAttrW(stmt.get(), SQL_ATTR_ROW_ARRAY_SIZE, &actual, 0, nullptr)) && actual >= 1)
        rows = actual;
    }
    plan.rows = rows;
    plan.status.assign(rows, SQL_ROW_SUCCESS);
    SQLSetStmtAttrW(stmt.get(), SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttrW(stmt.get(), SQL_ATTR_ROWS_FETCHED_PTR, &plan.fetched, 0);
    SQLSetStmtAttrW(stmt.get(), SQL_ATTR_ROW_STATUS_PTR, plan.status.data(), 0);
    for (size_t i = 0; i < plan.firstLong; ++i) {
      BoundColumn& column = plan.columns[i];
      column.elementBytes = ElementBytes(column);
      column.buffer.assign(static_cast<size_t>(column.elementBytes) * rows, 0);
      column.indicators.assign(rows, 0);
      Check(SQLBindCol(stmt.get(), static_cast<SQLUSMALLINT>(i + 1), CType(column), column.buffer.data(),
                       column.elementBytes, column.indicators.data()),
            stmt, u"bind a result column");
    }
  }

  // A query prepared once and run again with other texts (QueryShaped).
  struct Prepared {
    Handle stmt;
    ResultPlan plan;  // described at the first run
    std::vector<std::u16string> params;
    std::vector<SQLLEN> lengths;
    // Where and how each parameter was last bound: a text that still fits
    // its buffer is only copied in, not bound again.
    std::vector<const char16_t*> boundAt;
    std::vector<SQLULEN> boundSize;
    uint64_t lastUse = 0;
  };

  // Forgets every kept statement (and the memo that points into them).
  void DropPrepared() {
    memo_.Forget();
    memoEntry_ = nullptr;
    prepared_.clear();
  }
  void ErasePrepared(Prepared* entry) {
    memo_.Forget();
    memoEntry_ = nullptr;
    for (auto i = prepared_.begin(); i != prepared_.end(); ++i)
      if (i->second.get() == entry) {
        prepared_.erase(i);
        return;
      }
  }

  // The kept statement for text's shape, with its texts in literals_;
  // nullptr when text has no such shape or it cannot be prepared.
  Prepared* PreparedFor(std::u16string_view text) {
    // The current row of the next key: the last statement with other texts.
    if (memoEntry_ && memo_.Match(text, literals_)) return memoEntry_;
    const std::string utf8 = ToUtf8(text);
    if (!dialect::ShapeQuery(utf8, shaped_, /*textOnly=*/true)) return nullptr;
    std::u16string key = FromUtf8(shaped_.text);
    auto it = prepared_.find(key);
    if (it == prepared_.end()) {
      // A shape is prepared the second time it comes: a statement whose
      // other literals change with each key (integer keys stay in the text)
      // runs as written every time rather than being prepared once per key.
      if (seen_.insert(key).second) {
        if (seen_.size() > 64) seen_ = {key};
        return nullptr;
      }
      seen_.erase(key);
      auto entry = std::make_unique<Prepared>();
      entry->stmt = NewStatement();
      if (!SQL_SUCCEEDED(SQLPrepareW(entry->stmt.get(), W(key.data()), static_cast<SQLINTEGER>(key.size()))))
        return nullptr;
      if (prepared_.size() >= static_cast<size_t>(std::max(options_.preparedStatements, 1))) {
        auto oldest = prepared_.begin();
        for (auto i = prepared_.begin(); i != prepared_.end(); ++i)
          if (i->second->lastUse < oldest->second->lastUse) oldest = i;
        ErasePrepared(oldest->second.get());
      }
      it = prepared_.emplace(std::move(key), std::move(entry)).first;
    }
    literals_.resize(shaped_.literals.size());
    for (size_t i = 0; i < literals_.size(); ++i) literals_[i] = FromUtf8(shaped_.literals[i].text);
    memo_.Remember(utf8, shaped_);
    memoEntry_ = it->second.get();
    return memoEntry_;
  }

  // Runs a query whose Where texts can be parameters through the statement
  // kept for its shape. nullopt when it has no such shape or cannot be
  // prepared: the caller then runs it as written (so that an error names
  // the text as the host wrote it).
  std::optional<bool> QueryShaped(std::u16string_view text, RowSink& sink) {
    EnsureUsable();
    Prepared* entry = PreparedFor(text);
    if (!entry) return std::nullopt;
    Prepared& p = *entry;
    p.lastUse = ++clock_;
    const size_t n = literals_.size();
    p.params.resize(n);
    p.lengths.resize(n);
    p.boundAt.resize(n, nullptr);
    p.boundSize.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
      std::u16string& value = p.params[i];
      if (value.capacity() < 64) value.reserve(64);
      value.assign(literals_[i]);
      p.lengths[i] = static_cast<SQLLEN>(value.size() * sizeof(char16_t));
      // Bound for the room of its buffer: a later text that fits needs no
      // new binding, only its length.
      const SQLULEN room = value.size() > kMaxBoundText ? value.capacity() : std::min<SQLULEN>(value.capacity(), kMaxBoundText);
      if (p.boundAt[i] == value.data() && p.boundSize[i] == room) continue;
      p.boundAt[i] = nullptr;
      if (!SQL_SUCCEEDED(SQLBindParameter(p.stmt.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                          room > kMaxBoundText ? SQL_WLONGVARCHAR : SQL_WVARCHAR, room, 0,
                                          value.data(), static_cast<SQLLEN>(value.capacity() * sizeof(char16_t)),
                                          &p.lengths[i]))) {
        ErasePrepared(entry);
        return std::nullopt;
      }
      p.boundAt[i] = value.data();
      p.boundSize[i] = room;
    }
    const SQLRETURN r = SQLExecute(p.stmt.get());
    if (!SQL_SUCCEEDED(r)) {
      // The statement is prepared afresh next time, in case it no longer
      // fits the table. A table that another session changed under the kept
      // statement (0A000, "cached plan must not change result type") is no
      // refusal of these values: the query runs as written. Any other
      // failure is the database's own refusal.
      Handle failed = std::move(p.stmt);
      ErasePrepared(entry);
      const auto records = Diagnostics(SQL_HANDLE_STMT, failed.get(), secret_);
      if (!records.empty() && records.front().sqlState == u"0A000" && !inTransaction_) return std::nullopt;
      FailOn(failed, u"run the query");
    }
    try {
      SQLSMALLINT count = 0;
      Check(SQLNumResultCols(p.stmt.get(), &count), p.stmt, u"read the result columns");
      if (count <= 0) {
        SQLFreeStmt(p.stmt.get(), SQL_CLOSE);
        return false;
      }
      if (!p.plan.infos || p.plan.columns.size() != static_cast<size_t>(count)) {
        p.plan = Describe(p.stmt, static_cast<size_t>(count));
        BindPlan(p.stmt, p.plan);
      }
      sink.SharedColumns(p.plan.infos);
      FetchRows(p.stmt, p.plan, sink);
    } catch (...) {
      ErasePrepared(entry);
      throw;
    }
    SQLFreeStmt(p.stmt.get(), SQL_CLOSE);
    return true;
  }

  // Fetches every row of stmt's result into sink through a bound plan.
  void FetchRows(const Handle& stmt, ResultPlan& plan, RowSink& sink) {
    const size_t count = plan.columns.size();
    for (;;) {
      plan.fetched = 0;
      const SQLRETURN r = SQLFetch(stmt.get());
      if (r == SQL_NO_DATA) break;
      Check(r, stmt, u"fetch rows");
      for (SQLULEN row = 0; row < plan.fetched; ++row) {
        if (plan.status[row] == SQL_ROW_NOROW || plan.status[row] == SQL_ROW_ERROR) continue;
        for (size_t i = 0; i < count; ++i) {
          if (i < plan.firstLong)
            EmitBound(stmt, plan.columns[i], i, row, plan.rows, sink);
          else
            EmitLong(stmt, plan.columns[i], i, sink);
        }
        sink.EndRow();
      }
      if (plan.fetched < plan.rows && PartialBlockEnds()) break;
    }
  }

  // Whether a block fetch that returns fewer rows than the block holds has
  // reached the end of the result, as ODBC says it has, so that no fetch
  // needs to come back empty to tell. Relied on for psqlODBC only, which
  // fills every block but the last also when it reads the result from a
  // cursor in parts (UseDeclareFetch).
  bool PartialBlockEnds() const { return dialect_ == Dialect::PostgreSQL; }

  void StreamRows(const Handle& stmt, size_t count, RowSink& sink) {
    ResultPlan plan = Describe(stmt, count);
    sink.Columns(*plan.infos);
    BindPlan(stmt, plan);
    FetchRows(stmt, plan, sink);
    SQLFreeStmt(stmt.get(), SQL_UNBIND);
  }

  static SQLLEN ElementBytes(const BoundColumn& column) {
    switch (column.binding) {
      case Binding::Integer: return sizeof(SQLBIGINT);
      case Binding::Real: return sizeof(double);
      case Binding::Timestamp: return sizeof(SQL_TIMESTAMP_STRUCT);
      case Binding::Boolean: return 16 * sizeof(char16_t);
      case Binding::Text: {
        int64_t chars = column.mapped.definedSize;
        if (column.mapped.type == adNumeric || column.mapped.type == adCurrency || column.mapped.type == adDecimal)
          chars = 48;
        else if (column.mapped.type == adGUID)
          chars = 40;
        else if (column.mapped.type == adDBTime)
          chars = 24;
        chars = std::clamp<int64_t>(chars, 1, kMaxBoundText);
        // A character takes at most four bytes of UTF-8, or two UTF-16 units.
        if (column.utf8) return static_cast<SQLLEN>(4 * chars);
        return static_cast<SQLLEN>((2 * chars + 1) * sizeof(char16_t));
      }
      default: return 0;
    }
  }

  static SQLSMALLINT CType(const BoundColumn& column) {
    switch (column.binding) {
      case Binding::Integer: return SQL_C_SBIGINT;
      case Binding::Real: return SQL_C_DOUBLE;
      case Binding::Timestamp: return SQL_C_TYPE_TIMESTAMP;
      default: return column.utf8 ? SQL_C_BINARY : SQL_C_WCHAR;
    }
  }

  void EmitBound(const Handle& stmt, BoundColumn& column, size_t i, SQLULEN row, SQLULEN rows, RowSink& sink) {
    const SQLLEN indicator = column.indicators[row];
    if (indicator == SQL_NULL_DATA) return sink.Null(i);
    const unsigned char* cell = column.buffer.data() + static_cast<size_t>(column.elementBytes) * row;
    switch (column.binding) {
      case Binding::Integer: {
        SQLBIGINT v;
        std::memcpy(&v, cell, sizeof v);
        return sink.Integer(i, v);
      }
      case Binding::Real: {
        double v;
        std::memcpy(&v, cell, sizeof v);
        return sink.Real(i, v);
      }
      case Binding::Timestamp: {
        SQL_TIMESTAMP_STRUCT ts;
        std::memcpy(&ts, cell, sizeof ts);
        return EmitTimestamp(sink, i, ts, column.sqlType == SQL_TYPE_DATE);
      }
      case Binding::Boolean: {
        const auto* text = reinterpret_cast<const char16_t*>(cell);
        const char16_t c = text[0];
        return sink.Integer(i, c == u'1' || c == u't' || c == u'T' || c == u'y' || c == u'Y' ? 1 : 0);
      }
      default: break;
    }
    const SQLLEN capacity = column.elementBytes - (column.utf8 ? 0 : static_cast<SQLLEN>(sizeof(char16_t)));
    if (indicator == SQL_NO_TOTAL || indicator > capacity) {
      // Longer than the driver said: position on the row and read it whole.
      const bool canReread = (getDataExtensions_ & SQL_GD_BOUND) &&
                             (rows == 1 || (getDataExtensions_ & SQL_GD_BLOCK));
      if (!canReread)
        throw ProviderFailure(err::ProviderFailed, std::u16string(kSource),
                              u"A value is longer than the database reported for its column.", {});
      if (rows > 1)
        Check(SQLSetPos(stmt.get(), static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE), stmt,
              u"position on a row");
      if (column.utf8) return EmitUtf8(stmt, i, sink);
      const auto value = StringData(stmt, static_cast<SQLUSMALLINT>(i + 1));
      if (!value) return sink.Null(i);
      return sink.Text16(i, *value);
    }
    if (column.utf8)
      return sink.Text(i, std::string_view(reinterpret_cast<const char*>(cell), static_cast<size_t>(indicator)));
    const auto* text = reinterpret_cast<const char16_t*>(cell);
    sink.Text16(i, std::u16string_view(text, static_cast<size_t>(indicator) / sizeof(char16_t)));
  }

  // Column i of the current row read whole as UTF-8 bytes and emitted.
  void EmitUtf8(const Handle& stmt, size_t i, RowSink& sink) {
    const auto value = Utf8Data(stmt, static_cast<SQLUSMALLINT>(i + 1));
    if (!value) return sink.Null(i);
    sink.Text(i, *value);
    if (bytes_.size() > (size_t{1} << 20)) std::string().swap(bytes_);  // a very long value is not kept
  }

  // A text column read whole as the bytes the driver holds (into bytes_),
  // nullopt for Null. In one piece: its length first, then all of it, as
  // psqlODBC loses the last byte of a text read as bytes in several pieces.
  std::optional<std::string_view> Utf8Data(const Handle& stmt, SQLUSMALLINT column) {
    char none = 0;
    SQLLEN length = 0;
    SQLRETURN r = SQLGetData(stmt.get(), column, SQL_C_BINARY, &none, 0, &length);
    if (r == SQL_NO_DATA) return std::string_view();
    Check(r, stmt, u"read a value");
    if (length == SQL_NULL_DATA) return std::nullopt;
    if (length == 0) return std::string_view();
    if (length < 0)
      throw ProviderFailure(err::ProviderFailed, std::u16string(kSource),
                            u"The database did not tell the length of a text value.", {});
    const auto size = static_cast<size_t>(length);
    if (bytes_.size() < size) bytes_.resize(size);
    SQLLEN got = 0;
    r = SQLGetData(stmt.get(), column, SQL_C_BINARY, bytes_.data(), length, &got);
    Check(r, stmt, u"read a value");
    if (r != SQL_SUCCESS || got != length)
      throw ProviderFailure(err::ProviderFailed, std::u16string(kSource),
                            u"A text value changed its length while it was read.", {});
    return std::string_view(bytes_.data(), size);
  }

  void EmitLong(const Handle& stmt, BoundColumn& column, size_t i, RowSink& sink) {
    const auto n = static_cast<SQLUSMALLINT>(i + 1);
    switch (column.binding) {
      case Binding::LongBinary: {
        const auto value = BinaryData(stmt, n);
        if (!value) return sink.Null(i);
        return sink.Blob(i, value->data(), value->size());
      }
      case Binding::Integer: {
        const auto value = IntegerData(stmt, n);
        return value ? sink.Integer(i, *value) : sink.Null(i);
      }
      case Binding::Real: {
        double value = 0;
        SQLLEN indicator = 0;
        Check(SQLGetData(stmt.get(), n, SQL_C_DOUBLE, &value, sizeof value, &indicator), stmt, u"read a value");
        return indicator == SQL_NULL_DATA ? sink.Null(i) : sink.Real(i, value);
      }
      case Binding::Timestamp: {
        SQL_TIMESTAMP_STRUCT ts{};
        SQLLEN indicator = 0;
        Check(SQLGetData(stmt.get(), n, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator), stmt, u"read a value");
        if (indicator == SQL_NULL_DATA) return sink.Null(i);
        return EmitTimestamp(sink, i, ts, column.sqlType == SQL_TYPE_DATE);
      }
      case Binding::Boolean: {
        const auto value = StringData(stmt, n);
        if (!value) return sink.Null(i);
        const char16_t c = value->empty() ? u'0' : (*value)[0];
        return sink.Integer(i, c == u'1' || c == u't' || c == u'T' || c == u'y' || c == u'Y' ? 1 : 0);
      }
      default: {
        if (column.utf8) return EmitUtf8(stmt, i, sink);
        const auto value = StringData(stmt, n);
        return value ? sink.Text16(i, *value) : sink.Null(i);
      }
    }
  }

  // The SQL type of parameter n as the driver describes it, or fallback.
  SQLSMALLINT DescribedType(const Handle& stmt, SQLUSMALLINT n, SQLSMALLINT fallback) {
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (SQL_SUCCEEDED(SQLDescribeParam(stmt.get(), n, &type, &size, &digits, &nullable)) && type != 0) return type;
    return fallback;
  }

  void BindParameter(const Handle& stmt, SQLUSMALLINT n, const Variant& value, ParameterBuffers& buffers) {
    SQLLEN& indicator = buffers.indicators.emplace_back(0);
    SQLRETURN r = SQL_SUCCESS;
    switch (value.Type()) {
      case VarType::Empty:
      case VarType::Null: {
        indicator = SQL_NULL_DATA;
        const SQLSMALLINT type = DescribedType(stmt, n, SQL_WVARCHAR);
        r = SQLBindParameter(stmt.get(), n, SQL_PARAM_INPUT, SQL_C_DEFAULT, type, 1, 0, nullptr, 0, &indicator);
        break;
      }
      case VarType::Boolean: {
        int64_t& v = buffers.integers.emplace_back(value.ToBoolean() ? 1 : 0);
        const SQLSMALLINT type = DescribedType(stmt, n, SQL_INTEGER);
        if (type == SQL_BIT || type == SQL_VARCHAR || type == SQL_WVARCHAR || type == SQL_CHAR) {
          // A Boolean column: the driver converts 1/0 for it.
          r = SQLBindParameter(stmt.get(), n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIT, 1, 0, &v, 0, &indicator);
        } else {
          r = SQLBindParameter(stmt.get(), n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_INTEGER, 10, 0, &v, 0, &indicator);
        }
        break;
      }
      case VarType::Integer:
      case VarType::Long:
      case VarType::LongLong:
      case VarType::Byte: {
        int64_t& v = buffers.integers.emplace_back(value.ToLongLong());
        const bool narrow = v >= INT32_MIN && v <= INT32_MAX;
        r = SQLBindParameter(stmt.get(), n, SQL_PARAM_INPUT, SQL_C_SBIGINT, narrow ? SQL_INTEGER : SQL_BIGINT,
                             narrow ? 10 : 19, 0, &v, 0, &indicator);
        break;
      }
      case VarType::Single:
      case VarType::Double: {
        double& v = buffers.reals.emplace_back(value.ToDouble());
        r = SQLBindParameter(stmt.get(), n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &v, 0, &indicator);
        break;
      }
      case VarType::Currency: {
        // Exact: the scaled integer as decimal text with four places.
        const int64_t scaled = value.CurrencyScaled();
        const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
        std::string digits = std::to_string(magnitude / 10000) + "." + std::to_string(10000 + magnitude % 10000).substr(1);
        if (scaled < 0) digits = "-" + digits;
        std::u16string& text = buffers.texts.emplace_back(digits.begin(), digits.end());
        indicator = static_cast<SQLLEN>(text.size() * sizeof(char16_t));
        r = SQLBindParameter(stmt.get(), n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_DECIMAL, 19, 4, text.data(),
                             indicator, &indicator);
        break;
      }
      case VarType::Date: {
        SQL_TIMESTAMP_STRUCT& ts = buffers.timestamps.emplace_back(TimestampFromSerial(value.DateSerial()));
        r = SQLBindParameter(stmt.get(), n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, &ts,
                             sizeof ts, &indicator);
        break;
      }
      case VarType::String: {
        std::u16string& text = buffers.texts.emplace_back(value.Text());
        indicator = static_cast<SQLLEN>(text.size() * sizeof(char16_t));
        const bool wide = text.size() > kMaxBoundText;
        r = SQLBindParameter(stmt.get(), n, SQL_PARAM_INPUT, SQL_C_WCHAR, wide ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                             std::max<SQLULEN>(text.size(), 1), 0, text.data(), indicator, &indicator);
        break;
      }
      default:
        throw ProviderFailure(err::TypeMismatch, std::u16string(kSource),
                              u"Parameter " + Number(n) + u" holds a value that cannot be sent to the database.", {});
    }
    Check(r, stmt, u"bind a parameter");
  }

  OdbcOptions options_;
  std::u16string secret_;
  Handle env_;
  Handle dbc_;
  bool connected_ = false;
  bool closed_ = false;
  bool broken_ = false;
  bool inTransaction_ = false;
  std::u16string dbmsName_;
  Dialect dialect_ = Dialect::Other;
  SQLUSMALLINT identifierCase_ = 0;
  SQLUINTEGER getDataExtensions_ = 0;
  bool shapeTexts_ = false;      // QueryShaped is used
  bool rawUtf8Texts_ = false;    // varchar and text columns are read as UTF-8 bytes
  std::string bytes_;            // a long UTF-8 value being read
  dialect::ShapedQuery shaped_;  // reused to keep its buffers
  std::map<std::u16string, std::unique_ptr<Prepared>> prepared_;
  TextShapeMemo memo_;             // the cut of the last statement run through memoEntry_
  Prepared* memoEntry_ = nullptr;
  std::vector<std::u16string> literals_;  // the texts of the statement being run
  std::set<std::u16string> seen_;  // shapes run once, as written
  uint64_t clock_ = 0;
};

}  // namespace

std::unique_ptr<Driver> OpenOdbcDriver(std::u16string_view connectionString, const OdbcOptions& options) {
  const OdbcTarget target = MapConnectionString(connectionString, options.sqlServerDriver);
  return std::make_unique<OdbcDriver>(target, options);
}

}  // namespace sqldb::drivers::odbc
