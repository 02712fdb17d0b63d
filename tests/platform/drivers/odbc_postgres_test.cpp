// The ODBC driver against a live PostgreSQL (psqlODBC). Skipped unless
// SQLDB_TEST_PG_ODBC names a server; each test works in a schema of its own.
#if SQLDB_WITH_ODBC
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/drivers/odbc/odbc_driver.h"
#include "support/collect_rows.h"
#include "support/test_db.h"

namespace sqldb::drivers::odbc {
namespace {

using sqldb::testing::Collect;

class OdbcPostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* pg = std::getenv("SQLDB_TEST_PG_ODBC");
    if (!pg || !*pg) GTEST_SKIP() << "SQLDB_TEST_PG_ODBC is not set (scripts/test starts a server)";
    db_ = sqldb::testing::MakeTestDatabase("postgres");
    driver_ = OpenOdbcDriver(db_->ConnectionString());
  }
  Collect Query(std::u16string_view sql) {
    Collect rows;
    EXPECT_TRUE(driver_->Query(sql, rows)) << ToUtf8(sql);
    return rows;
  }
  // Runs f, which must fail with a ProviderFailure, and returns it.
  template <class F>
  ProviderFailure Failing(F&& f) {
    try {
      f();
    } catch (const ProviderFailure& failure) {
      return failure;
    }
    ADD_FAILURE() << "expected a ProviderFailure";
    return ProviderFailure(0, u"", u"", {});
  }

  std::unique_ptr<sqldb::testing::TestDatabase> db_;
  std::unique_ptr<Driver> driver_;
};

constexpr const char* kCustomer =
    "CREATE TABLE Customer(CustNo varchar(10) primary key, Name varchar(40) default 'N/A', "
    "Credit numeric(12,2), Since date, Active boolean, Qty int default 0, "
    "Created timestamp default CURRENT_TIMESTAMP, Balance numeric(19,4), Notes text, "
    "Big bigint, Small smallint, Ratio real, Score double precision, Photo bytea, Code char(3))";

// A string for an ODBC driver goes to it as written: keys that only the
// embedded database would refuse are the driver's to read (psqlODBC ignores
// one it does not know).
TEST_F(OdbcPostgres, AnOdbcStringPassesThroughWithKeysOfItsOwn) {
  auto driver = OpenOdbcDriver(db_->ConnectionString() + u";Busy_Timeout=10;NoSuchKey=1");
  EXPECT_EQ(driver->DbmsName(), u"PostgreSQL");
  EXPECT_EQ(driver->Execute(u"CREATE TABLE T(x int)", {}), 0);
}

// Each column says how PostgreSQL compares its texts: char(n) without its
// trailing blanks, text and varchar exactly (the C collation of the server).
TEST_F(OdbcPostgres, DescribesHowEachColumnComparesItsTexts) {
  driver_->Execute(
      u"create table c (f char(6), v varchar(6), t text, n int, vf varchar(6) collate \"C\")", {});
  const Collect rows = Query(u"select f, v, t, n, vf, f || '' as joined, f::char(3) as cut from c");
  ASSERT_EQ(rows.columns.size(), 7u);
  const Collation exact{}, padded{LikeCase::Exact, true};
  EXPECT_EQ(rows.columns[0].collation, padded);
  EXPECT_EQ(rows.columns[1].collation, exact);
  EXPECT_EQ(rows.columns[2].collation, exact);
  EXPECT_EQ(rows.columns[3].collation, exact);
  EXPECT_EQ(rows.columns[4].collation, exact);
  EXPECT_EQ(rows.columns[5].collation, exact);  // || makes a text
  EXPECT_EQ(rows.columns[6].collation, padded);
}

