// What the ODBC driver decides from text alone: no server needed.
#if SQLDB_WITH_ODBC
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdio>
#include <cstring>

#include "platform/drivers/connection_string.h"
#include "platform/drivers/odbc/odbc_dialect.h"
#include "platform/drivers/odbc/odbc_driver.h"
#include "platform/drivers/odbc/postgres_dialect.h"
#include "platform/drivers/odbc/shape_memo.h"
#include "platform/drivers/odbc/sqlserver_mapping.h"

namespace sqldb::drivers::odbc {
namespace {

// How each server compares a column's texts, by dialect, type and type name.
TEST(OdbcColumnCollation, FollowsEachServersRules) {
  const Collation exact{}, padded{LikeCase::Exact, true}, caseBlind{LikeCase::Broad, true};
  const struct {
    Dialect dialect;
    DataTypeEnum type;
    std::u16string_view typeName;
    Collation expected;
  } cases[] = {
      {Dialect::PostgreSQL, adWChar, u"char", padded},  // char(n) as psqlODBC names it
      {Dialect::PostgreSQL, adVarWChar, u"bpchar", padded},
      {Dialect::PostgreSQL, adVarWChar, u"varchar", exact},
      {Dialect::PostgreSQL, adLongVarWChar, u"text", exact},
      {Dialect::PostgreSQL, adInteger, u"int4", exact},
      {Dialect::SqlServer, adVarWChar, u"nvarchar", caseBlind},
      {Dialect::SqlServer, adChar, u"char", caseBlind},
      {Dialect::SqlServer, adInteger, u"int", exact},
      {Dialect::Other, adVarChar, u"varchar", exact},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.typeName));
    EXPECT_EQ(ColumnCollation(c.dialect, c.type, c.typeName), c.expected);
  }
}

TEST(OdbcConnectionString, MapsSqlServerStringsToFreeTds) {
  struct Case {
    std::u16string_view in, out;
  };
  const Case cases[] = {
      {u"Provider=SQLOLEDB;Data Source=db1;Initial Catalog=Shop;User ID=sa;Password=Secr3t!",
       u"Driver={FreeTDS};Server=db1;Port=1433;Database=Shop;Uid=sa;Pwd=Secr3t!;TDS_Version=7.4;ClientCharset=UTF-8"},
      {u"provider=sqlncli11; data source = 10.0.0.5,14330 ;initial catalog=Shop;user id=app;password=\"a;b\"",
       u"Driver={FreeTDS};Server=10.0.0.5;Port=14330;Database=Shop;Uid=app;Pwd={a;b};TDS_Version=7.4;ClientCharset=UTF-8"},
      {u"Provider=SQLOLEDB.1;Integrated Security=SSPI;Data Source=srv\\SQLEXPRESS;Initial Catalog=Shop",
       u"Driver={FreeTDS};Server=srv\\SQLEXPRESS;Database=Shop;Trusted_Connection=Yes;TDS_Version=7.4;ClientCharset=UTF-8"},
      {u"Provider=SQLNCLI;Data Source=(local);User ID=sa;Password=x;ODBC Driver=ODBC Driver 18 for SQL Server",
       u"Driver={ODBC Driver 18 for SQL Server};Server=localhost;Port=1433;Uid=sa;Pwd=x;TDS_Version=7.4;ClientCharset=UTF-8"},
      // Strings for unixODBC pass as given.
      {u"Driver={PostgreSQL Unicode};Server=h;Pwd=pw", u"Driver={PostgreSQL Unicode};Server=h;Pwd=pw"},
      {u"DSN=Shop;Provider=SQLOLEDB", u"DSN=Shop;Provider=SQLOLEDB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.in));
    EXPECT_EQ(ToUtf8(MapConnectionString(c.in).connectionString), ToUtf8(c.out));
  }
  EXPECT_EQ(MapConnectionString(u"Provider=SQLOLEDB;Data Source=a;Password=Secr3t!").password, u"Secr3t!");
  EXPECT_EQ(MapConnectionString(u"Driver=x;PWD=pw").password, u"pw");
  EXPECT_EQ(MapConnectionString(u"Provider=SQLOLEDB;Data Source=a", u"MyTds").connectionString.substr(0, 14),
            u"Driver={MyTds}");
}

TEST(OdbcConnectionString, NeverShowsThePassword) {
  try {
    MapConnectionString(u"Provider=SQLOLEDB;Initial Catalog=Shop;User ID=sa;Password=Secr3t!");
    FAIL() << "a string without a server must be refused";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::InvalidConnection);
    EXPECT_EQ(f.Description().find(u"Secr3t!"), std::u16string::npos);
  }
  // No driver to talk to: the failure names the problem, never the password.
  try {
    OpenOdbcDriver(u"Driver=/nonexistent/libnosuch.so;Server=h;Uid=u;Pwd=Secr3t!");
    FAIL() << "connecting through a missing driver must fail";
  } catch (const ProviderFailure& f) {
    EXPECT_EQ(f.Number(), 3706) << f.what();  // provider cannot be found
    EXPECT_EQ(f.Description().find(u"Secr3t!"), std::u16string::npos);
    for (const auto& r : f.Records()) EXPECT_EQ(r.description.find(u"Secr3t!"), std::u16string::npos);
  }
  EXPECT_EQ(BlankSecret(u"login Secr3t! failed, Secr3t!", u"Secr3t!"), u"login **** failed, ****");
}

