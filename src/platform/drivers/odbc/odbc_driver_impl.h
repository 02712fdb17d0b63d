// The ODBC driver's class, for the files that make it up (one job each):
//
//   connect.cpp            connecting, the server's name, closing, new statements
//   statements.cpp         statements run as written: Query, Execute, LastIdentity
//   kept_statements.cpp    host statements kept prepared per shape (their Where texts bound)
//   bound_statements.cpp   statements with parameters (QueryWith), kept prepared per text
//   result_plan.cpp        describing a result's columns and binding them for block fetches
//   fetch.cpp              fetching rows into the RowSink, bound and long columns
//   column_data.cpp        one value read whole with SQLGetData
//   parameters.cpp         binding Execute's parameters
//   transactions.cpp       begin, commit and roll back; a commit whose outcome is unknown
//   diagnostics.cpp        diagnostic records and the failures they map to
//   catalog.cpp            a table's columns and key, names as the catalog stores them
//   postgres_dialect.cpp   PostgreSQL's own rules (and psqlODBC's)
//   sqlserver_dialect.cpp  SQL Server's own rules
//   mariadb_dialect.cpp    MariaDB's (and MySQL's) own rules
//
// Another server with rules of its own (literals, quoting, error numbers)
// gets a <server>_dialect.h/.cpp of its own beside these.
// Only OpenOdbcDriver (odbc_driver.h) is for the rest of the library.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/drivers/dialect.h"
#include "platform/drivers/odbc/odbc_dialect.h"
#include "platform/drivers/odbc/odbc_driver.h"
#include "platform/drivers/odbc/shape_memo.h"

namespace sqldb::drivers::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use UTF-16 SQLWCHAR");

inline constexpr std::u16string_view kSource = u"sqldb.ODBC";
inline constexpr int32_t kProviderNotFound = 3706;  // "Provider cannot be found"

inline SQLWCHAR* W(char16_t* text) { return reinterpret_cast<SQLWCHAR*>(text); }

// The length of a text a driver wrote into a buffer of capacity units: the
// length it reported, or, where it wrote more before its terminator, up to
// the terminator. MariaDB Connector/ODBC 3.1 reports too short a length for
// texts beyond ASCII (names, messages, column values read as UTF-16) while
// writing them whole; a driver that reports right ends at once.
inline size_t WrittenLength(const char16_t* buffer, size_t reported, size_t capacity) {
  size_t n = std::min(reported, capacity);
  while (n < capacity && buffer[n] != u'\0') ++n;
  return n;
}

inline std::u16string Number(int64_t n) {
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

// The diagnostic records of a handle, passwords blanked (diagnostics.cpp).
std::vector<ProviderError> Diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::u16string_view secret);

// A name that needs no quotes: letters (any beyond ASCII), digits and '_',
// not beginning with a digit (catalog.cpp).
bool IsPlainIdentifier(std::u16string_view name);

// Writes text as UTF-8 into out, in place; false, out incomplete, for a
// text with a lone surrogate, which UTF-8 cannot hold (parameters.cpp).
bool Utf8Into(std::u16string_view text, std::string& out);
// The refusal of parameter n's text with a lone surrogate (3001).
ProviderFailure LoneSurrogate(SQLUSMALLINT n);

// A date serial as ODBC's timestamp, to the millisecond (parameters.cpp).
SQL_TIMESTAMP_STRUCT TimestampFromSerial(double serial);

// Text buffers: a column of n characters may need 2n UTF-16 units
// (characters beyond the Basic Multilingual Plane), plus the terminator.
inline constexpr int64_t kMaxBoundText = 4000;

// DateText: a date or timestamp read as the text psqlODBC writes of it,
// which (unlike its timestamp structure) shows when it could not read the
// server's value.
enum class Binding { Text, Boolean, Integer, Real, Timestamp, DateText, Long, LongBinary };

struct BoundColumn {
  MappedType mapped;
  Binding binding = Binding::Text;
  SQLSMALLINT sqlType = 0;
  bool utf8 = false;               // read as the server's UTF-8 bytes (SQL_C_BINARY)
  SQLLEN elementBytes = 0;         // bytes per row in buffer
  std::vector<unsigned char> buffer;
  std::vector<SQLLEN> indicators;
};

class OdbcDriver final : public Driver {
 public:
  // connect.cpp
  OdbcDriver(const OdbcTarget& target, const OdbcOptions& options);
  ~OdbcDriver() override;
  std::u16string DbmsName() const override;
  LikeCase TextLikeCase() const override;
  LiteralDialect Literals() const override;
  std::u16string Literal(const Variant& value) const override;
  void Close() override;

