// Binding Execute's parameters: each value as the SQL type it is sent as
// (a Null or a Boolean as the driver describes the parameter, currency and
// decimals as exact decimal text, a date as a timestamp), into buffers that
// live until the statement has run.
#include "platform/drivers/odbc/odbc_driver_impl.h"

#include <algorithm>
#include <cmath>

namespace sqldb::drivers::odbc {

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

// The SQL type of parameter n as the driver describes it, or fallback.
SQLSMALLINT OdbcDriver::DescribedType(const Handle& stmt, SQLUSMALLINT n, SQLSMALLINT fallback) {
  SQLSMALLINT type = 0, digits = 0, nullable = 0;
  SQLULEN size = 0;
  if (SQL_SUCCEEDED(SQLDescribeParam(stmt.get(), n, &type, &size, &digits, &nullable)) && type != 0) return type;
  return fallback;
}

void OdbcDriver::BindParameter(const Handle& stmt, SQLUSMALLINT n, const Variant& value, ParameterBuffers& buffers) {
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
    case VarType::Decimal: {
      // Exact: its digits, as a numeric of their precision and scale.
      std::u16string& text = buffers.texts.emplace_back(value.ToText());
      const size_t point = text.find(u'.');
      const size_t scale = point == std::u16string::npos ? 0 : text.size() - point - 1;
      size_t precision = 0;
      for (char16_t c : text) precision += c >= u'0' && c <= u'9';
      indicator = static_cast<SQLLEN>(text.size() * sizeof(char16_t));
      r = SQLBindParameter(stmt.get(), n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_NUMERIC,
                           std::max<size_t>(precision, 1), static_cast<SQLSMALLINT>(scale),
                           text.data(), indicator, &indicator);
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

}  // namespace sqldb::drivers::odbc
