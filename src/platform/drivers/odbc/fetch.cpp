// Fetching rows into the RowSink: block fetches through a bound plan, each
// bound cell emitted by its binding (a value longer than its column said is
// read again whole), and the long columns read value by value.
#include "platform/drivers/odbc/odbc_driver_impl.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace sqldb::drivers::odbc {
namespace {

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

}  // namespace

// Emits a date psqlODBC wrote as text: as the text the record set reads
// dates from, or, for one outside the platform's dates or one psqlODBC could
// not read, as a NaN, which the record set holds as a date that every
// conversion refuses (failure 6): shown blank, never as another date.
void OdbcDriver::EmitDateText(RowSink& sink, size_t i, std::string_view text, bool dateOnly) {
  TimestampParts parts;
  if (!ReadTimestampText(text, parts)) {
    datesUnsure_ = true;  // perhaps DateStyle is no longer ISO
    return sink.Real(i, std::numeric_limits<double>::quiet_NaN());
  }
  char16_t wide[kTimestampTextMax];
  const size_t n = TimestampText(parts, dateOnly, wide);
  char bytes[kTimestampTextMax];
  for (size_t k = 0; k < n; ++k) bytes[k] = static_cast<char>(wide[k]);
  sink.Text(i, std::string_view(bytes, n));
}

// Fetches every row of stmt's result into sink through a bound plan.
void OdbcDriver::FetchRows(const Handle& stmt, ResultPlan& plan, RowSink& sink) {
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
bool OdbcDriver::PartialBlockEnds() const { return dialect_ == Dialect::PostgreSQL; }

void OdbcDriver::StreamRows(const Handle& stmt, size_t count, RowSink& sink) {
  ResultPlan plan = Describe(stmt, count);
  sink.Columns(*plan.infos);
  BindPlan(stmt, plan);
  FetchRows(stmt, plan, sink);
  SQLFreeStmt(stmt.get(), SQL_UNBIND);
}

void OdbcDriver::EmitBound(const Handle& stmt, BoundColumn& column, size_t i, SQLULEN row, SQLULEN rows, RowSink& sink) {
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
    case Binding::DateText: {
      const auto length = std::min<size_t>(static_cast<size_t>(std::max<SQLLEN>(indicator, 0)), kTimestampTextMax - 1);
      return EmitDateText(sink, i, std::string_view(reinterpret_cast<const char*>(cell), length),
                          column.sqlType == SQL_TYPE_DATE);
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
void OdbcDriver::EmitUtf8(const Handle& stmt, size_t i, RowSink& sink) {
  const auto value = Utf8Data(stmt, static_cast<SQLUSMALLINT>(i + 1));
  if (!value) return sink.Null(i);
  sink.Text(i, *value);
  if (bytes_.size() > (size_t{1} << 20)) std::string().swap(bytes_);  // a very long value is not kept
}

void OdbcDriver::EmitLong(const Handle& stmt, BoundColumn& column, size_t i, RowSink& sink) {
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
    case Binding::DateText: {
      char text[kTimestampTextMax] = {};
      SQLLEN indicator = 0;
      Check(SQLGetData(stmt.get(), n, SQL_C_CHAR, text, sizeof text, &indicator), stmt, u"read a value");
      if (indicator == SQL_NULL_DATA) return sink.Null(i);
      const auto length = std::min<size_t>(static_cast<size_t>(std::max<SQLLEN>(indicator, 0)), sizeof text - 1);
      return EmitDateText(sink, i, std::string_view(text, length), column.sqlType == SQL_TYPE_DATE);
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

}  // namespace sqldb::drivers::odbc