  // statements.cpp
  bool Query(std::u16string_view statement, RowSink& sink) override;
  // bound_statements.cpp
  bool QueryWith(std::u16string_view statement, const std::vector<Variant>& params,
                 RowSink& sink) override;
  int64_t Execute(std::u16string_view statement, const std::vector<Variant>& params) override;
  Variant LastIdentity(std::u16string_view table, std::u16string_view column) override;
  bool NumbersIdentityFor(const Variant& value) const override;
  bool AwaitClusterWrites() override;
  bool JoinedHostTransaction() const override { return lastJoined_; }

  // transactions.cpp
  void BeginTransaction() override;
  void Commit() override;
  void Rollback() override;

  // catalog.cpp
  TableSchema DescribeTable(std::u16string_view table) override;
  std::u16string QuoteIdentifier(std::u16string_view name) const override;
  NameRules Names() const override;

 private:
  struct ParameterBuffers {
    std::deque<std::u16string> texts;
    std::deque<std::string> bytes;  // UTF-8 texts (utf8Session_)
    std::deque<int64_t> integers;
    std::deque<double> reals;
    std::deque<SQL_TIMESTAMP_STRUCT> timestamps;
    std::deque<SQLLEN> indicators;
  };

  // How the columns of a result are read: their description and bindings.
  struct ResultPlan {
    std::shared_ptr<const std::vector<ColumnInfo>> infos;
    std::vector<BoundColumn> columns;
    size_t firstLong = 0;  // columns from here on are read with SQLGetData
    SQLULEN rows = 0;      // rows per block fetch; 0 until bound
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status;
  };

  // A query prepared once and run again with other texts (QueryShaped).
  struct Prepared {
    Handle stmt;
    ResultPlan plan;  // described at the first run
    std::vector<std::u16string> params;
    std::vector<std::string> bytes;  // the texts as UTF-8 (utf8Session_)
    std::vector<SQLLEN> lengths;
    // Where and how each parameter was last bound: a text that still fits
    // its buffer is only copied in, not bound again.
    std::vector<const void*> boundAt;
    std::vector<SQLULEN> boundSize;
    uint64_t lastUse = 0;
  };

  // A statement with parameters (QueryWith), prepared once per text and run
  // again with other values. Each parameter keeps its buffer and how it was
  // bound: a value bound the same way as the last one is only copied in.
  struct BoundStatement {
    struct Slot {
      SQLSMALLINT cType = 0, sqlType = 0, digits = 0;
      SQLULEN size = 0;
      const void* at = nullptr;
      std::u16string text;
      std::string utf8;  // a text as UTF-8 (utf8Session_)
      int64_t integer = 0;
      double real = 0;
      SQL_TIMESTAMP_STRUCT timestamp{};
      std::vector<unsigned char> bytes;
      SQLLEN length = 0;
      SQLSMALLINT booleanType = 0;  // as the driver describes the parameter, once
    };
    Handle stmt;
    ResultPlan plan;  // described at the first run
    std::vector<Slot> slots;
    uint64_t lastUse = 0;
  };

  // connect.cpp
  void DriverConnect(std::u16string in);
  void Disconnect();
  void EnsureUsable() const;
  Handle NewStatement();
  std::u16string InfoText(SQLUSMALLINT info);

  // postgres_dialect.cpp
  void ProbePostgres();
  void PinIsoDates();
  void LimitPostgresStatements();

  // mariadb_dialect.cpp
  void ProbeMariaDb();
  bool JoinMariaDbHostTransaction();
  Collation MariaDbCollationOf(const Handle& stmt, SQLUSMALLINT n, const ColumnInfo& info);
  bool MayChangeSqlMode(std::u16string_view statement) const;

  // statements.cpp
  Variant ScalarQuery(const std::u16string& query);

  // kept_statements.cpp
  void DropPrepared();
  void ErasePrepared(Prepared* entry);
  Prepared* PreparedFor(std::u16string_view text);
  std::optional<bool> QueryShaped(std::u16string_view text, RowSink& sink);
  bool BindKeptUtf8(Prepared& p);

  // bound_statements.cpp
  BoundStatement& BoundFor(std::u16string_view text, size_t params);
  void BindSlot(BoundStatement& entry, SQLUSMALLINT n, const Variant& value);
  void EraseBound(BoundStatement* entry);

  // result_plan.cpp
  std::u16string ColumnAttributeText(const Handle& stmt, SQLUSMALLINT column, SQLUSMALLINT field);
  ResultPlan Describe(const Handle& stmt, size_t count);
  void BindPlan(const Handle& stmt, ResultPlan& plan);
  static SQLLEN ElementBytes(const BoundColumn& column);
  static SQLSMALLINT CType(const BoundColumn& column);

  // fetch.cpp
  void FetchRows(const Handle& stmt, ResultPlan& plan, RowSink& sink);
  bool PartialBlockEnds() const;
  void StreamRows(const Handle& stmt, size_t count, RowSink& sink);
  void EmitBound(const Handle& stmt, BoundColumn& column, size_t i, SQLULEN row, SQLULEN rows, RowSink& sink);
  void EmitUtf8(const Handle& stmt, size_t i, RowSink& sink);
  void EmitLong(const Handle& stmt, BoundColumn& column, size_t i, RowSink& sink);
  void EmitDateText(RowSink& sink, size_t i, std::string_view text, bool dateOnly);