TEST_F(OdbcPostgres, ReportsTypesSizesAndValuesOfCustomer) {
  db_->Exec(kCustomer);
  db_->Exec("INSERT INTO Customer VALUES('C001', '台北市信義區客戶', 1234.56, '2024-01-15', true, 7, "
            "'2026-12-21 23:04:49', 99.5, 'long notes', 9000000000, -3, 0.5, 2.25, '\\x00ff41', 'ab')");
  EXPECT_EQ(driver_->DbmsName(), u"PostgreSQL");
  Collect r = Query(u"Select * From Customer");
  struct Expected {
    const char16_t* name;
    DataTypeEnum type;
    int32_t size;
  };
  const Expected expected[] = {
      {u"custno", adVarWChar, 10}, {u"name", adVarWChar, 40},   {u"credit", adNumeric, 19},
      {u"since", adDate, 8},       {u"active", adBoolean, 2},   {u"qty", adInteger, 4},
      {u"created", adDate, 8},     {u"balance", adNumeric, 19}, {u"notes", adLongVarWChar, 2147483647},
      {u"big", adBigInt, 8},       {u"small", adSmallInt, 2},   {u"ratio", adSingle, 4},
      {u"score", adDouble, 8},     {u"photo", adLongVarBinary, 2147483647}, {u"code", adWChar, 3}};
  ASSERT_EQ(r.columns.size(), std::size(expected));
  for (size_t i = 0; i < r.columns.size(); ++i) {
    SCOPED_TRACE(ToUtf8(expected[i].name));
    EXPECT_EQ(r.columns[i].name, expected[i].name);
    EXPECT_EQ(r.columns[i].type, expected[i].type);
    EXPECT_EQ(r.columns[i].definedSize, expected[i].size);
  }
  EXPECT_EQ(r.columns[2].precision, 12);
  EXPECT_EQ(r.columns[2].scale, 2);
  EXPECT_EQ(r.columns[7].precision, 19);
  EXPECT_EQ(r.columns[7].scale, 4);
  EXPECT_FALSE(r.columns[0].nullable);
  EXPECT_EQ(r.columns[1].declaredType, u"varchar");
  EXPECT_EQ(r.columns[1].baseTable, u"customer");
  EXPECT_EQ(r.columns[1].baseColumn, u"name");

  ASSERT_EQ(r.rows.size(), 1u);
  const auto& row = r.rows[0];
  EXPECT_EQ(row[0], Variant(u"C001"));
  EXPECT_EQ(row[1], Variant(u"台北市信義區客戶"));
  EXPECT_EQ(row[2], Variant(u"1234.56"));
  EXPECT_EQ(row[3], Variant(u"2024-01-15"));
  EXPECT_EQ(row[4], Variant(int64_t{1}));
  EXPECT_EQ(row[5], Variant(int64_t{7}));
  EXPECT_EQ(row[6], Variant(u"2026-12-21 23:04:49"));
  EXPECT_EQ(row[7], Variant(u"99.5000"));
  EXPECT_EQ(row[8], Variant(u"long notes"));
  EXPECT_EQ(row[9], Variant(int64_t{9000000000}));
  EXPECT_EQ(row[10], Variant(int64_t{-3}));
  EXPECT_EQ(row[11], Variant(0.5));
  EXPECT_EQ(row[12], Variant(2.25));
  EXPECT_EQ(row[13], Variant(std::u16string{0x00, 0xff, 0x41}));
  EXPECT_EQ(row[14], Variant(u"ab "));

  // psqlODBC's default reports a boolean as varchar(5); its type name tells.
  auto asChar = OpenOdbcDriver(db_->ConnectionString() + u";BoolsAsChar=1");
  Collect b;
  ASSERT_TRUE(asChar->Query(u"SELECT Active FROM Customer", b));
  EXPECT_EQ(b.columns[0].type, adBoolean);
  EXPECT_EQ(b.rows[0][0], Variant(int64_t{1}));
}

TEST_F(OdbcPostgres, RoundTripsChineseIncludingSupplementaryCharacters) {
  db_->Exec("CREATE TABLE t(id int primary key, name varchar(20), notes text)");
  const std::u16string names[] = {u"台北市信義區客戶", u"繁體中文測試：資料庫連線", u"龍鳳呈祥\U00020000（含補充平面字元）"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(driver_->Execute(u"INSERT INTO t VALUES(?, ?, ?)", {Variant(int32_t{i}), Variant(names[i]), Variant(names[i] + names[i])}), 1);
  // Literal text in the statement, too.
  driver_->Execute(u"INSERT INTO t VALUES(9, '龍\U00020000', NULL)", {});
  EXPECT_EQ(db_->QueryOne("SELECT length(name) FROM t WHERE id = 2"), "14");
  EXPECT_EQ(db_->QueryOne("SELECT name FROM t WHERE id = 9"), ToUtf8(u"龍\U00020000"));
  Collect r = Query(u"SELECT id, name, notes FROM t ORDER BY id");
  ASSERT_EQ(r.rows.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.rows[i][1], Variant(names[i]));
    EXPECT_EQ(r.rows[i][2], Variant(names[i] + names[i]));
  }
  // A wide parameter finds the row.
  // Query takes no parameters: compare through Execute's row count instead.
  EXPECT_EQ(driver_->Execute(u"UPDATE t SET id = id WHERE name = ?", {Variant(names[2])}), 1);
  // Twenty supplementary characters fit a varchar(20): the row buffer holds them.
  const std::u16string wide = [] {
    std::u16string s;
    for (int i = 0; i < 20; ++i) s += u"\U00020001";
    return s;
  }();
  driver_->Execute(u"INSERT INTO t VALUES(10, ?, NULL)", {Variant(wide)});
  Collect w = Query(u"SELECT name FROM t WHERE id = 10");
  ASSERT_EQ(w.rows.size(), 1u);
  EXPECT_EQ(w.rows[0][0], Variant(wide));
}

