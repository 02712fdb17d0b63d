// How the ODBC driver reads a result: each column described (name, type,
// base table and column) and mapped to the record set's type, and bound
// into column-wise buffers for block fetches of about a megabyte; long
// columns are left unbound, to be read in pieces.
#include "platform/drivers/odbc/odbc_driver_impl.h"

#include <algorithm>

#include "platform/drivers/odbc/postgres_dialect.h"

namespace sqldb::drivers::odbc {

std::u16string OdbcDriver::ColumnAttributeText(const Handle& stmt, SQLUSMALLINT column, SQLUSMALLINT field) {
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

OdbcDriver::ResultPlan OdbcDriver::Describe(const Handle& stmt, size_t count) {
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
    info.collation = ColumnCollation(dialect_, mapped.type, info.declaredType);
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
        // psqlODBC fills a timestamp structure with another date when it
        // cannot read the server's (10000-01-01 as 1000-01-02, 'infinity'
        // as today); its text shows that it could not.
        column.binding = dialect_ == Dialect::PostgreSQL ? Binding::DateText : Binding::Timestamp;
        break;
      case adBinary: case adVarBinary: case adLongVarBinary:
        column.binding = Binding::LongBinary;
        break;
      default:
        column.binding = mapped.longData ? Binding::Long : Binding::Text;
        break;
    }
    // Read in pieces, a text of the server's UTF-8 bytes would lose its
    // last byte: it is bound like a short one, and a longer value is read
    // again whole (EmitBound).
    column.utf8 = rawUtf8Texts_ && (column.binding == Binding::Text || column.binding == Binding::Long) &&
                  PostgresRawUtf8Column(sqlType, info.declaredType);
    if (column.utf8) column.binding = Binding::Text;
    if ((column.binding == Binding::Long || column.binding == Binding::LongBinary) && plan.firstLong == count)
      plan.firstLong = i;
  }
  plan.infos = std::move(infos);
  return plan;
}

// Binds the plan's columns to stmt for block fetches of the size the
// result asks for.
void OdbcDriver::BindPlan(const Handle& stmt, ResultPlan& plan) {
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

SQLLEN OdbcDriver::ElementBytes(const BoundColumn& column) {
  switch (column.binding) {
    case Binding::Integer: return sizeof(SQLBIGINT);
    case Binding::Real: return sizeof(double);
    case Binding::Timestamp: return sizeof(SQL_TIMESTAMP_STRUCT);
    case Binding::DateText: return static_cast<SQLLEN>(kTimestampTextMax);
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

SQLSMALLINT OdbcDriver::CType(const BoundColumn& column) {
  switch (column.binding) {
    case Binding::Integer: return SQL_C_SBIGINT;
    case Binding::Real: return SQL_C_DOUBLE;
    case Binding::Timestamp: return SQL_C_TYPE_TIMESTAMP;
    case Binding::DateText: return SQL_C_CHAR;
    default: return column.utf8 ? SQL_C_BINARY : SQL_C_WCHAR;
  }
}

}  // namespace sqldb::drivers::odbc