  // column_data.cpp
  bool Fetch(const Handle& stmt);
  std::optional<std::u16string> StringData(const Handle& stmt, SQLUSMALLINT column);
  std::optional<int64_t> IntegerData(const Handle& stmt, SQLUSMALLINT column);
  std::optional<std::vector<unsigned char>> BinaryData(const Handle& stmt, SQLUSMALLINT column);
  std::optional<std::string_view> Utf8Data(const Handle& stmt, SQLUSMALLINT column);

  // parameters.cpp
  SQLSMALLINT DescribedType(const Handle& stmt, SQLUSMALLINT n, SQLSMALLINT fallback);
  void BindParameter(const Handle& stmt, SQLUSMALLINT n, const Variant& value, ParameterBuffers& buffers);

  // transactions.cpp
  bool JoinHostTransaction();
  void RunText(std::u16string text, std::u16string_view what);
  void EndTransaction(SQLSMALLINT completion, std::u16string_view what);
  bool LinkLost(const std::vector<ProviderError>& records);
  [[noreturn]] void CommitOutcomeUnknown(std::vector<ProviderError> records);

  // diagnostics.cpp
  DiagKind Classify(const ProviderError& record) const;
  [[noreturn]] void FailOn(const Handle& handle, std::u16string_view what);
  // With timeoutIsLock, PostgreSQL's cancel by the statement timeout is a
  // lock wait given up (the statement could only have been waiting).
  [[noreturn]] void ThrowRecords(std::vector<ProviderError> records, std::u16string_view what,
                                 bool timeoutIsLock = false);
  void Check(SQLRETURN r, const Handle& handle, std::u16string_view what) {
    if (!SQL_SUCCEEDED(r)) FailOn(handle, what);
  }
  void CheckDbc(SQLRETURN r, std::u16string_view what) {
    if (!SQL_SUCCEEDED(r)) FailOn(dbc_, what);
  }

  // catalog.cpp
  std::pair<std::u16string, std::u16string> CatalogName(std::u16string_view table);
  void MarkMariaDbIdentities(std::u16string_view database, std::u16string_view table,
                             TableSchema& schema);
  static bool SameName(std::u16string_view a, std::u16string_view b);

  OdbcOptions options_;
  std::u16string secret_;
  Handle env_;
  Handle dbc_;
  bool connected_ = false;
  bool closed_ = false;
  bool broken_ = false;
  bool inTransaction_ = false;
  // The open save joined a transaction the host began on the connection
  // (a savepoint in it) rather than beginning one of its own.
  bool joined_ = false;
  bool lastJoined_ = false;  // the last BeginTransaction joined the host's
  // MariaDB: the collations of the text columns of each table read so far
  // ("database.table"; columns in lower case), until a statement without
  // rows (which may alter tables) runs.
  std::map<std::u16string, std::map<std::u16string, Collation>> collations_;
  // PostgreSQL: the session was last found outside any transaction block,
  // and no statement that could open one has run since (Query keeps it).
  bool outsideBlock_ = false;
  std::u16string dbmsName_;
  Dialect dialect_ = Dialect::Other;
  SQLUSMALLINT identifierCase_ = 0;
  std::u16string identifierQuote_ = u"\"";  // SQL_IDENTIFIER_QUOTE_CHAR
  SQLUINTEGER getDataExtensions_ = 0;
  bool shapeTexts_ = false;      // QueryShaped is used
  bool rawUtf8Texts_ = false;    // varchar and text columns are read as UTF-8 bytes
  bool backslashEscapes_ = true;  // MariaDB: '\' escapes in literals (sql_mode)
  bool utf8Session_ = false;      // MariaDB: the session's texts are UTF-8 both ways
  bool zeroNumbersIdentity_ = true;  // MariaDB: 0 into AUTO_INCREMENT numbers the row (sql_mode)
  bool datesUnsure_ = false;     // a date was read that psqlODBC could not read: DateStyle is set again
  std::string bytes_;            // a long UTF-8 value being read
  dialect::ShapedQuery shaped_;  // reused to keep its buffers
  std::map<std::u16string, std::unique_ptr<Prepared>> prepared_;
  TextShapeMemo memo_;             // the cut of the last statement run through memoEntry_
  Prepared* memoEntry_ = nullptr;
  std::vector<std::u16string> literals_;  // the texts of the statement being run
  std::set<std::u16string> seen_;  // shapes run once, as written
  std::map<std::u16string, std::unique_ptr<BoundStatement>> bound_;
  BoundStatement* lastBound_ = nullptr;  // the entry of the last QueryWith
  std::u16string lastBoundText_;         // and its text
  uint64_t clock_ = 0;
};

}  // namespace sqldb::drivers::odbc