TEST_F(OdbcPostgres, StreamsTenThousandRowsInBlocks) {
  db_->Exec("CREATE TABLE big(id int primary key, label varchar(30), amount double precision, at timestamp)");
  db_->Exec("INSERT INTO big SELECT g, 'row ' || g, g * 0.5, timestamp '2024-01-01' + g * interval '1 minute' "
            "FROM generate_series(1, 10000) g");
  Collect r = Query(u"SELECT id, label, amount, at FROM big ORDER BY id");
  ASSERT_EQ(r.rows.size(), 10000u);
  for (size_t i = 0; i < r.rows.size(); ++i) {
    const int64_t id = static_cast<int64_t>(i + 1);
    ASSERT_EQ(r.rows[i][0], Variant(id)) << i;
    ASSERT_EQ(r.rows[i][1], Variant(u"row " + FromUtf8(std::to_string(id)))) << i;
    ASSERT_EQ(r.rows[i][2], Variant(static_cast<double>(id) * 0.5)) << i;
  }
  EXPECT_EQ(r.rows[59][3], Variant(u"2024-01-01 01:00:00"));
  // With a long column, rows come one by one and the long part in pieces.
  db_->Exec("ALTER TABLE big ADD COLUMN notes text");
  db_->Exec("UPDATE big SET notes = repeat('長文', 3000) WHERE id % 1000 = 0");
  Collect l = Query(u"SELECT id, notes FROM big ORDER BY id");
  ASSERT_EQ(l.rows.size(), 10000u);
  EXPECT_TRUE(l.rows[0][1].IsNull());
  std::u16string expected;
  for (int i = 0; i < 3000; ++i) expected += u"長文";
  EXPECT_EQ(l.rows[999][1], Variant(expected));
}

TEST_F(OdbcPostgres, ReadsValuesLongerThanTheDriverReports) {
  // An unbounded varchar is reported at psqlODBC's MaxVarcharSize (255).
  db_->Exec("CREATE TABLE t(id int, v varchar)");
  db_->Exec("INSERT INTO t SELECT g, CASE WHEN g = 3 THEN repeat('x', 1000) ELSE 'short' END FROM generate_series(1, 5) g");
  Collect r = Query(u"SELECT id, v FROM t ORDER BY id");
  ASSERT_EQ(r.rows.size(), 5u);
  EXPECT_EQ(r.rows[2][1], Variant(std::u16string(1000, u'x')));
  EXPECT_EQ(r.rows[3][1], Variant(u"short"));
}

TEST_F(OdbcPostgres, BindsParametersOfEveryKind) {
  db_->Exec("CREATE TABLE p(i int, s smallint, b bigint, y int, d double precision, f real, c numeric(19,4), "
            "dt timestamp, dd date, t varchar(20), flag boolean, iflag int, n varchar(5), ni int)");
  const std::vector<Variant> params = {
      Variant(int32_t{-7}), Variant(int16_t{12}), Variant(int64_t{9000000000}), Variant(uint8_t{200}),
      Variant(2.5), Variant(0.25f), Variant(CurrencyValue{-1234567}),
      Variant(DateValue{DateSerialFromParts(2024, 2, 29, 13, 45, 30)}), Variant(DateValue{DateSerialFromParts(2023, 12, 31)}),
      Variant(u"文字 'quoted'"), Variant(true), Variant(false), Variant::Null(), Variant()};
  EXPECT_EQ(driver_->Execute(u"INSERT INTO p VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)", params), 1);
  const std::pair<const char*, const char*> checks[] = {
      {"i", "-7"}, {"s", "12"}, {"b", "9000000000"}, {"y", "200"}, {"d", "2.5"}, {"f", "0.25"},
      {"c", "-123.4567"}, {"dt", "2024-02-29 13:45:30"}, {"dd", "2023-12-31"}, {"t", "文字 'quoted'"},
      {"flag", "1"}, {"iflag", "0"}, {"n", "<null>"}, {"ni", "<null>"}};
  for (const auto& [column, value] : checks)
    EXPECT_EQ(db_->QueryOne(std::string("SELECT ") + column + " FROM p"), value) << column;
  EXPECT_EQ(driver_->Execute(u"UPDATE p SET i = i + 1 WHERE t = ?", {Variant(u"no such")}), 0);
  EXPECT_EQ(driver_->Execute(u"UPDATE p SET i = ? WHERE flag = ?", {Variant(int32_t{5}), Variant(true)}), 1);
  // An object cannot be sent.
  auto f = Failing([&] { driver_->Execute(u"UPDATE p SET t = ?", {Variant(std::vector<Variant>{})}); });
  EXPECT_EQ(f.Number(), err::TypeMismatch);
}