TEST(OdbcConnectionString, SplitsQuotedValues) {
  // ADO-style strings are read leniently.
  const auto pairs = ConnectionString::Parse(u" A = 1 ;B='x;y';C={p}}q};;noequals;D=",
                                             ConnectionString::Reading::Lenient)
                         .Parts();
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0].key, u"A");
  EXPECT_EQ(pairs[0].value, u"1");
  EXPECT_EQ(pairs[1].value, u"x;y");
  EXPECT_EQ(pairs[2].value, u"p}q");
  EXPECT_EQ(pairs[3].value, u"");
  // What the strict reading refuses, the lenient one reads as far as it can.
  struct Case {
    std::u16string text;
    std::vector<std::u16string> keysAndValues;
  };
  const Case cases[] = {
      {u"Pwd='open", {u"Pwd", u"open"}},
      {u"A=\"x\"junk;B=2", {u"A", u"x", u"B", u"2"}},
      {u"=x;B=2", {u"B", u"2"}},
      {u"A='it''s'", {u"A", u"it's"}},
      {u"A={x}y;B=1", {u"A", u"x", u"B", u"1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    std::vector<std::u16string> read;
    const ConnectionString cs = ConnectionString::Parse(c.text, ConnectionString::Reading::Lenient);
    for (const auto& part : cs.Parts()) {
      read.push_back(part.key);
      read.push_back(part.value);
    }
    EXPECT_EQ(read, c.keysAndValues);
  }
  EXPECT_TRUE(IsSqlServerProviderString(u"Provider=MSOLEDBSQL;Data Source=x"));
  EXPECT_FALSE(IsSqlServerProviderString(u"Provider=SQLOLEDB;Driver={FreeTDS}"));
  EXPECT_FALSE(IsSqlServerProviderString(u"Data Source=x.db"));
}

TEST(OdbcDialect, ComesFromTheDbmsName) {
  EXPECT_EQ(DialectFromDbmsName(u"Microsoft SQL Server"), Dialect::SqlServer);
  EXPECT_EQ(DialectFromDbmsName(u"PostgreSQL"), Dialect::PostgreSQL);
  EXPECT_EQ(DialectFromDbmsName(u"SQLite"), Dialect::Other);
  EXPECT_FALSE(RewritesTop(Dialect::SqlServer));
  EXPECT_TRUE(RewritesTop(Dialect::PostgreSQL));
  EXPECT_TRUE(RewritesTop(Dialect::Other));
}

TEST(OdbcDialect, ClassifiesDiagnostics) {
  struct Case {
    std::u16string_view state;
    int32_t native;
    std::u16string_view message;
    DiagKind kind;
  };
  const Case cases[] = {
      {u"23505", 1, u"ERROR: duplicate key value violates unique constraint \"customer_pkey\"", DiagKind::DuplicateKey},
      {u"23000", 2627, u"Violation of PRIMARY KEY constraint", DiagKind::DuplicateKey},
      {u"23000", 2601, u"Cannot insert duplicate key row", DiagKind::DuplicateKey},
      {u"23000", 547, u"The INSERT statement conflicted with the FOREIGN KEY constraint", DiagKind::Other},
      {u"23502", 1, u"null value in column violates not-null constraint", DiagKind::Other},
      {u"HY000", 19, u"[SQLite]UNIQUE constraint failed: Customer.CustNo (19)", DiagKind::DuplicateKey},
      {u"HY000", 19, u"[SQLite]NOT NULL constraint failed", DiagKind::Other},
      {u"08S01", 20009, u"Unable to connect: Adaptive Server is unavailable", DiagKind::ConnectionLost},
      {u"08001", 101, u"connection refused", DiagKind::ConnectionLost},
      {u"57P01", 1, u"terminating connection due to administrator command", DiagKind::ConnectionLost},
      {u"HY000", 26, u"server closed the connection unexpectedly", DiagKind::ConnectionLost},
      {u"HY000", 1, u"no connection to the server", DiagKind::ConnectionLost},
      {u"55P03", 1, u"ERROR: canceling statement due to lock timeout", DiagKind::Locked},
      {u"55P03", 1, u"ERROR: could not obtain lock on row in relation \"customer\"", DiagKind::Locked},
      {u"40P01", 1, u"ERROR: deadlock detected", DiagKind::Locked},
      {u"40001", 1, u"ERROR: could not serialize access due to concurrent update", DiagKind::Other},
      {u"55000", 1, u"ERROR: object not in prerequisite state", DiagKind::Other},
      {u"42P01", 1, u"relation \"nosuch\" does not exist", DiagKind::Other},
      {u"42601", 1, u"syntax error at or near \"1\"", DiagKind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.message));
    EXPECT_EQ(ClassifyDiagnostic(c.state, c.native, c.message), c.kind);
  }
}

