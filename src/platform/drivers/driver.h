// The seam between the record-set service and a database.
//
// A Driver runs statements of the SQL Server dialect on one database
// connection and streams result rows into a RowSink; it knows nothing of
// record sets, variants of the form layer or cursors. Two implementations:
// sqlite/ (the embedded default) and odbc/ (PostgreSQL, SQL Server).
//
// Every failure is thrown as ProviderFailure, which carries the database's
// own records (description, native code, SQL state) for the connection's
// Errors list. A key or unique violation has number err::DuplicateKey and,
// on its first record, nativeError err::DuplicateKey, with the driver's own
// code kept in the description ("... (native 19)").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drivers/collation.h"
#include "platform/drivers/identifiers.h"
#include "platform/drivers/sql_literal.h"
#include "sqldb/failure.h"
#include "sqldb/recordset.h"
#include "sqldb/variant.h"

namespace sqldb::drivers {

// What a driver knows of one result column.
struct ColumnInfo {
  std::u16string name;          // as the database reports it
  DataTypeEnum type = adVarWChar;
  int32_t definedSize = 0;      // characters for text, storage bytes otherwise;
                                // 2147483647 for unbounded text
  uint8_t precision = 0;        // decimal and numeric
  uint8_t scale = 0;
  bool nullable = true;
  std::u16string declaredType;  // e.g. u"varchar(10)", u"numeric(12,2)"
  std::u16string baseTable;     // empty when the column is not a plain table column
  std::u16string baseColumn;
  // How the database compares this column's texts (blank padding, letter
  // case), for the local searches of its rows. Each driver sets it from what
  // it knows of the column: its declared collation (SQLite), its type
  // (PostgreSQL's char(n)), or the server's usual collations (SQL Server).
  Collation collation;
};

// What a driver knows of a table: its columns in order, with keys and defaults.
struct TableColumn {
  std::u16string name;
  DataTypeEnum type = adVarWChar;
  int32_t definedSize = 0;
  bool primaryKey = false;
  bool autoIncrement = false;   // filled by the database on insert
  bool nullable = true;
  // The declared default as a value: Empty when the column has none or
  // when its default is an expression (CURRENT_TIMESTAMP, a function call),
  // a constant as its value (text, number, Null).
  Variant defaultValue;
  // The text of an expression default, e.g. u"CURRENT_TIMESTAMP"; empty
  // for constants and for columns without a default.
  std::u16string defaultExpression;
};
struct TableSchema {
  std::u16string name;
  std::vector<TableColumn> columns;
};

// Receives one result set: the columns once, then the values of each row in
// column order, each row closed by EndRow. Values are raw: the receiver
// converts them to the column's type (a date may arrive as text). A date
// the driver could not read, or one outside the years 100 to 9999, arrives
// as a NaN Real: the record set holds it as a date that no conversion
// reads (failure 6), so that it is never shown as another date.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void Columns(std::vector<ColumnInfo> columns) = 0;
  // The columns of a statement the driver keeps prepared: the same list
  // object, with the same contents, every time that statement runs (a new
  // one after the database describes it anew). A sink that keeps the list
  // it received last may compare pointers and skip copying the names and
  // types; by default the list goes on to Columns as a copy.
  virtual void SharedColumns(const std::shared_ptr<const std::vector<ColumnInfo>>& columns) {
    Columns(*columns);
  }
  virtual void Null(size_t column) = 0;
  virtual void Integer(size_t column, int64_t value) = 0;
  virtual void Real(size_t column, double value) = 0;
  virtual void Text(size_t column, std::string_view utf8) = 0;
  virtual void Text16(size_t column, std::u16string_view utf16) = 0;
  virtual void Blob(size_t column, const void* data, size_t size) = 0;
  virtual void EndRow() = 0;
};

class ProviderFailure : public Failure {
 public:
  ProviderFailure(int32_t number, std::u16string source, std::u16string description,
                  std::vector<ProviderError> records);
  const std::vector<ProviderError>& Records() const noexcept { return records_; }

 private:
  std::vector<ProviderError> records_;
};

class Driver {
 public:
  virtual ~Driver() = default;

  // "SQLite", "PostgreSQL", "Microsoft SQL Server", ... as the database says.
  virtual std::u16string DbmsName() const = 0;

  // Whether Like ignores letter case in the database's default collation,
  // so that local searches of its rows match what the database would.
  virtual LikeCase TextLikeCase() const { return LikeCase::Broad; }

