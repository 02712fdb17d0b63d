// What the ODBC driver decides from text alone: the server's dialect, the
// meaning of a diagnostic record, the record-set type of a column and the
// value of a declared default. None of it needs a connection, so all of it is
// tested without a server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/drivers/collation.h"
#include "platform/drivers/identifiers.h"
#include "platform/drivers/sql_literal.h"
#include "sqldb/recordset.h"
#include "sqldb/variant.h"

namespace sqldb::drivers::odbc {

enum class Dialect {
  SqlServer,   // statements go unchanged
  PostgreSQL,  // Top rewritten, names folded to lower case, '::' casts in defaults
  Other,       // any other server: Top rewritten, defaults read as PostgreSQL's
};

// The dialect from SQL_DBMS_NAME ("Microsoft SQL Server", "PostgreSQL", ...).
Dialect DialectFromDbmsName(std::u16string_view dbmsName);

// How the server reads literals: SQL Server's and PostgreSQL's own rules,
// SQLite's for an SQLite ODBC driver, the standard ones for any other.
LiteralDialect LiteralDialectOf(Dialect dialect, std::u16string_view dbmsName);

// How the server quotes names, which words it reserves and how it folds an
// unquoted name's letter case: SQL Server's [brackets]; PostgreSQL's double
// quotes around the name in lower case; for any other server the quote
// character and identifier case it reports (SQL_IDENTIFIER_QUOTE_CHAR,
// SQL_IDENTIFIER_CASE), no quoting when it reports none. A server with rules
// of its own (MariaDB's backticks and reserved words) gets a case here.
NameRules NameRulesOf(Dialect dialect, std::u16string_view quoteChar, int identifierCase);

// How the server compares the texts of a result column (ColumnInfo::
// collation), from what ODBC reports of it: its record-set type and the
// driver's type name. PostgreSQL: PostgresCollation; SQL Server:
// SqlServerCollation; any other server: exactly (a dialect that knows its
// server's rules gives them here: MariaDB's from the column's collation,
// _ci for the broad letter case and PAD SPACE for padSpace).
Collation ColumnCollation(Dialect dialect, DataTypeEnum type, std::u16string_view typeName);

// Whether statements for this dialect need "Select Top n" rewritten.
inline bool RewritesTop(Dialect dialect) { return dialect != Dialect::SqlServer; }

// What a diagnostic record means for the caller.
enum class DiagKind {
  Other,
  DuplicateKey,    // unique or primary-key violation
  ConnectionLost,  // the link to the server is gone; the connection is unusable
  Locked,          // gave up waiting for another user's lock (or was chosen as a deadlock's victim)
};
DiagKind ClassifyDiagnostic(std::u16string_view sqlState, int32_t nativeError,
                            std::u16string_view message);

// The record-set type of a column from what ODBC reports of it.
struct MappedType {
  DataTypeEnum type = adVarWChar;
  int32_t definedSize = 0;
  uint8_t precision = 0;
  uint8_t scale = 0;
  bool longData = false;  // unbounded: read in pieces, never bound
};
inline constexpr int32_t kUnboundedSize = 2147483647;
// sqlType is the concise SQL type (SQL_WVARCHAR, SQL_TYPE_DATE, ...), size the
// column size (characters, digits or bytes), digits the decimal digits, and
// typeName the driver's type name (SQL_DESC_TYPE_NAME or SQLColumns'
// TYPE_NAME), which corrects what some drivers report (money, bool as text,
// numeric(p,s) reported as a double).
MappedType MapSqlType(int sqlType, int64_t size, int digits, std::u16string_view typeName);

// A column's declared default (SQLColumns COLUMN_DEF) as a value.
struct ParsedDefault {
  Variant value;                  // Empty when none or an expression
  std::u16string expression;      // the text of an expression default
  bool autoIncrement = false;     // a sequence (nextval) fills the column
};
ParsedDefault ParseColumnDefault(Dialect dialect, std::optional<std::u16string_view> columnDef);

// A date and time as the driver reads it (SQL_TIMESTAMP_STRUCT's fields;
// fraction in nanoseconds).
struct TimestampParts {
  int year = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint32_t fraction = 0;
};
inline constexpr size_t kTimestampTextMax = 48;
// The text the record set reads a date from: "yyyy-mm-dd" for a date or a
// midnight, else "yyyy-mm-dd hh:nn:ss", with ".ffffff" (microseconds) when
// there is a fraction. Written into out; returns its length.
size_t TimestampText(const TimestampParts& ts, bool dateOnly, char16_t (&out)[kTimestampTextMax]);

// A date, or a date and time, as psqlODBC writes one as text (SQL_C_CHAR):
// "yyyy-mm-dd", or "yyyy-mm-dd hh:nn:ss" with up to nine digits of a
// fraction. True, with its parts, only for a valid date of the years the
// platform holds (100 to 9999). False for what psqlODBC writes when it could
// not read the server's text (a year past 9999, 'infinity', a DateStyle
// other than ISO: zeros, or a year below 100), a date before the Christian
// era (" BC"), and any other text: such a value is not a date of ours, and
// reading it as one would show another date.
bool ReadTimestampText(std::string_view text, TimestampParts& parts);

// Whether a statement may change PostgreSQL's DateStyle for the session:
// it names DateStyle (SET, set_config) or resets settings (RESET,
// DISCARD). Afterwards the driver sets its output to ISO again.
bool MayChangeDateStyle(std::u16string_view statement);

// Whether a COLUMN_DEF stands for a default too long for the catalog
// function's column, which the driver then reads itself (psqlODBC writes
// "TRUNCATE", the ODBC standard "TRUNCATED", both without quotes).
bool IsTruncatedColumnDef(std::u16string_view columnDef);

}  // namespace sqldb::drivers::odbc