// Which statements of the host's leave a PostgreSQL session's transaction
// block as it was, so that a save need not ask again whether the host has
// one open: one plain SELECT, nothing else.
TEST(OdbcDialect, OnlyOnePlainSelectKeepsTheTransactionState) {
  struct Case {
    std::u16string_view statement;
    bool keeps;
  } cases[] = {
      {u"SELECT * FROM t WHERE k='a'", true},
      {u"  select 1;", true},
      {u"(SELECT 1) UNION (SELECT 2)", true},
      {u"/* begin */ SELECT ';begin' -- commit", true},
      {u"SELECT 1; BEGIN", false},
      {u"SELECT 1;\ncommit", false},
      {u"BEGIN", false},
      {u"begin transaction", false},
      {u"START TRANSACTION", false},
      {u"COMMIT", false},
      {u"ROLLBACK", false},
      {u"UPDATE t SET v=1", false},
      {u"WITH x AS (SELECT 1) SELECT * FROM x", false},
      {u"CALL p()", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PostgresKeepsTransactionState(c.statement), c.keeps) << ToUtf8(c.statement);
  }
}

TEST(OdbcDialect, ParsesDefaults) {
  // How PostgreSQL writes a float8 default of 1.5e308: a numeric of 309 digits.
  const std::u16string quotedHuge = u"'15" + std::u16string(307, u'0') + u"'::numeric";
  struct Case {
    Dialect dialect;
    std::optional<std::u16string_view> def;
    Variant value;
    std::u16string_view expression;
    bool autoIncrement;
  };
  const Case cases[] = {
      {Dialect::PostgreSQL, u"'N/A'::character varying", Variant(u"N/A"), u"", false},
      {Dialect::PostgreSQL, u"'it''s'::text", Variant(u"it's"), u"", false},
      {Dialect::PostgreSQL, u"0", Variant(int32_t{0}), u"", false},
      {Dialect::PostgreSQL, u"'-1'::integer", Variant(int32_t{-1}), u"", false},
      {Dialect::PostgreSQL, u"12.50", Variant(12.5), u"", false},
      {Dialect::PostgreSQL, u"NULL::character varying", Variant::Null(), u"", false},
      {Dialect::PostgreSQL, u"true", Variant(true), u"", false},
      {Dialect::PostgreSQL, u"nextval('customer_id_seq'::regclass)", Variant(), u"", true},
      {Dialect::PostgreSQL, u"CURRENT_TIMESTAMP", Variant(), u"CURRENT_TIMESTAMP", false},
      {Dialect::PostgreSQL, u"now()", Variant(), u"now()", false},
      {Dialect::PostgreSQL, u"'2024-01-15'::date", Variant(u"2024-01-15"), u"", false},
      {Dialect::PostgreSQL, std::nullopt, Variant(), u"", false},
      // A numeric constant with all its digits, however many.
      {Dialect::PostgreSQL, quotedHuge, Variant(1.5e308), u"", false},
      {Dialect::PostgreSQL, std::u16string_view(quotedHuge).substr(1, 309), Variant(1.5e308), u"", false},
      {Dialect::PostgreSQL, u"'9007199254740993'::bigint", Variant(int64_t{9007199254740993}), u"", false},
      {Dialect::SqlServer, u"('N/A')", Variant(u"N/A"), u"", false},
      {Dialect::SqlServer, u"(N'台北')", Variant(u"台北"), u"", false},
      {Dialect::SqlServer, u"((0))", Variant(int32_t{0}), u"", false},
      {Dialect::SqlServer, u"((-2.5))", Variant(-2.5), u"", false},
      {Dialect::SqlServer, u"(NULL)", Variant::Null(), u"", false},
      {Dialect::SqlServer, u"(getdate())", Variant(), u"getdate()", false},
      {Dialect::SqlServer, u"((1)+(2))", Variant(), u"(1)+(2)", false},
      {Dialect::SqlServer, u"", Variant(), u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.def ? ToUtf8(*c.def) : "<none>");
    const ParsedDefault parsed = ParseColumnDefault(c.dialect, c.def);
    EXPECT_TRUE(parsed.value == c.value) << ToUtf8(parsed.value.IsText() ? parsed.value.Text() : u"(not text)");
    EXPECT_EQ(ToUtf8(parsed.expression), ToUtf8(c.expression));
    EXPECT_EQ(parsed.autoIncrement, c.autoIncrement);
  }
}

