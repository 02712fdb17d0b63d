// The ODBC driver against a live MariaDB (MariaDB Connector/ODBC). Skipped
// unless SQLDB_TEST_MARIADB_ODBC names a server; each test works in a
// database of its own.
#if SQLDB_WITH_ODBC
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/drivers/connection_string.h"
#include "platform/drivers/odbc/odbc_driver.h"
#include "support/collect_rows.h"
#include "support/test_db.h"

namespace sqldb::drivers::odbc {
namespace {

using sqldb::testing::Collect;

class OdbcMariaDb : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* maria = std::getenv("SQLDB_TEST_MARIADB_ODBC");
    if (!maria || !*maria)
      GTEST_SKIP() << "SQLDB_TEST_MARIADB_ODBC is not set (scripts/test starts a server)";
    db_ = sqldb::testing::MakeTestDatabase("mariadb");
    driver_ = OpenOdbcDriver(db_->ConnectionString());
  }
  Collect Query(std::u16string_view sql, Driver* driver = nullptr) {
    Collect rows;
    EXPECT_TRUE((driver ? driver : driver_.get())->Query(sql, rows)) << ToUtf8(sql);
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

TEST_F(OdbcMariaDb, ReportsTypesSizesAndValues) {
  db_->Exec(
      "CREATE TABLE Customer(CustNo varchar(10) primary key, Name varchar(40) default 'N/A', "
      "Credit decimal(12,2), Since date, Active bit(1), Flag boolean, Qty int default 0, "
      "Created datetime(6), Balance decimal(19,4), Notes text, Big bigint, Small smallint, "
      "Ratio float, Score double, Photo blob, Code char(3), Tiny tinyint, Count int unsigned)");
  db_->Exec(
      "INSERT INTO Customer VALUES('C001', '台北市信義區客戶', 1234.56, '2024-01-15', b'1', true, "
      "7, "
      "'2026-12-21 23:04:49.123456', 99.5, 'long notes', 9000000000, -3, 0.5, 2.25, x'00ff41', "
      "'ab', "
      "-5, 4000000000)");
  EXPECT_EQ(driver_->DbmsName(), u"MariaDB");
  Collect r = Query(u"Select * From Customer");
  struct Expected {
    const char16_t* name;
    DataTypeEnum type;
    int32_t size;
  };
  // Texts count characters (wide types); a signed tinyint holds -5, an
  // unsigned int 4000000000; BOOLEAN is tinyint(1), bit(1) the Boolean.
  const Expected expected[] = {{u"CustNo", adVarWChar, 10},
                               {u"Name", adVarWChar, 40},
                               {u"Credit", adNumeric, 19},
                               {u"Since", adDate, 8},
                               {u"Active", adBoolean, 2},
                               {u"Flag", adSmallInt, 2},
                               {u"Qty", adInteger, 4},
                               {u"Created", adDate, 8},
                               {u"Balance", adNumeric, 19},
                               {u"Notes", adLongVarWChar, 2147483647},
                               {u"Big", adBigInt, 8},
                               {u"Small", adSmallInt, 2},
                               {u"Ratio", adSingle, 4},
                               {u"Score", adDouble, 8},
                               {u"Photo", adLongVarBinary, 2147483647},
                               {u"Code", adWChar, 3},
                               {u"Tiny", adSmallInt, 2},
                               {u"Count", adBigInt, 8}};
  ASSERT_EQ(r.columns.size(), std::size(expected));
  for (size_t i = 0; i < r.columns.size(); ++i) {
    SCOPED_TRACE(ToUtf8(expected[i].name));
    EXPECT_EQ(r.columns[i].name, expected[i].name);
    EXPECT_EQ(r.columns[i].type, expected[i].type);
    EXPECT_EQ(r.columns[i].definedSize, expected[i].size);
  }
  EXPECT_EQ(r.columns[2].precision, 12);
  EXPECT_EQ(r.columns[2].scale, 2);
  EXPECT_EQ(r.columns[1].baseTable, u"Customer");
  EXPECT_EQ(r.columns[1].baseColumn, u"Name");

  ASSERT_EQ(r.rows.size(), 1u);
  const auto& row = r.rows[0];
  EXPECT_EQ(row[0], Variant(u"C001"));
  EXPECT_EQ(row[1], Variant(u"台北市信義區客戶"));
  EXPECT_EQ(row[2], Variant(u"1234.56"));
  EXPECT_EQ(row[3], Variant(u"2024-01-15"));
  EXPECT_EQ(row[4], Variant(int64_t{1}));
  EXPECT_EQ(row[5], Variant(int64_t{1}));
  EXPECT_EQ(row[6], Variant(int64_t{7}));
  EXPECT_EQ(row[7], Variant(u"2026-12-21 23:04:49.123456"));
  EXPECT_EQ(row[8], Variant(u"99.5000"));
  EXPECT_EQ(row[9], Variant(u"long notes"));
  EXPECT_EQ(row[10], Variant(int64_t{9000000000}));
  EXPECT_EQ(row[11], Variant(int64_t{-3}));
  EXPECT_EQ(row[12], Variant(0.5));
  EXPECT_EQ(row[13], Variant(2.25));
  EXPECT_EQ(row[14], Variant(std::u16string{0x00, 0xff, 0x41}));
  EXPECT_EQ(row[15], Variant(u"ab"));
  EXPECT_EQ(row[16], Variant(int64_t{-5}));
  EXPECT_EQ(row[17], Variant(int64_t{4000000000}));
}

// Texts beyond ASCII, in blocks of rows and one at a time, short and longer
// than a bound buffer, in values, in names and in the server's messages:
// every character arrives (the driver's own UTF-16 lengths fall short there).
TEST_F(OdbcMariaDb, RoundTripsChineseEverywhere) {
  db_->Exec(
      "CREATE TABLE t(id int primary key, name varchar(20), notes mediumtext, 客戶名稱 "
      "varchar(10))");
  const auto repeat = [](std::u16string_view s, size_t n) {
    std::u16string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::u16string names[] = {u"台北",
                                  u"高雄",
                                  u"一二三四五",
                                  u"龍鳳呈祥\U00020000（含補充平面字元）",
                                  u"abc",
                                  repeat(u"\U00020001", 20),
                                  u""};
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(driver_->Execute(u"INSERT INTO t VALUES(?, ?, ?, ?)",
                               {Variant(static_cast<int32_t>(i)), Variant(names[i]),
                                Variant(repeat(names[i], 3000)), Variant(names[i].substr(0, 2))}),
              1);
  EXPECT_EQ(db_->QueryOne("SELECT char_length(name) FROM t WHERE id = 1"), "2");
  Collect r = Query(u"SELECT id, name, notes, 客戶名稱 FROM t ORDER BY id");
  ASSERT_EQ(r.rows.size(), std::size(names));
  EXPECT_EQ(r.columns[3].name, u"客戶名稱");
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.rows[i][1], Variant(names[i]));
    EXPECT_EQ(r.rows[i][2], Variant(repeat(names[i], 3000)));
    EXPECT_EQ(r.rows[i][3], Variant(names[i].substr(0, 2)));
  }
  Collect alias = Query(u"SELECT name AS 名稱一二三四五 FROM t WHERE id = 1");
  EXPECT_EQ(alias.columns[0].name, u"名稱一二三四五");
  EXPECT_EQ(alias.rows[0][0], Variant(u"高雄"));
  // A key beyond ASCII in the text of a statement, and the server's message.
  EXPECT_EQ(Query(u"SELECT id FROM t WHERE name = '高雄'").rows[0][0], Variant(int64_t{1}));
  auto f =
      Failing([&] { driver_->Execute(u"INSERT INTO t VALUES(1, '高雄一二三', NULL, NULL)", {}); });
  EXPECT_NE(f.Records()[0].description.find(u"Duplicate entry '1'"), std::u16string::npos);
  auto g = Failing([&] { Query(u"SELECT 高雄欄位一二 FROM t"); });
  EXPECT_NE(g.Records()[0].description.find(u"'高雄欄位一二'"), std::u16string::npos)
      << ToUtf8(g.Records()[0].description);
}

TEST_F(OdbcMariaDb, ReportsItsErrorsByTheirMeaning) {
  db_->Exec("CREATE TABLE k(id int primary key, v int, u varchar(5) unique)");
  driver_->Execute(u"INSERT INTO k VALUES(1, 0, 'a'), (2, 0, 'b'), (3, 0, 'c'), (4, 0, 'd')", {});
  // A duplicate key, its own number readable.
  for (const char16_t* insert :
       {u"INSERT INTO k VALUES(1, 0, 'x')", u"INSERT INTO k VALUES(9, 0, 'a')"}) {
    auto f = Failing([&] { driver_->Execute(insert, {}); });
    EXPECT_EQ(f.Number(), err::DuplicateKey);
    EXPECT_EQ(f.Records()[0].nativeError, err::DuplicateKey);
    EXPECT_EQ(f.Records()[0].sqlState, u"23000");
    EXPECT_NE(f.Records()[0].description.find(u"native 1062"), std::u16string::npos);
  }
  // A lock held too long: the locked number.
  db_->Exec("BEGIN; SELECT * FROM k WHERE id = 1 FOR UPDATE");
  Collect ignored;
  driver_->Query(u"SET SESSION innodb_lock_wait_timeout = 1", ignored);
  auto locked = Failing([&] { driver_->Execute(u"UPDATE k SET v = 1 WHERE id = 1", {}); });
  EXPECT_EQ(locked.Number(), err::DatabaseLocked);
  EXPECT_EQ(locked.Records()[0].nativeError, 1205);
  db_->Exec("ROLLBACK");

  // A deadlock whose victim is the driver's transaction (it holds fewer
  // rows): the row changed by another user, SQL state 40001.
  // Each row by its key, so that no other row is locked by a scan.
  auto heavy = OpenOdbcDriver(db_->ConnectionString());
  heavy->BeginTransaction();
  for (const char16_t* id : {u"2", u"3", u"4"})
    heavy->Execute(std::u16string(u"UPDATE k SET v = 2 WHERE id = ") + id, {});
  driver_->BeginTransaction();
  driver_->Execute(u"UPDATE k SET v = 1 WHERE id = 1", {});
  // The other's update of the driver's row waits for it...
  std::thread waiting([&] { heavy->Execute(u"UPDATE k SET v = 2 WHERE id = 1", {}); });
  auto watcher = OpenOdbcDriver(db_->ConnectionString());
  for (int i = 0; i < 500; ++i) {
    Collect w =
        Query(u"SELECT count(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'",
              watcher.get());
    if (w.rows[0][0] == Variant(int64_t{1})) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // ...and the driver's update of one of the other's rows closes the circle.
  auto deadlock = Failing([&] { driver_->Execute(u"UPDATE k SET v = 1 WHERE id = 2", {}); });
  waiting.join();
  EXPECT_EQ(deadlock.Number(), err::RowNotLocated) << deadlock.what();
  EXPECT_EQ(deadlock.Records()[0].nativeError, 1213);
  EXPECT_EQ(deadlock.Records()[0].sqlState, u"40001");
  try {
    driver_->Rollback();
  } catch (const Failure&) {
  }
  heavy->Commit();
  EXPECT_EQ(db_->QueryOne("SELECT group_concat(v ORDER BY id) FROM k"), "2,2,2,2");
  // Other errors keep the server's state and the generic number.
  auto g = Failing([&] { Query(u"SELECT * FROM nosuch"); });
  EXPECT_EQ(g.Number(), err::ProviderFailed);
  EXPECT_EQ(g.Records()[0].sqlState, u"42S02");
  EXPECT_EQ(Query(u"SELECT count(*) FROM k").rows[0][0], Variant(int64_t{4}));
}

TEST_F(OdbcMariaDb, DescribesKeysDefaultsAndIdentities) {
  db_->Exec(
      "CREATE TABLE Orders(Id int unsigned auto_increment primary key, CustNo varchar(10) NOT "
      "NULL, "
      "Note varchar(5) default NULL, At datetime default current_timestamp(), Rate decimal(5,2) "
      "default -1.5, "
      "Name varchar(10) default 'it''s', Path varchar(10) default 'a\\\\b', `Desc` varchar(5))");
  const TableSchema o = driver_->DescribeTable(u"Orders");
  ASSERT_EQ(o.columns.size(), 8u);
  EXPECT_TRUE(o.columns[0].primaryKey);
  EXPECT_TRUE(o.columns[0].autoIncrement);
  EXPECT_FALSE(o.columns[1].autoIncrement);
  EXPECT_FALSE(o.columns[1].nullable);
  EXPECT_EQ(o.columns[1].type, adVarWChar);
  EXPECT_EQ(o.columns[1].definedSize, 10);
  EXPECT_TRUE(o.columns[2].defaultValue.IsEmpty());  // MariaDB shows no default as NULL
  EXPECT_EQ(o.columns[3].defaultExpression, u"current_timestamp()");
  EXPECT_EQ(o.columns[4].defaultValue, Variant(-1.5));
  EXPECT_EQ(o.columns[5].defaultValue, Variant(u"it's"));
  EXPECT_EQ(o.columns[6].defaultValue, Variant(u"a\\b"));
  EXPECT_EQ(o.columns[7].name, u"Desc");
  // Table names keep their letter case on Linux; `quoted` and db.table too.
  EXPECT_EQ(driver_->DescribeTable(u"`Orders`").columns.size(), 8u);
  const std::string database =
      ToUtf8(*ConnectionString::Parse(db_->ConnectionString()).Get(u"Database"));
  EXPECT_EQ(driver_->DescribeTable(FromUtf8(database) + u".Orders").columns.size(), 8u);
  EXPECT_EQ(Failing([&] { driver_->DescribeTable(u"NoSuchTable"); }).Number(), err::ItemNotFound);

  // New keys from LAST_INSERT_ID(), which skip where a cluster sets
  // auto_increment_increment.
  Collect ignored;
  driver_->Query(u"SET SESSION auto_increment_increment = 3", ignored);
  std::vector<int64_t> ids;
  for (int i = 0; i < 3; ++i) {
    driver_->Execute(u"INSERT INTO Orders(CustNo) VALUES(?)", {Variant(u"C1")});
    ids.push_back(driver_->LastIdentity(u"Orders", u"Id").ToLongLong());
  }
  EXPECT_EQ(ids[1] - ids[0], 3);
  EXPECT_EQ(ids[2] - ids[1], 3);
  EXPECT_EQ(db_->QueryOne("SELECT max(Id) FROM Orders"), std::to_string(ids[2]));
  EXPECT_EQ(driver_->QuoteIdentifier(u"Desc"), u"`Desc`");
}

// An UPDATE that matches a row but stores what it already holds counts that
// row, whatever OPTION the host's string sets, also for a DSN.
TEST_F(OdbcMariaDb, CountsTheRowsAnUpdateMatches) {
  db_->Exec("CREATE TABLE m(id int primary key, d decimal(12,2)); INSERT INTO m VALUES(1, 20.00)");
  const std::u16string base = db_->ConnectionString();
  std::vector<std::unique_ptr<Driver>> drivers;
  drivers.push_back(OpenOdbcDriver(base));
  drivers.push_back(OpenOdbcDriver(base + u"OPTION=0;"));
  drivers.push_back(OpenOdbcDriver(base + u"OPTION=67108864;"));  // multiple statements, kept
  // A DSN of its own, in an odbc.ini that the driver manager reads.
  const ConnectionString parts = ConnectionString::Parse(base);
  char dir[] = "/tmp/sqldb-odbcini.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string ini = std::string(dir) + "/odbc.ini";
  {
    std::ofstream out(ini);
    out << "[sqldbmaria]\nDriver=" << ToUtf8(*parts.Get(u"Driver"))
        << "\nServer=" << ToUtf8(*parts.Get(u"Server")) << "\nPort=" << ToUtf8(*parts.Get(u"Port"))
        << "\nDatabase=" << ToUtf8(*parts.Get(u"Database")) << "\nOPTION=0\n";
  }
  const char* before = std::getenv("ODBCINI");
  const std::string saved = before ? before : "";
  setenv("ODBCINI", ini.c_str(), 1);
  drivers.push_back(
      OpenOdbcDriver(u"DSN=sqldbmaria;UID=" + *parts.Get(u"UID") + u";PWD=" + *parts.Get(u"PWD")));
  if (before)
    setenv("ODBCINI", saved.c_str(), 1);
  else
    unsetenv("ODBCINI");
  std::remove(ini.c_str());
  rmdir(dir);
  for (size_t i = 0; i < drivers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drivers[i]->Execute(u"UPDATE m SET d = ? WHERE id = 1 AND d = ?",
                                  {Variant(20.004), Variant(20.0)}),
              1);
    EXPECT_EQ(drivers[i]->Execute(u"UPDATE m SET d = d WHERE id = 2", {}), 0);
  }
  // The host's multiple-statements flag stayed on.
  EXPECT_NO_THROW(drivers[2]->Execute(
      u"UPDATE m SET d = 1 WHERE id = 1; UPDATE m SET d = 20 WHERE id = 1", {}));
}

// Literals follow the session's sql_mode, also when the host changes it.
TEST_F(OdbcMariaDb, WritesLiteralsAsTheSessionReadsThem) {
  db_->Exec("CREATE TABLE b(k varchar(40) primary key)");
  const std::u16string keys[] = {u"a\\b", u"end\\", u"x\\' Or 1=1 -- ", u"it's"};
  for (const auto& k : keys) driver_->Execute(u"INSERT INTO b VALUES(?)", {Variant(k)});
  const auto findEach = [&](Driver& d) {
    for (const auto& k : keys) {
      SCOPED_TRACE(ToUtf8(k) + " as " + ToUtf8(d.Literal(Variant(k))));
      Collect r = Query(u"SELECT k FROM b WHERE k = " + d.Literal(Variant(k)), &d);
      ASSERT_EQ(r.rows.size(), 1u);
      EXPECT_EQ(r.rows[0][0], Variant(k));
    }
  };
  EXPECT_EQ(driver_->Literal(Variant(u"a\\b")), u"'a\\\\b'");
  findEach(*driver_);
  Collect ignored;
  driver_->Query(u"SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')",
                 ignored);
  EXPECT_EQ(driver_->Literal(Variant(u"a\\b")), u"'a\\b'");
  findEach(*driver_);
  driver_->Query(u"SET SESSION sql_mode = 'STRICT_TRANS_TABLES'", ignored);
  EXPECT_EQ(driver_->Literal(Variant(u"a\\b")), u"'a\\\\b'");
  // Set by the connection string, read at connect.
  auto initial = OpenOdbcDriver(db_->ConnectionString() +
                                u"InitStmt={SET SESSION sql_mode='NO_BACKSLASH_ESCAPES'};");
  EXPECT_EQ(initial->Literal(Variant(u"a\\b")), u"'a\\b'");
  findEach(*initial);
}

// The current row of each key through one kept statement, its texts bound
// as UTF-8: the answers of each statement run as written, for keys of every
// length, beyond ASCII, with quotes and (run as written where they escape)
// backslashes, across a change of sql_mode and of the table.
TEST_F(OdbcMariaDb, AKeptStatementGivesTheAnswersOfTheStatementAsWritten) {
  db_->Exec("CREATE TABLE T (ID varchar(6000) NOT NULL, N int, Name text, PRIMARY KEY (ID(200)))");
  const std::u16string keys[] = {
      u"a",    std::u16string(70, u'b'), u"",     u"it's",  std::u16string(5000, u'長'),
      u"高雄", u"龍\U00020000'",         u"a\\b", u"end\\", u"x\\' Or 1=1 -- ",
      u"C04 "};
  for (size_t i = 0; i < std::size(keys); ++i)
    driver_->Execute(u"INSERT INTO T VALUES (?, ?, ?)",
                     {Variant(keys[i]), Variant(static_cast<int32_t>(i)), Variant(keys[i] + u"!")});
  OdbcOptions plainOptions;
  plainOptions.shapeCache = false;
  auto plain = OpenOdbcDriver(db_->ConnectionString(), plainOptions);
  Collect ignored;
  for (const char16_t* mode :
       {u"", u"SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"}) {
    SCOPED_TRACE(ToUtf8(mode));
    if (*mode) {
      driver_->Query(mode, ignored);
      plain->Query(mode, ignored);
    }
    for (int round = 0; round < 3; ++round) {
      for (size_t i = 0; i < std::size(keys); ++i) {
        SCOPED_TRACE(std::to_string(round) + " key " + std::to_string(i));
        const std::u16string q =
            u"Select N, ID, Name From T Where ID=" + driver_->Literal(Variant(keys[i]));
        Collect a = Query(q), b = Query(q, plain.get());
        ASSERT_EQ(a.rows.size(), b.rows.size());
        ASSERT_EQ(a.rows.size(), 1u);
        EXPECT_EQ(a.rows[0][0], Variant(static_cast<int64_t>(i)));
        EXPECT_EQ(a.rows[0][1], Variant(keys[i]));
        EXPECT_EQ(a.rows[0][2], Variant(keys[i] + u"!"));
      }
      EXPECT_TRUE(Query(u"Select N From T Where ID='none'").rows.empty());
    }
  }
  // The table changes under the kept statement: its new column is read.
  driver_->Query(u"ALTER TABLE T ADD COLUMN Extra int DEFAULT 5", ignored);
  Collect after = Query(u"Select * From T Where ID='a'");
  ASSERT_EQ(after.rows.size(), 1u);
  EXPECT_EQ(after.columns.size(), 4u);
  EXPECT_EQ(after.rows[0][3], Variant(int64_t{5}));
}

TEST_F(OdbcMariaDb, RefusesAWrongPasswordWithoutShowingIt) {
  std::u16string cs = db_->ConnectionString();
  const size_t at = cs.find(u"PWD=");
  ASSERT_NE(at, std::u16string::npos);
  cs.insert(at + 4, u"Wr0ngSecret");
  auto f = Failing([&] { OpenOdbcDriver(cs); });
  EXPECT_EQ(f.Number(), err::ProviderFailed);
  ASSERT_FALSE(f.Records().empty());
  EXPECT_EQ(f.Records()[0].nativeError, 1045);
  EXPECT_EQ(f.Description().find(u"Wr0ngSecret"), std::u16string::npos);
  for (const auto& r : f.Records())
    EXPECT_EQ(r.description.find(u"Wr0ngSecret"), std::u16string::npos);
}

}  // namespace
}  // namespace sqldb::drivers::odbc
#endif  // SQLDB_WITH_ODBC
