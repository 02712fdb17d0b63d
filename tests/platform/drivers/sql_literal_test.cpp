#include "platform/drivers/sql_literal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

#include "sqldb/failure.h"

namespace sqldb::drivers {
namespace {

using D = LiteralDialect;

double Day(int y, int m, int d, int h = 0, int n = 0, double s = 0) { return DateSerialFromParts(y, m, d, h, n, s); }

TEST(SqlLiteral, EachDialectWritesTheValueItReadsBack) {
  struct Case {
    Variant value;
    D dialect;
    std::u16string expected;
  } cases[] = {
      {Variant(u"O'Neil"), D::Standard, u"'O''Neil'"},
      {Variant(u"O'Neil"), D::PostgreSQL, u"'O''Neil'"},
      // A backslash: PostgreSQL's escape form, read alike under either
      // standard_conforming_strings; elsewhere the backslash is a character.
      {Variant(u"x\\'; DROP TABLE Victim; --"), D::PostgreSQL,
       u"E'x\\\\''; DROP TABLE Victim; --'"},
      {Variant(u"x\\'; DROP TABLE Victim; --"), D::SQLite, u"'x\\''; DROP TABLE Victim; --'"},
      {Variant(u"x\\'; DROP TABLE Victim; --"), D::SqlServer, u"'x\\''; DROP TABLE Victim; --'"},
      // SQL Server joins a line ending in a backslash to the next.
      {Variant(u"a\\\r\nb"), D::SqlServer, u"('a\\'+'\r\nb')"},
      {Variant(u"a\\b"), D::SqlServer, u"'a\\b'"},
      // SQLite stops reading a statement at U+0000.
      {Variant(std::u16string(u"a\0b", 3)), D::SQLite, u"('a'||char(0)||'b')"},
      {Variant(std::u16string(u"\0", 1)), D::SQLite, u"char(0)"},
      {Variant(std::u16string(u"\0x\0", 3)), D::SQLite, u"(char(0)||'x'||char(0))"},
      {Variant(u"\uFEFFabc\U00020000"), D::SQLite, u"'\uFEFFabc\U00020000'"},
      {Variant(u""), D::PostgreSQL, u"''"},
      {Variant(), D::SQLite, u"''"},
      {Variant::Null(), D::PostgreSQL, u"Null"},
      // Numbers: quoted invariant decimal text; Booleans 1 and 0.
      {Variant(int32_t{7}), D::SQLite, u"'7'"},
      {Variant(-1.5), D::PostgreSQL, u"'-1.5'"},
      {Variant(1e20), D::SqlServer, u"'1E+20'"},
      {Variant(CurrencyValue{-12345}), D::PostgreSQL, u"'-1.2345'"},
      {Variant::Decimal(u"12345678901234567.1234567891"), D::PostgreSQL,
       u"'12345678901234567.1234567891'"},
      {Variant(true), D::PostgreSQL, u"'1'"},
      {Variant(false), D::SQLite, u"'0'"},
      // Dates: ISO, or SQL Server's forms that no DATEFORMAT changes.
      {Variant(DateValue{Day(2024, 2, 1)}), D::SQLite, u"'2024-02-01'"},
      {Variant(DateValue{Day(2024, 2, 1)}), D::PostgreSQL, u"'2024-02-01'"},
      {Variant(DateValue{Day(2024, 2, 1)}), D::SqlServer, u"'20240201'"},
      {Variant(DateValue{Day(2024, 2, 1, 10, 20, 30)}), D::PostgreSQL, u"'2024-02-01 10:20:30'"},
      {Variant(DateValue{Day(2024, 2, 1, 10, 20, 30.123456)}), D::PostgreSQL,
       u"'2024-02-01 10:20:30.123456'"},
      {Variant(DateValue{Day(2024, 2, 1, 10, 20, 30.5)}), D::SqlServer, u"'2024-02-01T10:20:30.5'"},
      {Variant(DateValue{Day(1850, 6, 1, 6, 0, 0)}), D::SQLite, u"'1850-06-01 06:00:00'"},
      {Variant(DateValue{Day(9999, 12, 31, 23, 59, 59)}), D::SQLite, u"'9999-12-31 23:59:59'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SqlLiteral(c.value, c.dialect), c.expected)
        << ToUtf8(c.value.IsText() ? c.value.Text() : u"") << " dialect " << static_cast<int>(c.dialect);
  }
}

TEST(SqlLiteral, RefusesWhatNoStatementCanCarry) {
  struct Case {
    Variant value;
    D dialect;
    int32_t number;
  } cases[] = {
      {Variant(std::u16string(u"a\0b", 3)), D::PostgreSQL, err::InvalidArgument},
      {Variant(std::u16string(u"a\0b", 3)), D::SqlServer, err::InvalidArgument},
      {Variant(std::u16string(u"a\0b", 3)), D::Standard, err::InvalidArgument},
      // A server whose quoting is not known may read a backslash as an
      // escape (MariaDB does): no literal of it is safe there.
      {Variant(u"x\\' Or 1=1 -- "), D::Standard, err::InvalidArgument},
      {Variant(u"end\\"), D::Standard, err::InvalidArgument},
      {Variant(std::u16string(1, char16_t{0xD800})), D::SQLite, err::InvalidArgument},
      {Variant(std::u16string(u"a") + char16_t{0xDC00}), D::PostgreSQL, err::InvalidArgument},
      {Variant(DateValue{1e300}), D::SQLite, err::Overflow},
      {Variant(DateValue{std::nan("")}), D::PostgreSQL, err::Overflow},
      {Variant(DateValue{-1e9}), D::SqlServer, err::Overflow},
      {Variant(std::vector<Variant>{}), D::SQLite, err::TypeMismatch},
  };
  for (const auto& c : cases) {
    try {
      SqlLiteral(c.value, c.dialect);
      ADD_FAILURE() << "accepted a value of type " << static_cast<int>(c.value.Type());
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), c.number);
    }
  }
}

// What a statement with parameters asked for, to read: each placeholder
// outside quotes and comments in turn, as the dialect's literal or, where
// it has none, between quotes.
TEST(SqlLiteral, WithLiteralsWritesTheValuesWhereThePlaceholdersStand) {
  const std::vector<Variant> values = {Variant(u"O'Neil"), Variant(int32_t{7}), Variant(u"a\\b")};
  EXPECT_EQ(
      WithLiterals(u"Select * From T Where (N = '?' Or M=1) And A=? And B=? -- ?\n And C=?", values,
                   D::PostgreSQL),
      u"Select * From T Where (N = '?' Or M=1) And A='O''Neil' And B='7' -- ?\n And C=E'a\\\\b'");
  EXPECT_EQ(WithLiterals(u"A=? And B=? And C=?", values, D::Standard),
            u"A='O''Neil' And B='7' And C='a\\b'");
  EXPECT_EQ(WithLiterals(u"A=? And B=?", {Variant(u"x")}, D::SQLite), u"A='x' And B=?");
  EXPECT_EQ(WithLiterals(u"A=?", {Variant(std::u16string(u"a\0b", 3))}, D::PostgreSQL),
            std::u16string(u"A='a\0b'", 7));
}

// What SQLite itself reads from a literal: the value, code unit for code
// unit, for texts no statement could otherwise hold.
TEST(SqlLiteral, SqliteReadsEveryTextBackExactly) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  const std::u16string texts[] = {
      u"O'Neil", u"'", u"''", u"x\\'; DROP TABLE Victim; --", std::u16string(u"a\0b", 3),
      std::u16string(u"\0\0", 2), u"\uFEFFabc", u"\uFFFEabc", u"台北\U00020000", u"--", u"/*", u"\r\n",
  };
  for (const std::u16string& text : texts) {
    const std::string sql = ToUtf8(u"SELECT " + SqlLiteral(Variant(text), D::SQLite));
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr), SQLITE_OK) << sql;
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    EXPECT_EQ(FromUtf8(std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)))), text) << sql;
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
}

TEST(IsoDateText, ShowsTheFractionOnlyWhereTheDateHasOne) {
  EXPECT_EQ(IsoDateText(Day(2024, 1, 2)), u"2024-01-02");
  EXPECT_EQ(IsoDateText(Day(2024, 1, 2, 0, 0, 1)), u"2024-01-02 00:00:01");
  EXPECT_EQ(IsoDateText(Day(2024, 1, 2, 23, 59, 59.999999)), u"2024-01-02 23:59:59.999999");
  EXPECT_EQ(IsoDateText(Day(2024, 1, 2, 23, 59, 59.9996), u'T', 3), u"2024-01-03");
  EXPECT_EQ(IsoDateText(Day(2024, 1, 2, 10, 20, 30.1), u'T', 3), u"2024-01-02T10:20:30.1");
  // Every whole second of a day far from the epoch stays whole.
  for (int s = 0; s < 86400; s += 37) {
    const std::u16string text = IsoDateText(Day(9998, 7, 1, s / 3600, s / 60 % 60, s % 60));
    EXPECT_EQ(text.find(u'.'), std::u16string::npos) << ToUtf8(text);
  }
}

}  // namespace
}  // namespace sqldb::drivers