// psqlODBC's text of a date: only a valid date of the years 100 to 9999
// reads; what psqlODBC writes when it could not read the server's text
// (zeros, a year below 100, " BC") does not, so no other date is shown.
TEST(OdbcDialect, ReadsOnlyTheDatesPsqlodbcReadItself) {
  struct Case {
    std::string_view text;
    bool reads;
    TimestampParts parts;
  } cases[] = {
      {"2024-01-02", true, {2024, 1, 2, 0, 0, 0, 0}},
      {"2024-01-02 10:11:12", true, {2024, 1, 2, 10, 11, 12, 0}},
      {"2024-01-02 02:00:00.5", true, {2024, 1, 2, 2, 0, 0, 500000000}},
      {"9999-12-31 23:59:59.999999", true, {9999, 12, 31, 23, 59, 59, 999999000}},
      {"0100-01-01", true, {100, 1, 1, 0, 0, 0, 0}},
      {"2024-02-29", true, {2024, 2, 29, 0, 0, 0, 0}},
      {"1000-00-00", false, {}},                 // 10000-01-01
      {"5874-00-00", false, {}},                 // 5874897-12-31
      {"0000-00-00", false, {}},                 // 'infinity'
      {"0000-00-00 00:00:00", false, {}},        // another DateStyle, or a year past 9999
      {"0002-00-00", false, {}},                 // 'SQL, DMY': 02/01/2024
      {"0001-02-20", false, {}},                 // 'Postgres, MDY': 01-02-2024
      {"0050-01-01", false, {}},                 // before the platform's dates
      {"4713-01-01 00:00:00 BC", false, {}},
      {"9999-01-01 00:00:00 BC", false, {}},     // '-infinity'
      {"2023-02-29", false, {}},
      {"2024-13-01", false, {}},
      {"2024-01-02 24:00:00", false, {}},
      {"2024-01-02 10:11", false, {}},
      {"2024-01-02 10:11:12.", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    TimestampParts parts;
    ASSERT_EQ(ReadTimestampText(c.text, parts), c.reads);
    if (!c.reads) continue;
    EXPECT_EQ(parts.year, c.parts.year);
    EXPECT_EQ(parts.month, c.parts.month);
    EXPECT_EQ(parts.day, c.parts.day);
    EXPECT_EQ(parts.hour, c.parts.hour);
    EXPECT_EQ(parts.minute, c.parts.minute);
    EXPECT_EQ(parts.second, c.parts.second);
    EXPECT_EQ(parts.fraction, c.parts.fraction);
  }
}

TEST(OdbcDialect, StatementsThatMayChangeDateStyle) {
  for (std::u16string_view text : {u"set datestyle = 'SQL, DMY'", u"SET DateStyle TO German",
                                   u"select set_config('DATESTYLE', 'SQL', false)", u"RESET ALL",
                                   u"reset datestyle", u"DISCARD ALL", u"begin; reset all; commit"})
    EXPECT_TRUE(MayChangeDateStyle(text)) << ToUtf8(text);
  for (std::u16string_view text : {u"select * from Customer where CustNo = 'C01'", u"select * from reset_log",
                                   u"update discarded set n = 1", u"set search_path = public"})
    EXPECT_FALSE(MayChangeDateStyle(text)) << ToUtf8(text);
  EXPECT_TRUE(IsTruncatedColumnDef(u"TRUNCATE"));
  EXPECT_TRUE(IsTruncatedColumnDef(u"TRUNCATED"));
  EXPECT_FALSE(IsTruncatedColumnDef(u"'TRUNCATE'::text"));
}

TEST(OdbcDialect, MapsColumnTypes) {
  struct Case {
    int sqlType;
    int64_t size;
    int digits;
    std::u16string_view typeName;
    DataTypeEnum type;
    int32_t definedSize;
    int precision, scale;
  };
  const Case cases[] = {
      {SQL_WVARCHAR, 40, 0, u"varchar", adVarWChar, 40, 0, 0},
      {SQL_VARCHAR, 10, 0, u"varchar(10)", adVarChar, 10, 0, 0},
      {SQL_WCHAR, 5, 0, u"nchar", adWChar, 5, 0, 0},
      {SQL_WLONGVARCHAR, 8190, 0, u"text", adLongVarWChar, kUnboundedSize, 0, 0},
      {SQL_LONGVARCHAR, 65536, 0, u"TEXT", adLongVarChar, kUnboundedSize, 0, 0},
      {SQL_WVARCHAR, 0, 0, u"nvarchar", adLongVarWChar, kUnboundedSize, 0, 0},  // nvarchar(max)
      {SQL_INTEGER, 10, 0, u"int4", adInteger, 4, 0, 0},
      {SQL_INTEGER, 10, 0, u"int identity", adInteger, 4, 0, 0},
      {SQL_SMALLINT, 5, 0, u"int2", adSmallInt, 2, 0, 0},
      {SQL_TINYINT, 3, 0, u"tinyint", adUnsignedTinyInt, 1, 0, 0},
      {SQL_BIGINT, 19, 0, u"int8", adBigInt, 8, 0, 0},
      {SQL_REAL, 7, 0, u"float4", adSingle, 4, 0, 0},
      {SQL_FLOAT, 15, 0, u"float8", adDouble, 8, 0, 0},
      {SQL_DOUBLE, 15, 0, u"float", adDouble, 8, 0, 0},
      {SQL_NUMERIC, 12, 2, u"numeric", adNumeric, 19, 12, 2},
      {SQL_DECIMAL, 19, 4, u"money", adCurrency, 8, 19, 4},
      {SQL_FLOAT, 10, 0, u"money", adCurrency, 8, 19, 4},          // psqlODBC's money
      {SQL_DOUBLE, 12, 0, u"numeric(12,2)", adNumeric, 19, 12, 2},  // SQLite ODBC
      {SQL_BIT, 1, 0, u"bit", adBoolean, 2, 0, 0},
      {SQL_VARCHAR, 5, 0, u"bool", adBoolean, 2, 0, 0},              // BoolsAsChar=1
      {SQL_TYPE_DATE, 10, 0, u"date", adDate, 8, 0, 0},
      {SQL_TYPE_TIMESTAMP, 26, 6, u"timestamp without time zone", adDate, 8, 0, 0},
      {SQL_BINARY, 16, 0, u"binary", adBinary, 16, 0, 0},
      {SQL_VARBINARY, 100, 0, u"varbinary", adVarBinary, 100, 0, 0},
      {SQL_LONGVARBINARY, 0, 0, u"image", adLongVarBinary, kUnboundedSize, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.typeName));
    const MappedType m = MapSqlType(c.sqlType, c.size, c.digits, c.typeName);
    EXPECT_EQ(m.type, c.type);
    EXPECT_EQ(m.definedSize, c.definedSize);
    EXPECT_EQ(m.precision, c.precision);
    EXPECT_EQ(m.scale, c.scale);
  }
  EXPECT_TRUE(MapSqlType(SQL_WLONGVARCHAR, 8190, 0, u"text").longData);
  EXPECT_FALSE(MapSqlType(SQL_WVARCHAR, 40, 0, u"varchar").longData);
}

