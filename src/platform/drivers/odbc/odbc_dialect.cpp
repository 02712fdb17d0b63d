#include "platform/drivers/odbc/odbc_dialect.h"

#include "platform/drivers/odbc/postgres_dialect.h"
#include "platform/drivers/odbc/sqlserver_dialect.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace sqldb::drivers::odbc {
namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = Lower(c);
  return out;
}

bool Contains(std::u16string_view haystack, std::u16string_view needle) {
  return LowerAscii(haystack).find(LowerAscii(needle)) != std::u16string::npos;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Whether the parenthesis at the start closes at the very end (so "(1)+(2)"
// is not wrapped, "((0))" is). Quotes are skipped.
bool WrappedInParens(std::u16string_view text) {
  if (text.size() < 2 || text.front() != u'(' || text.back() != u')') return false;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\'') quoted = !quoted;
    if (quoted) continue;
    if (c == u'(') ++depth;
    if (c == u')' && --depth == 0 && i + 1 != text.size()) return false;
  }
  return depth == 0;
}

// A complete single-quoted literal ('it''s' -> it's); nullopt otherwise.
std::optional<std::u16string> QuotedLiteral(std::u16string_view text) {
  if (text.size() < 2 || text.front() != u'\'' || text.back() != u'\'') return std::nullopt;
  std::u16string out;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == u'\'') {
      if (i + 2 < text.size() && text[i + 1] == u'\'') {
        out += u'\'';
        ++i;
        continue;
      }
      return std::nullopt;  // a quote inside: 'a' || 'b'
    }
    out += text[i];
  }
  return out;
}

// A plain decimal number: integers as Long (LongLong when wider), others
// Double, of any length (PostgreSQL writes a numeric constant with all its
// digits: 1.5e308 as 309 of them).
std::optional<Variant> NumberLiteral(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  std::string narrow;
  bool digit = false, dot = false, exponent = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      digit = true;
    } else if ((c == u'-' || c == u'+') && (i == 0 || Lower(text[i - 1]) == u'e')) {
    } else if (c == u'.' && !dot && !exponent) {
      dot = true;
    } else if (Lower(c) == u'e' && digit && !exponent) {
      exponent = true;
    } else {
      return std::nullopt;
    }
    narrow += static_cast<char>(c);
  }
  if (!digit) return std::nullopt;
  if (!dot && !exponent) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(narrow.c_str(), &end, 10);
    if (errno == 0 && end && *end == 0) {
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int32_t>(v));
      return Variant(static_cast<int64_t>(v));
    }
  }
  char* end = nullptr;
  const double d = std::strtod(narrow.c_str(), &end);
  if (!end || *end != 0 || !std::isfinite(d)) return std::nullopt;
  return Variant(d);
}

// Removes PostgreSQL's trailing casts outside quotes: "'N/A'::character varying"
// -> "'N/A'", returning the last cast's type in castType.
std::u16string_view StripCasts(std::u16string_view text, std::u16string& castType) {
  for (;;) {
    bool quoted = false;
    int depth = 0;
    size_t cast = std::u16string_view::npos;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == u'\'') quoted = !quoted;
      if (quoted) continue;
      if (c == u'(') ++depth;
      if (c == u')') --depth;
      if (depth == 0 && c == u':' && text[i + 1] == u':') cast = i;
    }
    if (cast == std::u16string_view::npos) return text;
    if (castType.empty()) castType = LowerAscii(Trim(text.substr(cast + 2)));
    text = Trim(text.substr(0, cast));
    while (WrappedInParens(text)) text = Trim(text.substr(1, text.size() - 2));
  }
}

bool IsNumericTypeName(std::u16string_view type) {
  static constexpr std::u16string_view kNames[] = {
      u"integer", u"bigint", u"smallint", u"numeric", u"decimal", u"real", u"double precision",
      u"int", u"int2", u"int4", u"int8", u"float4", u"float8", u"money"};
  for (auto name : kNames)
    if (type.substr(0, name.size()) == name) return true;
  return false;
}

// Precision and scale from a declared "numeric(12,2)"; false when absent.
bool DeclaredPrecision(std::u16string_view typeName, int& precision, int& scale) {
  const size_t open = typeName.find(u'(');
  if (open == std::u16string_view::npos) return false;
  int p = 0, s = 0, *target = &p;
  bool any = false;
  for (size_t i = open + 1; i < typeName.size(); ++i) {
    const char16_t c = typeName[i];
    if (c >= u'0' && c <= u'9') {
      *target = *target * 10 + (c - u'0');
      any = true;
      if (*target > 1000) return false;
    } else if (c == u',' && target == &p) {
      target = &s;
    } else if (c == u')') {
      break;
    } else if (!IsSpace(c)) {
      return false;
    }
  }
  if (!any) return false;
  precision = p;
  scale = s;
  return true;
}

