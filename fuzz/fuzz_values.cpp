// libFuzzer target for the conversions of outside text and numbers: text
// to numbers, Booleans and dates in every supported date format, any
// double as a date serial, assignment to columns of each type, and the
// literals written into SQL and criteria text.
//
// The input's first byte picks the date settings, the next eight bytes are
// a double (little-endian) and the rest is UTF-8 text. Properties checked:
// a text that reads as a date is a date of years 100 to 9999 that prints
// and reads back as itself; a literal of a text is read back by SQLite as
// that text exactly, and PostgreSQL's form holds no escape that either
// setting of standard_conforming_strings reads differently; a text that
// reads as a Decimal prints a form that reads back as that same Decimal.
// A sqldb::Failure is a fine outcome; anything else escaping (a crash, a
// sanitizer report) is a bug.
#include <sqlite3.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/drivers/sql_literal.h"
#include "platform/recordset/values.h"
#include "source/sql_composition.h"

namespace {

using namespace sqldb;

const Settings& PickSettings(uint8_t which) {
  static const Settings all[] = {
      [] { return Settings{}; }(),
      [] {
        Settings s;
        s.dateFormat = u"dd/mm/yyyy";
        s.dateTimeFormat = u"dd/mm/yyyy hh:nn:ss";
        return s;
      }(),
      [] {
        Settings s;
        s.dateFormat = u"mm/dd/yyyy";
        s.dateTimeFormat = u"mm/dd/yyyy hh:nn";
        return s;
      }(),
      [] {
        Settings s;
        s.dateFormat = u"yyyy/mm/dd";
        s.dateTimeFormat = u"yyyy/mm/dd hh:nn:ss";
        return s;
      }(),
      [] {
        Settings s;
        s.dateFormat = u"dd.mm.yyyy";
        s.dateTimeFormat = u"dd.mm.yyyy hh.nn.ss";
        return s;
      }(),
  };
  return all[which % (sizeof all / sizeof all[0])];
}

template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const Failure&) {
  }
}

void CheckDate(double serial, const Settings& settings) {
  if (!(serial > -657435.0 && serial < 2958466.0)) std::abort();  // years 100 to 9999
  // The text form reads back (as far as it shows the time: a format may
  // drop the seconds), and what it reads back as prints and reads back as
  // itself.
  double once = 0, twice = 0;
  try {
    once = ParseDateText(Variant(DateValue{serial}).ToText(settings), settings);
    twice = ParseDateText(Variant(DateValue{once}).ToText(settings), settings);
  } catch (const Failure&) {
    std::abort();
  }
  if (once != twice) std::abort();
}

// Every conversion of a value; only Failures may come out.
void Convert(const Variant& v, const Settings& settings) {
  Try([&] { (void)v.ToText(settings); });
  Try([&] { (void)v.ToInteger(); });
  Try([&] { (void)v.ToLong(); });
  Try([&] { (void)v.ToLongLong(); });
  Try([&] { (void)v.ToByte(); });
  Try([&] { (void)v.ToSingle(); });
  Try([&] { (void)v.ToDouble(); });
  Try([&] { (void)v.ToCurrency(); });
  Try([&] { (void)v.ToBoolean(); });
  Try([&] { CheckDate(v.ToDate(settings).serial, settings); });
  (void)IsNumeric(v);
  (void)Compare(v, Variant(DateValue{45000.5}));
  (void)Compare(v, Variant(u"2024-01-02"));
  static const DataTypeEnum types[] = {adInteger, adSmallInt, adUnsignedTinyInt, adBigInt, adSingle,
                                       adDouble,  adCurrency, adNumeric,         adBoolean, adDate,
                                       adDBDate,  adDBTimeStamp, adVarChar,      adVarWChar, adChar,
                                       adLongVarWChar, adVarBinary};
  for (DataTypeEnum type : types) {
    drivers::ColumnInfo info;
    info.name = u"c";
    info.type = type;
    info.definedSize = 10;
    Try([&] { (void)detail::ConvertForColumn(info, v, settings); });
  }
  for (auto dialect : {drivers::LiteralDialect::Standard, drivers::LiteralDialect::SQLite,
                       drivers::LiteralDialect::PostgreSQL, drivers::LiteralDialect::SqlServer})
    Try([&] { (void)drivers::SqlLiteral(v, dialect); });
  Try([&] { (void)detail::CriteriaLiteral(v); });
}