// The text of a date and time is the one printf's "%04d-%02u-%02u
// %02u:%02u:%02u.%06u" gives, shortened to the date at midnight and without
// the fraction when it is zero.
TEST(OdbcTimestampText, WritesWhatPrintfWrites) {
  const TimestampParts cases[] = {
      {2024, 1, 15, 0, 0, 0, 0},       {2026, 12, 21, 23, 4, 49, 0},          {2026, 12, 21, 23, 4, 49, 39328000},
      {1, 1, 1, 0, 0, 0, 1},           {9999, 12, 31, 23, 59, 59, 999999999}, {1899, 12, 30, 0, 0, 1, 0},
      {2000, 2, 29, 12, 0, 0, 500},    {100, 1, 1, 0, 0, 0, 0},               {-5, 1, 2, 3, 4, 5, 0},
      {12345, 1, 1, 0, 0, 0, 0},       {2024, 100, 1, 0, 0, 0, 0},            {2024, 1, 1, 0, 0, 0, 1000000000},
  };
  for (const TimestampParts& ts : cases) {
    for (bool dateOnly : {false, true}) {
      char expected[96];
      const bool midnight = ts.hour == 0 && ts.minute == 0 && ts.second == 0 && ts.fraction == 0;
      if (dateOnly || midnight)
        std::snprintf(expected, sizeof expected, "%04d-%02u-%02u", ts.year, ts.month, ts.day);
      else if (ts.fraction == 0)
        std::snprintf(expected, sizeof expected, "%04d-%02u-%02u %02u:%02u:%02u", ts.year, ts.month, ts.day,
                      ts.hour, ts.minute, ts.second);
      else
        std::snprintf(expected, sizeof expected, "%04d-%02u-%02u %02u:%02u:%02u.%06u", ts.year, ts.month, ts.day,
                      ts.hour, ts.minute, ts.second, static_cast<unsigned>(ts.fraction / 1000));
      char16_t out[kTimestampTextMax];
      const size_t n = TimestampText(ts, dateOnly, out);
      EXPECT_EQ(std::u16string(out, n), std::u16string(expected, expected + std::strlen(expected)))
          << expected << (dateOnly ? " (date)" : "");
    }
  }
}