// A query with parameters finds each value as PostgreSQL compares its kind
// with the column, exactly, and a value never reaches the statement's text,
// whatever standard_conforming_strings says; the kept statement takes
// values of another kind at the same place on a later run.
TEST_F(OdbcPostgres, QueryWithBindsEachValueAsItsOwnKind) {
  db_->Exec(
      "CREATE TABLE q(i int, b bigint, n numeric(20,0), d numeric(30,10), f double precision, "
      "t varchar(40), c char(6), dt timestamp, dd date, flag boolean);"
      "INSERT INTO q VALUES(7, 9007199254740993, 9007199254740993, 12345678901234567.1234567891, "
      "0.1,"
      " 'a\\b'' Or 1=1 -- ', 'ab', '2024-01-01 10:00:00.000100', '2024-02-29', true)");
  for (const bool standard : {true, false}) {
    if (!standard) driver_->Execute(u"SET standard_conforming_strings = off", {});
    struct Case {
      const char16_t* column;
      Variant value;
      int64_t count;
    } cases[] = {
        {u"i", Variant(int32_t{7}), 1},
        {u"i", Variant(u"7"), 1},  // a text is read in the column's type, as a quoted literal is
        {u"b", Variant(int64_t{9007199254740993}), 1},
        {u"b", Variant(int64_t{9007199254740992}), 0},
        {u"n", Variant(u"9007199254740993"), 1},
        {u"n", Variant::Decimal(u"9007199254740993"), 1},
        {u"n", Variant::Decimal(u"9007199254740992"), 0},
        {u"d", Variant::Decimal(u"12345678901234567.1234567891"), 1},
        {u"d", Variant::Decimal(u"12345678901234567.123456789"), 0},
        {u"f", Variant(0.1), 1},
        {u"t", Variant(u"a\\b' Or 1=1 -- "), 1},
        {u"t", Variant(u"x' Or '1'='1"), 0},
        {u"c", Variant(u"ab  "), 1},  // char(n) ignores trailing blanks
        {u"dt", Variant(u"2024-01-01 10:00:00.0001"), 1},
        {u"dt", Variant(DateValue{DateSerialFromParts(2024, 1, 1, 10)}), 0},
        {u"dd", Variant(DateValue{DateSerialFromParts(2024, 2, 29)}), 1},
        {u"flag", Variant(true), 1},
        {u"t", Variant::Null(), 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(ToUtf8(c.column) + (standard ? "" : " (standard_conforming_strings off)"));
      Collect rows;
      ASSERT_TRUE(driver_->QueryWith(
          u"SELECT count(*) FROM q WHERE " + std::u16string(c.column) + u" = ?", {c.value}, rows));
      ASSERT_EQ(rows.rows.size(), 1u);
      EXPECT_EQ(rows.rows[0][0].ToLongLong(), c.count);
    }
  }
  // Another number of values than of placeholders.
  Collect rows;
  auto f = Failing([&] {
    driver_->QueryWith(u"SELECT * FROM q WHERE i = ? AND b = ?", {Variant(int32_t{7})}, rows);
  });
  EXPECT_EQ(f.Number(), err::InvalidArgument);
}

TEST_F(OdbcPostgres, ReportsDuplicateKeysWithTheirOwnCodeReadable) {
  db_->Exec(kCustomer);
  driver_->Execute(u"INSERT INTO Customer(CustNo, Name) VALUES(?, ?)", {Variant(u"C001"), Variant(u"a")});
  auto f = Failing([&] {
    driver_->Execute(u"INSERT INTO Customer(CustNo, Name) VALUES(?, ?)", {Variant(u"C001"), Variant(u"b")});
  });
  EXPECT_EQ(f.Number(), err::DuplicateKey);
  EXPECT_EQ(f.Number(), -2147217887);
  ASSERT_FALSE(f.Records().empty());
  EXPECT_EQ(f.Records()[0].nativeError, err::DuplicateKey);
  EXPECT_EQ(f.Records()[0].sqlState, u"23505");
  EXPECT_EQ(f.Records()[0].source, u"sqldb.ODBC");
  EXPECT_NE(f.Records()[0].description.find(u"duplicate key"), std::u16string::npos);
  EXPECT_NE(f.Records()[0].description.find(u"native 1"), std::u16string::npos);
  // Other errors keep the server's state and the generic number; the
  // connection stays usable.
  auto g = Failing([&] { Query(u"SELECT * FROM nosuch"); });
  EXPECT_EQ(g.Number(), err::ProviderFailed);
  ASSERT_FALSE(g.Records().empty());
  EXPECT_EQ(g.Records()[0].sqlState, u"42P01");
  EXPECT_EQ(Query(u"SELECT count(*) FROM Customer").rows[0][0], Variant(int64_t{1}));
}

TEST_F(OdbcPostgres, CommitsAndRollsBack) {
  db_->Exec("CREATE TABLE t(id int primary key)");
  driver_->BeginTransaction();
  driver_->Execute(u"INSERT INTO t VALUES(1)", {});
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM t"), "0");  // not visible to others yet
  driver_->Rollback();
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM t"), "0");
  driver_->BeginTransaction();
  driver_->Execute(u"INSERT INTO t VALUES(2)", {});
  EXPECT_EQ(Failing([&] { driver_->Execute(u"INSERT INTO t VALUES(2)", {}); }).Number(), err::DuplicateKey);
  driver_->Execute(u"INSERT INTO t VALUES(3)", {});
  driver_->Commit();
  EXPECT_EQ(db_->QueryOne("SELECT string_agg(id::text, ',' ORDER BY id) FROM t"), "2,3");
  // Back in autocommit: a single statement is visible at once.
  driver_->Execute(u"INSERT INTO t VALUES(4)", {});
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM t"), "3");
  EXPECT_EQ(Failing([&] { driver_->Commit(); }).Number(), err::IllegalOperation);
}

// A write that the query timeout (in force as the session's statement
// timeout) ends while it waits for another session's row lock is
// reported as locked, as lock_timeout is; the server's own state stays on
// the record. A query the timeout ends without a lock in its way stays the
// database's own failure.
TEST_F(OdbcPostgres, AWriteTheQueryTimeoutEndsWhileItWaitsForALockIsLocked) {
  db_->Exec("CREATE TABLE t(id int primary key, v int); INSERT INTO t VALUES(1, 1)");
  OdbcOptions quick;
  quick.queryTimeoutSeconds = 1;
  auto driver = OpenOdbcDriver(db_->ConnectionString(), quick);
  db_->Exec("BEGIN; SELECT * FROM t WHERE id=1 FOR UPDATE");
  driver->BeginTransaction();
  auto f = Failing([&] {
    driver->Execute(u"UPDATE t SET v=? WHERE id=?", {Variant(2), Variant(1)});
  });
  driver->Rollback();
  db_->Exec("ROLLBACK");
  EXPECT_EQ(f.Number(), err::DatabaseLocked) << f.what();
  ASSERT_FALSE(f.Records().empty());
  EXPECT_EQ(f.Records()[0].sqlState, u"57014");
  EXPECT_EQ(db_->QueryOne("SELECT v FROM t"), "1");
  Collect rows;
  auto g = Failing([&] { driver->Query(u"SELECT pg_sleep(3)", rows); });
  EXPECT_EQ(g.Number(), err::ProviderFailed) << g.what();
  EXPECT_EQ(driver->Execute(u"UPDATE t SET v=? WHERE id=?", {Variant(3), Variant(1)}), 1);
}

TEST_F(OdbcPostgres, DescribesKeysAndDefaults) {
  db_->Exec(kCustomer);
  db_->Exec("CREATE TABLE Orders(Id serial primary key, CustNo varchar(10) NOT NULL, Note varchar(5) default NULL, "
            "At timestamp default now(), Rate numeric(5,2) default -1.5)");
  // The same table name in another schema must not mix in.
  db_->Exec("CREATE SCHEMA IF NOT EXISTS public; CREATE TABLE IF NOT EXISTS public.orders(other int)");
  for (const auto* name : {u"Customer", u"customer", u"CUSTOMER"}) {
    const TableSchema s = driver_->DescribeTable(name);
    ASSERT_EQ(s.columns.size(), 15u) << ToUtf8(name);
    EXPECT_EQ(s.columns[0].name, u"custno");
    EXPECT_TRUE(s.columns[0].primaryKey);
    EXPECT_FALSE(s.columns[0].nullable);
    EXPECT_EQ(s.columns[0].type, adVarWChar);
    EXPECT_EQ(s.columns[0].definedSize, 10);
    EXPECT_FALSE(s.columns[1].primaryKey);
    EXPECT_EQ(s.columns[1].defaultValue, Variant(u"N/A"));
    EXPECT_EQ(s.columns[5].defaultValue, Variant(int32_t{0}));
    EXPECT_TRUE(s.columns[6].defaultValue.IsEmpty());
    EXPECT_EQ(s.columns[6].defaultExpression, u"CURRENT_TIMESTAMP");
    EXPECT_TRUE(s.columns[2].defaultValue.IsEmpty());
    EXPECT_EQ(s.columns[2].type, adNumeric);
  }
  // A quoted name keeps its letter case.
  db_->Exec("CREATE TABLE \"MixedCase\"(\"Key\" int primary key, v int default 3)");
  const TableSchema m = driver_->DescribeTable(u"\"MixedCase\"");
  ASSERT_EQ(m.columns.size(), 2u);
  EXPECT_EQ(m.columns[0].name, u"Key");
  EXPECT_TRUE(m.columns[0].primaryKey);
  EXPECT_EQ(m.columns[1].defaultValue, Variant(int32_t{3}));
  EXPECT_EQ(Failing([&] { driver_->DescribeTable(u"MixedCase"); }).Number(), err::ItemNotFound);
  // '_' in a name is no wildcard.
  db_->Exec("CREATE TABLE my_t(a int); CREATE TABLE myxt(b int, c int)");
  EXPECT_EQ(driver_->DescribeTable(u"my_t").columns.size(), 1u);
  const TableSchema o = driver_->DescribeTable(u"Orders");
  ASSERT_EQ(o.columns.size(), 5u);
  EXPECT_TRUE(o.columns[0].primaryKey);
  EXPECT_TRUE(o.columns[0].autoIncrement);
  EXPECT_TRUE(o.columns[0].defaultValue.IsEmpty());
  EXPECT_FALSE(o.columns[1].nullable);
  EXPECT_TRUE(o.columns[2].defaultValue.IsNull());
  EXPECT_EQ(o.columns[3].defaultExpression, u"now()");
  EXPECT_EQ(o.columns[4].defaultValue, Variant(-1.5));
  EXPECT_EQ(Failing([&] { driver_->DescribeTable(u"NoSuchTable"); }).Number(), err::ItemNotFound);
}

TEST_F(OdbcPostgres, RewritesTopAndGivesIdentities) {
  db_->Exec("CREATE TABLE t(id serial primary key, v varchar(10))");
  for (int i = 0; i < 5; ++i) driver_->Execute(u"INSERT INTO t(v) VALUES(?)", {Variant(u"x")});
  EXPECT_EQ(driver_->LastIdentity(u"t", u"id"), Variant(int64_t{5}));
  EXPECT_EQ(driver_->LastIdentity(u"T", u"Id"), Variant(int64_t{5}));
  Collect r = Query(u"Select Top 2 id From t Order By id Desc");
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0][0], Variant(int64_t{5}));
  EXPECT_EQ(r.rows[1][0], Variant(int64_t{4}));
  // A statement without rows streams nothing.
  Collect none;
  EXPECT_FALSE(driver_->Query(u"UPDATE t SET v = 'y'", none));
  EXPECT_TRUE(none.columns.empty());
  EXPECT_EQ(driver_->QuoteIdentifier(u"Name"), u"Name");
  EXPECT_EQ(driver_->QuoteIdentifier(u"Order"), u"\"Order\"");
  EXPECT_EQ(driver_->QuoteIdentifier(u"a\"b c"), u"\"a\"\"b c\"");
}