  // Runs a statement in the SQL Server dialect (the driver rewrites what its
  // database lacks, such as "Select Top n"). A statement that returns rows
  // streams them into sink and returns true; any other returns false and
  // calls nothing on sink.
  virtual bool Query(std::u16string_view statement, RowSink& sink) = 0;

  // Runs a query as Query does, with its '?' placeholders (outside quotes
  // and comments) bound to params in order, each as a parameter of its own
  // type and never written into the text: a String as text, an integer or
  // a Boolean as the driver writes them, a Double as a double, a Decimal as
  // its exact digits, a Date as the driver writes dates, bytes as bytes, a
  // Null as Null. So no value changes what the statement does, on any
  // server, and each is compared as the database compares its kind of
  // value with the column (a text read as a number column's number, as a
  // quoted literal would be). The statement is kept prepared: running it
  // again with other values (the current row of the next key) binds them
  // anew. Failure 3001 when the statement has another number of
  // placeholders than params holds.
  virtual bool QueryWith(std::u16string_view statement, const std::vector<Variant>& params,
                         RowSink& sink) = 0;

  // Runs a statement of this database's own dialect with '?' placeholders
  // bound to params in order. Returns the number of rows it changed. These
  // are the record set's writes, each of one row located by its key: where
  // the database ends one by its statement timeout (PostgreSQL), it was
  // waiting for a lock, and the failure is err::DatabaseLocked.
  virtual int64_t Execute(std::u16string_view statement, const std::vector<Variant>& params) = 0;

  // The value the database gave the identity (autoincrement) column of the
  // last row inserted on this connection into table.
  virtual Variant LastIdentity(std::u16string_view table, std::u16string_view column) = 0;

  // Makes the session's reads wait for every write the cluster committed
  // before them (Connection::AwaitClusterWrites); false on a single server.
  virtual bool AwaitClusterWrites() { return false; }

  // Whether an INSERT that gives an identity column this value has the
  // database number the row itself (MariaDB: Null, and 0 unless sql_mode
  // holds NO_AUTO_VALUE_ON_ZERO); elsewhere the value is stored as given.
  virtual bool NumbersIdentityFor(const Variant& value) const {
    (void)value;
    return false;
  }

  // A save's transaction. When the connection already has one open that
  // the host began (a BEGIN sent as a statement), the save joins it as a
  // savepoint: Commit releases the savepoint, Rollback undoes the save
  // alone, and the host's transaction goes on, committed or rolled back by
  // the host only. Otherwise the connection's own transaction.
  virtual void BeginTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Whether the last BeginTransaction joined the host's transaction.
  virtual bool JoinedHostTransaction() const { return false; }

  // The table's columns, primary key and defaults; failure 3265 when the
  // table does not exist.
  virtual TableSchema DescribeTable(std::u16string_view table) = 0;

  // The identifier as this database must see it in a statement (quoted only
  // where a plain name would be read differently).
  virtual std::u16string QuoteIdentifier(std::u16string_view name) const = 0;

  // How this database quotes a name, which words it reserves and what it
  // makes of a name's letter case (identifiers.h): the rules by which the
  // names the host wrote go into the statements the object composes
  // (Connection::QuoteName). Standard SQL's double quotes by default.
  virtual NameRules Names() const { return {}; }

  // How this database reads literals in statement text (sql_literal.h).
  virtual LiteralDialect Literals() const { return LiteralDialect::Standard; }

  // The value as a literal this connection's session reads back as that
  // value: SqlLiteral by Literals(), unless the driver knows rules of the
  // session's own (MariaDB's backslashes follow its sql_mode).
  virtual std::u16string Literal(const Variant& value) const {
    return SqlLiteral(value, Literals());
  }

  virtual void Close() = 0;
};

// Opens the driver a connection string names: "Data Source=..." without a
// provider opens SQLite; "Driver=" or "DSN=" opens ODBC; "Provider=SQLOLEDB"
// and "Provider=SQLNCLI..." are mapped to the SQL Server ODBC driver.
std::unique_ptr<Driver> OpenDriver(std::u16string_view connectionString, const Settings& settings);

// The "Select Top n" rewrite for databases without Top: "Select Top n ..."
// (any letter case, at the start of the statement) becomes "Select ... Limit n".
std::u16string RewriteTopToLimit(std::u16string_view statement);
// False when the statement holds no "top" in any letter case: it then has
// no Top to rewrite, and the rewrite's copy can be skipped.
bool MayHaveTop(std::u16string_view statement);

}  // namespace sqldb::drivers