// The memo takes a statement as the last one's shape only where ShapeQuery
// cuts it the same way, with the texts ShapeQuery takes out.
TEST(OdbcTextShapeMemo, MatchesOnlyTheSameShapeWithOtherTexts) {
  const std::u16string last = u"Select * From T Where (Name <> '中') And ID='K1' And K2 = 'a''b' Order By ID";
  dialect::ShapedQuery shaped;
  ASSERT_TRUE(dialect::ShapeQuery(ToUtf8(last), shaped, /*textOnly=*/true));
  TextShapeMemo memo;
  std::vector<std::u16string> texts;
  EXPECT_FALSE(memo.Match(last, texts));  // nothing remembered yet
  memo.Remember(ToUtf8(last), shaped);
  struct Case {
    std::u16string sql;
    bool matches;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {last, true, {u"中", u"K1", u"a'b"}},
      {u"Select * From T Where (Name <> '') And ID='K000000052' And K2 = '''' Order By ID", true,
       {u"", u"K000000052", u"'"}},
      {u"Select * From T Where (Name <> '龍\U00020000') And ID='x' And K2 = 'it''s ok' Order By ID", true,
       {u"龍\U00020000", u"x", u"it's ok"}},
      {u"Select * From T Where (Name <> 'a') And ID='b' Or '1'='1' And K2 = 'c' Order By ID", false, {}},
      {u"Select * From T Where (Name <> 'a') And ID='b' And K2 = 'c' Order By Name", false, {}},
      {u"Select * From T Where (Name <> 'a') And ID=5 And K2 = 'c' Order By ID", false, {}},
      {u"Select * From T Where (Name <> 'a') And ID='b' And K2 = 'c Order By ID", false, {}},  // not closed
      {u"Select * From T Where (Name <> 'a') And ID='b' And K2 = 'c' Order By ID ", false, {}},
      {u"Select * From T Where (Name <> 'a') And ID='b' And K2 = 'c' Order By I", false, {}},
      // Half of a surrogate pair: the shaper reads it as U+FFFD.
      {u"Select * From T Where (Name <> '\xD800') And ID='b' And K2 = 'c' Order By ID", false, {}},
      {u"Select * From T Where (Name <> 'a\xDC00') And ID='b' And K2 = 'c' Order By ID", false, {}},
      {u"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.sql));
    texts.clear();
    ASSERT_EQ(memo.Match(c.sql, texts), c.matches);
    if (!c.matches) continue;
    EXPECT_EQ(texts, c.texts);
    dialect::ShapedQuery again;
    ASSERT_TRUE(dialect::ShapeQuery(ToUtf8(c.sql), again, true));
    EXPECT_EQ(again.text, shaped.text);
    ASSERT_EQ(again.literals.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(FromUtf8(again.literals[i].text), texts[i]);
  }
  memo.Forget();
  EXPECT_FALSE(memo.Match(last, texts));
}

}  // namespace
}  // namespace sqldb::drivers::odbc
#endif  // SQLDB_WITH_ODBC