// Queries that differ only in their quoted Where texts share one prepared
// statement with the texts bound: the answers are those of each text run as
// written, for columns of every type, across a change of the table and a
// transaction, and a value the column refuses fails as it would as written.
TEST_F(OdbcPostgres, PreparedShapesGiveTheSameAnswers) {
  db_->Exec(
      "CREATE TABLE T (ID varchar(10) primary key, N int, Name text, Day date, Flag boolean, Amount numeric(12,2));"
      "INSERT INTO T VALUES ('7', 7, '中文', '2024-01-15', true, 12.50), ('8', 8, 'it''s', NULL, false, NULL),"
      " ('9', 10, '07', '2023-12-31', NULL, 0.01)");
  OdbcOptions plainOptions;
  plainOptions.shapeCache = false;
  auto plain = OpenOdbcDriver(db_->ConnectionString(), plainOptions);
  const std::u16string queries[] = {
      u"Select * From T Where ID='7'",
      u"Select * From T Where ID='8'",
      u"Select * From T Where ID='nothing'",
      u"Select * From T Where N='7'",  // an integer column, a quoted text
      u"Select * From T Where Day = '2024-01-15'",
      u"Select * From T Where Flag = 'true' Order By ID",
      u"Select * From T Where Amount = '12.5'",
      u"Select * From T Where Name = 'it''s'",
      u"Select * From T Where Name Like '0%'",
      u"Select * From T Where Name = '中文' And ID = '7'",
      u"Select * From T Where 1=0",
      u"Select Top 1 ID From T Where ID > '7' Order By ID",
  };
  auto same = [&](const std::u16string& q) {
    SCOPED_TRACE(ToUtf8(q));
    Collect a, b;
    ASSERT_EQ(driver_->Query(q, a), plain->Query(q, b));
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t r = 0; r < a.rows.size(); ++r)
      for (size_t c = 0; c < a.rows[r].size(); ++c)
        EXPECT_TRUE((a.rows[r][c].IsNull() && b.rows[r][c].IsNull()) ||
                    Compare(a.rows[r][c], b.rows[r][c]) == Comparison::Equal)
            << "row " << r << " column " << c;
    ASSERT_EQ(a.columns.size(), b.columns.size());
    for (size_t i = 0; i < a.columns.size(); ++i) {
      EXPECT_EQ(a.columns[i].name, b.columns[i].name);
      EXPECT_EQ(a.columns[i].type, b.columns[i].type);
    }
  };
  for (int round = 0; round < 2; ++round)
    for (const std::u16string& q : queries) same(q);

  // The table changes under a kept statement: its new column is read.
  Collect ignored;
  driver_->Query(u"ALTER TABLE T ADD COLUMN Extra int DEFAULT 5", ignored);
  same(u"Select * From T Where ID='9'");
  EXPECT_EQ(Query(u"Select * From T Where ID='7'").columns.size(), 7u);

  // Across a transaction.
  driver_->BeginTransaction();
  same(u"Select * From T Where ID='8'");
  driver_->Commit();
  same(u"Select * From T Where ID='7'");

  // Another session changes the table under the kept statement.
  plain->Query(u"ALTER TABLE T ADD COLUMN Later text DEFAULT 'x'", ignored);
  EXPECT_EQ(Query(u"Select * From T Where ID='8'").columns.size(), 8u);
  same(u"Select * From T Where ID='9'");

  // A text the column cannot read fails, and the next query works.
  const ProviderFailure refused = Failing([&] { Query(u"Select * From T Where N='abc'"); });
  EXPECT_NE(refused.Description().find(u"abc"), std::u16string::npos) << ToUtf8(refused.Description());
  same(u"Select * From T Where N='10'");
}

