/*
 * Writes values as SQL literals for one database's dialect, and fills a statement's '?'
 * placeholders with them so that it can be read. SqlLiteral chooses the form by the value's type:
 * texts are checked for broken surrogates, then quoted, cut into joined parts or refused as the
 * dialect requires; dates become ISO text; numbers become quoted text. A value that has no
 * faithful literal leaves as a Failure instead of an altered text. WithLiterals walks the
 * statement token by token and catches that Failure, putting a plainly quoted text in its place.
 * No state is kept between calls.
 */
#include "platform/drivers/sql_literal.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/drivers/dialect.h"
#include "sqldb/failure.h"

namespace sqldb::drivers {
namespace {

constexpr char16_t kSource[] = u"sqldb.Connection";

// Widens byte by byte, so it is right for ASCII only; the callers here pass digits and date
// punctuation.
std::u16string Ascii(const char* text) {
  std::u16string out;
  for (; *text; ++text) out += static_cast<char16_t>(*text);
  return out;
}

const char16_t* DialectName(LiteralDialect dialect) {
  switch (dialect) {
    case LiteralDialect::SQLite: return u"SQLite";
    case LiteralDialect::PostgreSQL: return u"PostgreSQL";
    case LiteralDialect::SqlServer: return u"SQL Server";
    default: return u"this database";
  }
}

// Callers carry on after the call as if the refused character cannot be present, so this must not
// return.
[[noreturn]] void Refuse(std::u16string what, LiteralDialect dialect) {
  throw Failure(err::InvalidArgument, kSource,
                u"The value cannot be written in a statement of " + std::u16string(DialectName(dialect)) +
                    u": " + what);
}

// Throws for a surrogate without its partner.
void CheckSurrogates(std::u16string_view text, LiteralDialect dialect) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A high unit followed by a low one is stepped over as a pair, so the low half is not tested
    // alone. D83D DE00 passes, while DE00 D83D is refused at its first unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF)
      Refuse(u"the text holds a lone surrogate code unit, which no database stores as text.", dialect);
  }
}

// '...' with quotes doubled (and backslashes too when escaped).
std::u16string Quoted(std::u16string_view text, bool doubleBackslashes) {
  std::u16string out;
  out.reserve(text.size() + 2);
  out += u'\'';
  for (char16_t c : text) {
    out += c;
    if (c == u'\'' || (doubleBackslashes && c == u'\\')) out += c;
  }
  out += u'\'';
  return out;
}

// Parts joined by the dialect's concatenation operator; one part needs no
// parentheses.
std::u16string Joined(const std::vector<std::u16string>& parts, std::u16string_view op) {
  // The parentheses keep the concatenation a single operand wherever the literal is placed.
  // Callers pass at least one part; an empty list would give "()".
  if (parts.size() == 1) return parts.front();
  std::u16string out = u"(";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += op;
    out += parts[i];
  }
  return out + u")";
}

std::u16string TextLiteral(std::u16string_view text, LiteralDialect dialect) {
  CheckSurrogates(text, dialect);
  const bool hasNul = text.find(u'\0') != std::u16string_view::npos;
  switch (dialect) {
    case LiteralDialect::SQLite: {
      if (!hasNul) return Quoted(text, false);
      std::vector<std::u16string> parts;
      size_t start = 0;
      // Runs one step past the end to flush the last stretch of text. 'a', U+0000, 'b' gives
      // ('a'||char(0)||'b'); neighbouring U+0000s add no empty strings between them, and a lone
      // one gives just char(0).
      for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\0') continue;
        if (i > start) parts.push_back(Quoted(text.substr(start, i - start), false));
        if (i < text.size()) parts.push_back(u"char(0)");
        start = i + 1;
      }
      return Joined(parts, u"||");
    }
    case LiteralDialect::PostgreSQL:
      if (hasNul) Refuse(u"PostgreSQL text cannot hold the character U+0000.", dialect);
      if (text.find(u'\\') == std::u16string_view::npos) return Quoted(text, false);
      return u"E" + Quoted(text, true);
    case LiteralDialect::SqlServer: {
      if (hasNul) Refuse(u"the text holds the character U+0000.", dialect);
      std::vector<std::u16string> parts;
      size_t start = 0;
      // The cut falls between the backslash and the line break, so the two never stand together in
      // one literal. A backslash at the very end needs no cut, since the closing quote follows it.
      for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\\' && (text[i + 1] == u'\r' || text[i + 1] == u'\n')) {
          parts.push_back(Quoted(text.substr(start, i + 1 - start), false));
          start = i + 1;
        }
      }
      // Runs even when nothing was cut, so an empty text still gives ''.
      parts.push_back(Quoted(text.substr(start), false));
      return Joined(parts, u"+");
    }
    case LiteralDialect::Standard:
      break;
  }
  if (hasNul) Refuse(u"the text holds the character U+0000.", dialect);
  if (text.find(u'\\') != std::u16string_view::npos)
    Refuse(u"the text holds a backslash, which this database may read as an escape character.",
           dialect);
  return Quoted(text, false);
}

}  // namespace