uint8_t Clamp8(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

int32_t TextSize(int64_t size) {
  return size <= 0 || size >= kUnboundedSize ? kUnboundedSize : static_cast<int32_t>(size);
}

}  // namespace

Dialect DialectFromDbmsName(std::u16string_view dbmsName) {
  if (Contains(dbmsName, u"SQL Server")) return Dialect::SqlServer;
  if (Contains(dbmsName, u"PostgreSQL")) return Dialect::PostgreSQL;
  return Dialect::Other;
}

LiteralDialect LiteralDialectOf(Dialect dialect, std::u16string_view dbmsName) {
  switch (dialect) {
    case Dialect::SqlServer: return LiteralDialect::SqlServer;
    case Dialect::PostgreSQL: return LiteralDialect::PostgreSQL;
    case Dialect::Other: break;
  }
  return Contains(dbmsName, u"SQLite") ? LiteralDialect::SQLite : LiteralDialect::Standard;
}

Collation ColumnCollation(Dialect dialect, DataTypeEnum type, std::u16string_view typeName) {
  switch (type) {
    case adChar: case adWChar: case adVarChar: case adVarWChar: case adLongVarChar: case adLongVarWChar:
      break;
    default:
      return Collation{};  // not a text: compared by value
  }
  switch (dialect) {
    case Dialect::PostgreSQL: return PostgresCollation(typeName);
    case Dialect::SqlServer: return SqlServerCollation();
    case Dialect::Other: break;
  }
  return Collation{};
}

DiagKind ClassifyDiagnostic(std::u16string_view sqlState, int32_t nativeError,
                            std::u16string_view message) {
  const std::u16string state = LowerAscii(sqlState);
  if (state.starts_with(u"23")) {
    if (state == u"23505") return DiagKind::DuplicateKey;                     // PostgreSQL
    if (nativeError == 2627 || nativeError == 2601) return DiagKind::DuplicateKey;  // SQL Server
    if (Contains(message, u"duplicate key") || Contains(message, u"unique constraint"))
      return DiagKind::DuplicateKey;
    return DiagKind::Other;
  }
  // SQLite through ODBC reports every constraint as HY000 with native 19.
  if (state == u"hy000" && nativeError == 19 && Contains(message, u"UNIQUE constraint"))
    return DiagKind::DuplicateKey;
  if (state.starts_with(u"08")) return DiagKind::ConnectionLost;
  if (state == u"57p01" || state == u"57p02" || state == u"57p03") return DiagKind::ConnectionLost;
  // PostgreSQL: lock_not_available (lock_timeout, NOWAIT) and deadlock_detected.
  if (state == u"55p03" || state == u"40p01") return DiagKind::Locked;
  if (state == u"hy000" || state.empty()) {
    static constexpr std::u16string_view kLost[] = {
        u"no connection to the server", u"server closed the connection",
        u"could not send data to server", u"could not receive data from server",
        u"terminating connection", u"connection is broken", u"communication link failure"};
    for (auto text : kLost)
      if (Contains(message, text)) return DiagKind::ConnectionLost;
  }
  return DiagKind::Other;
}