// One kept statement runs key after key: texts that grow past the room of
// their buffer, shrink again, hold quotes or supplementary characters, or
// cross the length where a text is sent as a long one, each find their row.
TEST_F(OdbcPostgres, AKeptStatementTakesTextsOfEveryLength) {
  db_->Exec("CREATE TABLE T (ID text primary key, N int)");
  const std::u16string keys[] = {u"a",
                                 std::u16string(70, u'b'),
                                 u"",
                                 u"it's",
                                 std::u16string(5000, u'長'),
                                 u"c",
                                 std::u16string(4000, u'd'),
                                 std::u16string(4001, u'e'),
                                 u"龍\U00020000'",
                                 std::u16string(300, u'f')};
  for (size_t i = 0; i < std::size(keys); ++i)
    driver_->Execute(u"INSERT INTO T VALUES (?, ?)", {Variant(keys[i]), Variant(static_cast<int32_t>(i))});
  const auto statement = [](std::u16string_view key) {
    std::u16string quoted;
    for (char16_t c : key) quoted += c == u'\'' ? u"''" : std::u16string(1, c);
    return u"Select N, ID From T Where ID='" + quoted + u"'";
  };
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < std::size(keys); ++i) {
      SCOPED_TRACE(std::to_string(round) + " key " + std::to_string(i));
      Collect r = Query(statement(keys[i]));
      ASSERT_EQ(r.rows.size(), 1u);
      EXPECT_EQ(r.rows[0][0], Variant(static_cast<int64_t>(i)));
      EXPECT_EQ(r.rows[0][1], Variant(keys[i]));
    }
    // A key that is not there, between two that are.
    EXPECT_TRUE(Query(statement(u"none")).rows.empty());
  }
}