// What SQLite reads from the literal of a text.
void CheckSqliteLiteral(const std::u16string& text) {
  std::u16string literal;
  try {
    literal = drivers::SqlLiteral(Variant(text), drivers::LiteralDialect::SQLite);
  } catch (const Failure&) {
    return;  // refused (a lone surrogate)
  }
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    sqlite3_open(":memory:", &d);
    return d;
  }();
  const std::string sql = ToUtf8(u"SELECT " + literal);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK) std::abort();
  if (tail != sql.data() + sql.size()) std::abort();  // one statement, wholly read
  if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_count(stmt) != 1) std::abort();
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  const std::u16string back = FromUtf8(std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))));
  sqlite3_finalize(stmt);
  if (back != text) std::abort();
}

// PostgreSQL's literal: '...' without a backslash, or E'...' whose only
// escapes are \\ and ''; read back, it is the text.
void CheckPostgresLiteral(const std::u16string& text) {
  std::u16string literal;
  try {
    literal = drivers::SqlLiteral(Variant(text), drivers::LiteralDialect::PostgreSQL);
  } catch (const Failure&) {
    return;  // U+0000 or a lone surrogate
  }
  const bool escaped = literal.starts_with(u"E'");
  size_t i = escaped ? 2 : 1;
  if (literal[i - 1] != u'\'') std::abort();
  std::u16string back;
  for (; i < literal.size(); ++i) {
    const char16_t c = literal[i];
    if (c == u'\\') {
      if (!escaped || i + 1 >= literal.size() || literal[i + 1] != u'\\') std::abort();
      back += u'\\';
      ++i;
    } else if (c == u'\'') {
      if (i + 1 < literal.size() && literal[i + 1] == u'\'') {
        back += u'\'';
        ++i;
      } else {
        break;
      }
    } else {
      back += c;
    }
  }
  if (i != literal.size() - 1 || back != text) std::abort();
}

// A Decimal of the text: its text reads back as itself and compares equal.
void CheckDecimal(const std::u16string& text, const Settings& settings) {
  Variant d;
  try {
    d = Variant::Decimal(text);
  } catch (const Failure&) {
    return;
  }
  Variant again;
  try {
    again = Variant::Decimal(d.ToText());
  } catch (const Failure&) {
    std::abort();
  }
  if (!(again == d) || Compare(d, again) != Comparison::Equal) std::abort();
  Convert(d, settings);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Settings& settings = PickSettings(data[0]);
  double number = 0;
  if (size >= 9) std::memcpy(&number, data + 1, sizeof number);
  const std::string_view rest =
      size >= 9 ? std::string_view(reinterpret_cast<const char*>(data) + 9, size - 9) : std::string_view();
  const std::u16string text = FromUtf8(rest);

  Convert(Variant(text), settings);
  Try([&] { CheckDate(ParseDateText(text, settings), settings); });
  Convert(Variant(DateValue{number}), settings);
  Convert(Variant(number), settings);
  int64_t scaled = 0;
  std::memcpy(&scaled, &number, sizeof scaled);
  Convert(Variant(CurrencyValue{scaled}), settings);
  Convert(Variant(scaled), settings);
  CheckDecimal(text, settings);
  Try([&] { Convert(Variant(number).ToDecimal(), settings); });
  Try([&] { (void)DatePartsFromSerial(number); });

  CheckSqliteLiteral(text);
  CheckPostgresLiteral(text);
  // UTF-16 straight from the bytes: U+0000 and lone surrogates too.
  std::u16string units;
  for (size_t i = 0; i + 1 < rest.size(); i += 2)
    units += static_cast<char16_t>(static_cast<uint8_t>(rest[i]) | (static_cast<uint8_t>(rest[i + 1]) << 8));
  CheckSqliteLiteral(units);
  CheckPostgresLiteral(units);
  return 0;
}