std::u16string IsoDateText(double serial, char16_t separator, int fractionDigits) {
  const DateParts check = DatePartsFromSerial(serial);  // failure 6 outside the platform's dates
  (void)check;
  // Before 1899-12-30 the day counts down while the time of day counts up,
  // so the time is the fraction's magnitude either way.
  const double whole = std::trunc(serial);
  // Serial -1.25 is day -1 and fraction 0.25: 1899-12-29 at 06:00.
  const double fraction = std::fabs(serial - whole);
  constexpr int64_t kMicrosPerDay = 86400000000;
  int64_t micros = std::llround(fraction * static_cast<double>(kMicrosPerDay));
  // A whole second stored as a serial is off by up to half a unit in the
  // last place of the double; that error never shows as a fraction.
  const double ulpMicros =
      (std::nextafter(std::fabs(serial), std::numeric_limits<double>::infinity()) - std::fabs(serial)) *
      static_cast<double>(kMicrosPerDay);
  // For serial 45000 the last place is worth about 0.63 microseconds, so this is 0; near 2958465
  // it is about 40.23, so a time within 40 microseconds of a whole second snaps to it.
  const int64_t tolerance = static_cast<int64_t>(ulpMicros);  // 0 where a microsecond is finer
  const int64_t nearestSecond = (micros + 500000) / 1000000 * 1000000;
  if (std::llabs(micros - nearestSecond) <= tolerance) micros = nearestSecond;
  // At most fractionDigits digits.
  int64_t unit = 1;
  // Three digits give a unit of 1000, so 1234567 microseconds round to 1235000. From six digits up
  // the unit stays 1.
  for (int d = fractionDigits; d < 6; ++d) unit *= 10;
  micros = (micros + unit / 2) / unit * unit;
  double day = whole;
  // Rounding can fill the day: 45000.999999999 with three digits reaches 24:00 and becomes
  // midnight of day 45001.
  if (micros >= kMicrosPerDay) {
    // Midnight of the next calendar day (whichever side of the epoch), or
    // the last moment of the last day.
    if (day >= 2958465.0) {
      // 9999-12-31 has no next day to carry into; with three digits the time stays at
      // 23:59:59.999.
      micros = kMicrosPerDay - unit;
    } else {
      micros -= kMicrosPerDay;
      day += 1;
    }
  }
  const DateParts p = DatePartsFromSerial(day);
  const int64_t seconds = micros / 1000000;
  int64_t rest = micros % 1000000;
  char text[64];
  // SqlLiteral recognises a date without a time by the ten characters this returns.
  if (micros == 0) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
    return Ascii(text);
  }
  std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", p.year, p.month, p.day,
                static_cast<char>(separator), static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  std::u16string out = Ascii(text);
  if (rest != 0) {
    char digits[8];
    // The leading zeros carry the place value: 1500 microseconds are "001500", which trims to
    // ".0015".
    std::snprintf(digits, sizeof digits, "%06d", static_cast<int>(rest));
    std::string f(digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += u'.';
    out += Ascii(f.c_str());
  }
  return out;
}

std::u16string SqlLiteral(const Variant& value, LiteralDialect dialect) {
  switch (value.Type()) {
    case VarType::Null:
      return u"Null";
    case VarType::Empty:
      return u"''";
    case VarType::String:
      return TextLiteral(value.Text(), dialect);
    case VarType::Boolean:
      return value.ToBoolean() ? u"'1'" : u"'0'";
    case VarType::Date: {
      const double serial = value.DateSerial();
      if (dialect != LiteralDialect::SqlServer) return u"'" + IsoDateText(serial) + u"'";
      std::u16string iso = IsoDateText(serial, u'T', 3);
      // Ten characters mean no time part: 2024-03-05 becomes 20240305. With a time, the hyphens
      // stay.
      if (iso.size() == 10) iso = iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
      return u"'" + iso + u"'";
    }
    case VarType::Object:
    case VarType::Array:
      throw Failure(err::TypeMismatch, kSource,
                    u"Type mismatch: an object or an array cannot be written in a statement");
    default:
      // Numbers: the platform's text form, which has a '.' whatever the
      // display settings, quoted as the text of a key value.
      return Quoted(value.ToText(), false);
  }
}

std::u16string WithLiterals(std::u16string_view statement, const std::vector<Variant>& values,
                            LiteralDialect dialect) {
  std::u16string out;
  out.reserve(statement.size() + 16 * values.size());
  size_t next = 0;
  for (size_t pos = 0; pos < statement.size();) {
    const dialect::Token t = dialect::NextToken(statement, pos);
    // A '?' inside quotes or a comment belongs to a longer token and is copied as it stands, as is
    // one left over once the values run out.
    if (t.kind == dialect::TokenKind::Punct && statement[t.begin] == u'?' && next < values.size()) {
      const Variant& value = values[next++];
      try {
        // The literal is complete before it is appended, so a Failure leaves nothing half-written
        // in out.
        out += SqlLiteral(value, dialect);
      } catch (const Failure&) {
        std::u16string text;
        try {
          text = value.ToText();
        } catch (const Failure&) {
          // A value without a text form shows as '?' in quotes, which tells it from an unfilled
          // placeholder.
          text = u"?";
        }
        out += Quoted(text, false);
      }
    } else {
      out.append(statement.substr(t.begin, t.end - t.begin));
    }
    pos = t.end;
  }
  return out;
}

}  // namespace sqldb::drivers