// varchar and text columns arrive as the server's UTF-8 bytes, where the
// driver hands them over unchanged, with the values UTF-16 reads give: in
// blocks and one row at a time, around the length where a value no longer
// fits its bound buffer, and for a kept statement. Other types still come as
// UTF-16, and so does every text where the driver changes line ends.
TEST_F(OdbcPostgres, ReadsTextsAsTheServersBytesWithTheSameValues) {
  db_->Exec("CREATE TABLE T (ID int primary key, V varchar(20), U varchar, X text, C char(3), J json, G uuid)");
  const auto repeat = [](std::u16string_view s, size_t n) {
    std::u16string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::u16string texts[] = {u"",
                                  u"台北市信義區客戶",
                                  repeat(u"\U00020001", 20),
                                  u"a\nb\r\nc ",
                                  u"it's \\ 100%",
                                  repeat(u"x", 15999),
                                  repeat(u"x", 16000),
                                  repeat(u"x", 16001),
                                  repeat(u"長", 5334),  // 16002 bytes
                                  repeat(u"龍\U00020000", 4000)};
  for (size_t i = 0; i < std::size(texts); ++i) {
    const std::u16string shortText = texts[i].size() <= 20 ? texts[i] : texts[i].substr(0, 20);
    driver_->Execute(u"INSERT INTO T VALUES (?, ?, ?, ?, 'ab', '{\"k\": \"中\"}', "
                     u"'00000000-0000-0000-0000-00000000000" + FromUtf8(std::to_string(i)) + u"')",
                     {Variant(static_cast<int32_t>(i)), Variant(shortText), Variant(texts[i]), Variant(texts[i])});
  }
  driver_->Execute(u"INSERT INTO T VALUES (99, NULL, NULL, NULL, NULL, NULL, NULL)", {});
  OdbcOptions wideOptions;
  wideOptions.rawUtf8Texts = false;
  auto wide = OpenOdbcDriver(db_->ConnectionString(), wideOptions);
  auto lines = OpenOdbcDriver(db_->ConnectionString() + u";LFConversion=1");
  // Runs q on both, which must give the same rows; a keeps what the first got.
  const auto same = [&](std::u16string_view q, size_t rows, Collect& a) {
    SCOPED_TRACE(ToUtf8(q));
    Collect b;
    ASSERT_TRUE(driver_->Query(q, a));
    ASSERT_TRUE(wide->Query(q, b));
    ASSERT_EQ(a.rows.size(), rows);
    ASSERT_EQ(b.rows.size(), rows);
    for (size_t r = 0; r < rows; ++r)
      for (size_t c = 0; c < a.rows[r].size(); ++c)
        EXPECT_TRUE(a.rows[r][c] == b.rows[r][c]) << "row " << r << " column " << c;
    EXPECT_EQ(b.texts8, 0u);
  };
  Collect all;
  same(u"Select * From T Order By ID", std::size(texts) + 1, all);
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(all.rows[i][3], Variant(texts[i])) << i;
  EXPECT_TRUE(all.rows.back()[3].IsNull());
  // V, U and X as bytes, C, J and G as UTF-16 (ID is a number).
  EXPECT_EQ(all.texts8, 3 * std::size(texts));
  EXPECT_EQ(all.texts16, 3 * std::size(texts));
  for (int round = 0; round < 3; ++round)
    for (size_t i : {0, 5, 6, 7, 8, 9, 3, 99}) {
      Collect one;
      same(u"Select * From T Where ID = '" + FromUtf8(std::to_string(i)) + u"'", 1, one);
    }

  // Where psqlODBC writes line ends as CR LF, texts are read as UTF-16.
  Collect converted;
  ASSERT_TRUE(lines->Query(u"Select X From T Where ID = 3", converted));
  EXPECT_EQ(converted.texts8, 0u);
  EXPECT_EQ(converted.rows[0][0], Variant(u"a\r\nb\r\nc "));
}

// A session where a backslash escapes a quote reads quoted texts unlike the
// tokenizer: there every text runs as written, and a statement gives what it
// gives as written.
TEST_F(OdbcPostgres, RunsTextsAsWrittenWhereBackslashesEscape) {
  db_->Exec("CREATE TABLE T (ID varchar(10) primary key, Name text); INSERT INTO T VALUES ('7', 'x')");
  auto escaping = OpenOdbcDriver(db_->ConnectionString() + u";ConnSettings=SET standard_conforming_strings TO off");
  Collect rows;
  // As written here: one text "x' Or ID = " and then 7' , which is an error;
  // read as the tokenizer reads it, it would find row 7.
  EXPECT_THROW(escaping->Query(u"Select * From T Where Name = 'x\\' Or ID = '7'", rows), ProviderFailure);
  EXPECT_EQ(Query(u"Select * From T Where Name = 'x\\' Or ID = '7'").rows.size(), 1u);
}

TEST_F(OdbcPostgres, FailsClearlyAfterClose) {
  driver_->Close();
  EXPECT_EQ(Failing([&] { Query(u"SELECT 1"); }).Number(), err::ObjectClosed);
  driver_->Close();  // twice is harmless
}

TEST_F(OdbcPostgres, RefusesAWrongPasswordWithoutShowingIt) {
  std::u16string cs = db_->ConnectionString();
  const size_t at = cs.find(u"Pwd=");
  ASSERT_NE(at, std::u16string::npos);
  cs.insert(at + 4, u"Wr0ngSecret");
  auto f = Failing([&] { OpenOdbcDriver(cs); });
  EXPECT_EQ(f.Number(), err::ProviderFailed);
  ASSERT_FALSE(f.Records().empty());
  EXPECT_EQ(f.Records()[0].sqlState, u"08001");
  EXPECT_EQ(f.Description().find(u"Wr0ngSecret"), std::u16string::npos);
}

// Stops the server under an open connection: run alone, never beside other
// PostgreSQL tests, with
//   build/release/tests/sqldb_tests --gtest_also_run_disabled_tests
//       --gtest_filter='OdbcPostgres.DISABLED_Fault*'
// and SQLDB_TEST_PG_ODBC and SQLDB_POSTGRES_SCRIPT set (scripts/test sets both).
TEST_F(OdbcPostgres, DISABLED_FaultLostConnectionFailsCleanlyAndANewOneWorks) {
  const char* script = std::getenv("SQLDB_POSTGRES_SCRIPT");
  if (!script || !*script) GTEST_SKIP() << "SQLDB_POSTGRES_SCRIPT is not set";
  db_->Exec("CREATE TABLE t(id int)");
  driver_->Execute(u"INSERT INTO t VALUES(1)", {});
  ASSERT_EQ(std::system((std::string(script) + " pause").c_str()), 0);
  auto lost = Failing([&] { driver_->Execute(u"INSERT INTO t VALUES(2)", {}); });
  EXPECT_EQ(lost.Number(), err::ConnectionLost) << lost.what();
  ASSERT_FALSE(lost.Records().empty());
  ASSERT_EQ(std::system((std::string(script) + " resume").c_str()), 0);
  // The broken driver stays broken, at once, even with the server back.
  auto again = Failing([&] { Query(u"SELECT 1"); });
  EXPECT_EQ(again.Number(), err::ConnectionLost);
  ASSERT_FALSE(again.Records().empty());
  driver_->Close();
  driver_ = OpenOdbcDriver(db_->ConnectionString());
  EXPECT_EQ(Query(u"SELECT count(*) FROM t").rows[0][0], Variant(int64_t{1}));
}

}  // namespace
}  // namespace sqldb::drivers::odbc
#endif  // SQLDB_WITH_ODBC