MappedType MapSqlType(int sqlType, int64_t size, int digits, std::u16string_view typeName) {
  std::u16string name = LowerAscii(Trim(typeName));
  // SQL Server's catalog says "int identity"; the type is the first word.
  if (name.ends_with(u" identity")) name.resize(name.size() - 9);
  MappedType m;
  if (name == u"money" || name == u"smallmoney") {
    m.type = adCurrency;
    m.definedSize = 8;
    m.precision = 19;
    m.scale = 4;
    return m;
  }
  if (name == u"bool" || name == u"boolean" || name == u"bit") sqlType = SQL_BIT;
  int p = 0, s = 0;
  if ((name.starts_with(u"numeric") || name.starts_with(u"decimal")) && DeclaredPrecision(name, p, s)) {
    // Drivers that store numerics as doubles still declare numeric(p,s).
    sqlType = SQL_NUMERIC;
    size = p;
    digits = s;
  }
  switch (sqlType) {
    case SQL_WCHAR:
      m.type = adWChar;
      m.definedSize = TextSize(size);
      break;
    case SQL_CHAR:
      m.type = adChar;
      m.definedSize = TextSize(size);
      break;
    case SQL_WVARCHAR:
      m.type = adVarWChar;
      m.definedSize = TextSize(size);
      break;
    case SQL_VARCHAR:
      m.type = adVarChar;
      m.definedSize = TextSize(size);
      break;
    case SQL_WLONGVARCHAR:
      m.type = adLongVarWChar;
      m.definedSize = kUnboundedSize;
      break;
    case SQL_LONGVARCHAR:
      m.type = adLongVarChar;
      m.definedSize = kUnboundedSize;
      break;
    case SQL_INTEGER:
      m.type = adInteger;
      m.definedSize = 4;
      return m;
    case SQL_SMALLINT:
      m.type = adSmallInt;
      m.definedSize = 2;
      return m;
    case SQL_TINYINT:
      m.type = adUnsignedTinyInt;
      m.definedSize = 1;
      return m;
    case SQL_BIGINT:
      m.type = adBigInt;
      m.definedSize = 8;
      return m;
    case SQL_REAL:
      m.type = adSingle;
      m.definedSize = 4;
      return m;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      m.type = adDouble;
      m.definedSize = 8;
      return m;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      m.type = adNumeric;
      m.definedSize = 19;
      m.precision = Clamp8(size);
      m.scale = Clamp8(digits);
      return m;
    case SQL_BIT:
      m.type = adBoolean;
      m.definedSize = 2;
      return m;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
      m.type = adDate;
      m.definedSize = 8;
      return m;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      m.type = adDBTime;
      m.definedSize = 6;
      return m;
    case SQL_GUID:
      m.type = adGUID;
      m.definedSize = 16;
      return m;
    case SQL_BINARY:
      m.type = adBinary;
      m.definedSize = TextSize(size);
      m.longData = true;
      return m;
    case SQL_VARBINARY:
      m.type = adVarBinary;
      m.definedSize = TextSize(size);
      m.longData = true;
      return m;
    case SQL_LONGVARBINARY:
      m.type = adLongVarBinary;
      m.definedSize = kUnboundedSize;
      m.longData = true;
      return m;
    default:
      // Anything else (intervals, xml, json, arrays) is read as text.
      m.type = adVarWChar;
      m.definedSize = TextSize(size);
      break;
  }
  // Text: unbounded, or too wide to keep in a row buffer, is read in pieces.
  if (m.definedSize == kUnboundedSize || m.definedSize > 4000) m.longData = true;
  if (m.definedSize == kUnboundedSize) {
    if (m.type == adVarWChar || m.type == adWChar) m.type = adLongVarWChar;
    if (m.type == adVarChar || m.type == adChar) m.type = adLongVarChar;
  }
  return m;
}

ParsedDefault ParseColumnDefault(Dialect dialect, std::optional<std::u16string_view> columnDef) {
  ParsedDefault result;
  if (!columnDef) return result;
  std::u16string_view text = Trim(*columnDef);
  if (text.empty()) return result;
  const std::u16string original(text);
  while (WrappedInParens(text)) text = Trim(text.substr(1, text.size() - 2));
  std::u16string castType;
  if (dialect != Dialect::SqlServer) text = StripCasts(text, castType);

  const std::u16string lower = LowerAscii(text);
  if (lower.starts_with(u"nextval(")) {
    result.autoIncrement = true;
    return result;
  }
  if (lower == u"null") {
    result.value = Variant::Null();
    return result;
  }
  // N'text' is SQL Server's wide literal.
  std::u16string_view literal = text;
  if (literal.size() > 2 && (literal.front() == u'N' || literal.front() == u'n') && literal[1] == u'\'')
    literal.remove_prefix(1);
  if (auto quoted = QuotedLiteral(literal)) {
    // '-1'::integer is how PostgreSQL shows a negative number.
    if (IsNumericTypeName(castType))
      if (auto number = NumberLiteral(Trim(*quoted))) {
        result.value = *number;
        return result;
      }
    if (castType == u"boolean" && (*quoted == u"true" || *quoted == u"false")) {
      result.value = Variant(*quoted == u"true");
      return result;
    }
    result.value = Variant(std::move(*quoted));
    return result;
  }
  if (auto number = NumberLiteral(text)) {
    result.value = *number;
    return result;
  }
  if (lower == u"true" || lower == u"false") {
    result.value = Variant(lower == u"true");
    return result;
  }
  // CURRENT_TIMESTAMP, now(), getdate(), newid(), ...
  result.expression = std::u16string(Trim(original));
  while (WrappedInParens(result.expression))
    result.expression = std::u16string(Trim(std::u16string_view(result.expression).substr(1, result.expression.size() - 2)));
  return result;
}

size_t TimestampText(const TimestampParts& ts, bool dateOnly, char16_t (&out)[kTimestampTextMax]) {
  const bool midnight = ts.hour == 0 && ts.minute == 0 && ts.second == 0 && ts.fraction == 0;
  const bool fits = ts.year >= 0 && ts.year <= 9999 && ts.month <= 99 && ts.day <= 99 && ts.hour <= 99 &&
                    ts.minute <= 99 && ts.second <= 99 && ts.fraction < 1000000000u;
  if (!fits) {
    // Beyond the fixed widths (no server sends these): printf's own forms.
    char text[kTimestampTextMax * 2];
    if (dateOnly || midnight)
      std::snprintf(text, sizeof text, "%04d-%02u-%02u", ts.year, ts.month, ts.day);
    else if (ts.fraction == 0)
      std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", ts.year, ts.month, ts.day, ts.hour,
                    ts.minute, ts.second);
    else
      std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%06u", ts.year, ts.month, ts.day, ts.hour,
                    ts.minute, ts.second, static_cast<unsigned>(ts.fraction / 1000));
    const size_t n = std::min(std::strlen(text), kTimestampTextMax);
    std::copy(text, text + n, out);
    return n;
  }
  size_t n = 0;
  const auto digits = [&](unsigned value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      out[n + static_cast<size_t>(i)] = static_cast<char16_t>(u'0' + value % 10);
      value /= 10;
    }
    n += static_cast<size_t>(width);
  };
  digits(static_cast<unsigned>(ts.year), 4);
  out[n++] = u'-';
  digits(ts.month, 2);
  out[n++] = u'-';
  digits(ts.day, 2);
  if (dateOnly || midnight) return n;
  out[n++] = u' ';
  digits(ts.hour, 2);
  out[n++] = u':';
  digits(ts.minute, 2);
  out[n++] = u':';
  digits(ts.second, 2);
  if (ts.fraction == 0) return n;
  out[n++] = u'.';
  digits(ts.fraction / 1000, 6);
  return n;
}

NameRules NameRulesOf(Dialect dialect, std::u16string_view quoteChar, int identifierCase) {
  NameRules rules;
  switch (dialect) {
    case Dialect::SqlServer:
      rules.open = u'[';
      rules.close = u']';
      return rules;
    case Dialect::PostgreSQL:
      rules.fold = NameRules::Fold::Lower;
      return rules;
    case Dialect::Other:
      break;
  }
  const std::u16string_view quote = Trim(quoteChar);
  if (quote.size() != 1) {
    rules.open = rules.close = 0;  // the server quotes no names
  } else {
    rules.open = rules.close = quote[0];
  }
  if (identifierCase == SQL_IC_UPPER) rules.fold = NameRules::Fold::Upper;
  if (identifierCase == SQL_IC_LOWER) rules.fold = NameRules::Fold::Lower;
  return rules;
}

bool ReadTimestampText(std::string_view text, TimestampParts& parts) {
  size_t at = 0;
  const auto number = [&](size_t width, unsigned& out) {
    if (at + width > text.size()) return false;
    out = 0;
    for (size_t i = 0; i < width; ++i) {
      const char c = text[at + i];
      if (c < '0' || c > '9') return false;
      out = out * 10 + static_cast<unsigned>(c - '0');
    }
    at += width;
    return true;
  };
  const auto separator = [&](char c) { return at < text.size() && text[at++] == c; };
  unsigned year = 0;
  TimestampParts p;
  if (!number(4, year) || !separator('-') || !number(2, p.month) || !separator('-') || !number(2, p.day))
    return false;
  p.year = static_cast<int>(year);
  if (at < text.size()) {
    if (!separator(' ') || !number(2, p.hour) || !separator(':') || !number(2, p.minute) || !separator(':') ||
        !number(2, p.second))
      return false;
    if (at < text.size()) {
      if (!separator('.')) return false;
      uint32_t scale = 100000000;
      const size_t first = at;
      for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 9; ++at, scale /= 10)
        p.fraction += static_cast<uint32_t>(text[at] - '0') * scale;
      if (at == first || at != text.size()) return false;  // " BC" and anything else after the time
    }
  }
  static constexpr unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year < 100 || year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > kDays[p.month - 1] ||
      (p.month == 2 && p.day == 29 && !leap) || p.hour > 23 || p.minute > 59 || p.second > 59)
    return false;
  parts = p;
  return true;
}

bool MayChangeDateStyle(std::u16string_view statement) {
  const auto isNameUnit = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c > 0x7F;
  };
  // word (in lower case) anywhere, or only as a word of its own; no copy is
  // made of a statement that names neither.
  const auto has = [&](std::u16string_view word, bool whole) {
    for (size_t i = 0; i + word.size() <= statement.size(); ++i) {
      size_t k = 0;
      while (k < word.size() && Lower(statement[i + k]) == word[k]) ++k;
      if (k < word.size()) continue;
      if (!whole || ((i == 0 || !isNameUnit(statement[i - 1])) &&
                     (i + k == statement.size() || !isNameUnit(statement[i + k]))))
        return true;
    }
    return false;
  };
  return has(u"datestyle", false) || has(u"reset", true) || has(u"discard", true);
}

bool IsTruncatedColumnDef(std::u16string_view columnDef) {
  const std::u16string lower = LowerAscii(Trim(columnDef));
  return lower == u"truncate" || lower == u"truncated";
}

}  // namespace sqldb::drivers::odbc
