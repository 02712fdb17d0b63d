#include "platform/drivers/sqlite/sqlite_driver.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "sqldb/recordset.h"
#include "support/test_db.h"

namespace sqldb::drivers {
namespace {

// Writes what the driver streams as one line of text per row.
class RecordingSink : public RowSink {
 public:
  void Columns(std::vector<ColumnInfo> columns) override {
    ++columnCalls;
    this->columns = std::move(columns);
  }
  void Null(size_t) override { row += "N|"; }
  void Integer(size_t, int64_t v) override { row += "I:" + std::to_string(v) + "|"; }
  void Real(size_t, double v) override {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    row += std::string("R:") + buf + "|";
  }
  void Text(size_t, std::string_view utf8) override { row += "T:" + std::string(utf8) + "|"; }
  void Text16(size_t, std::u16string_view utf16) override { row += "T:" + ToUtf8(utf16) + "|"; }
  void Blob(size_t, const void*, size_t size) override { row += "B:" + std::to_string(size) + "|"; }
  void EndRow() override {
    rows.push_back(row);
    row.clear();
  }

  int columnCalls = 0;
  std::vector<ColumnInfo> columns;
  std::vector<std::string> rows;
  std::string row;
};

class SqliteDriverTest : public ::testing::Test {
 protected:
  std::unique_ptr<Driver> Open(std::u16string extra = u"") {
    return OpenDriver(db_->ConnectionString() + extra, Settings{});
  }
  std::unique_ptr<testing::TestDatabase> db_ = testing::MakeTestDatabase("sqlite");
};

// Each column says how SQLite compares its texts: its declared collation.
TEST_F(SqliteDriverTest, DescribesTheCollationOfEachColumn) {
  db_->Exec(
      "Create Table C (Plain text, Bin text Collate BINARY, NoCase varchar(9) Collate nocase,"
      " Trim text Collate RTRIM);");
  auto driver = Open();
  RecordingSink sink;
  driver->Query(u"Select Plain, Bin, NoCase, Trim, NoCase || '' As Joined From C", sink);
  ASSERT_EQ(sink.columns.size(), 5u);
  const Collation exact{}, noCase{LikeCase::Ascii, false}, padded{LikeCase::Exact, true};
  EXPECT_EQ(sink.columns[0].collation, exact);
  EXPECT_EQ(sink.columns[1].collation, exact);
  EXPECT_EQ(sink.columns[2].collation, noCase);
  EXPECT_EQ(sink.columns[3].collation, padded);
  EXPECT_EQ(sink.columns[4].collation, exact);  // an expression compares with BINARY
}

TEST_F(SqliteDriverTest, QueryStreamsValuesAndDescribesColumns) {
  db_->Exec(
      "Create Table T (ID varchar(10) Primary Key, N int Not Null, R float, Name nvarchar(20), B blob);"
      "Insert Into T Values ('a', 1, 1.5, '中文字', x'0102');"
      "Insert Into T Values ('b', -7, Null, Null, Null);");
  auto driver = Open();
  RecordingSink sink;
  ASSERT_TRUE(driver->Query(u"Select ID, N, R, Name, B, N * 2 As Twice From T Order By ID", sink));
  EXPECT_EQ(sink.columnCalls, 1);
  EXPECT_EQ(sink.rows, (std::vector<std::string>{"T:a|I:1|R:1.5|T:中文字|B:2|I:2|", "T:b|I:-7|N|N|N|I:-14|"}));

  ASSERT_EQ(sink.columns.size(), 6u);
  const ColumnInfo& id = sink.columns[0];
  EXPECT_EQ(id.name, u"ID");
  EXPECT_EQ(id.type, adVarChar);
  EXPECT_EQ(id.definedSize, 10);
  EXPECT_EQ(id.declaredType, u"varchar(10)");
  EXPECT_EQ(id.baseTable, u"T");
  EXPECT_EQ(id.baseColumn, u"ID");
  EXPECT_FALSE(sink.columns[1].nullable);
  EXPECT_TRUE(sink.columns[2].nullable);
  EXPECT_EQ(sink.columns[3].type, adVarWChar);
  EXPECT_EQ(sink.columns[3].definedSize, 20);
  EXPECT_EQ(sink.columns[4].type, adLongVarBinary);
  const ColumnInfo& twice = sink.columns[5];
  EXPECT_EQ(twice.name, u"Twice");
  EXPECT_EQ(twice.type, adInteger);
  EXPECT_TRUE(twice.baseTable.empty());
  EXPECT_TRUE(twice.declaredType.empty());
}

// The base table and column of each result column, with a name of its own
// and from two tables one after the other.
TEST_F(SqliteDriverTest, EachColumnNamesItsOwnTableAndColumn) {
  db_->Exec("Create Table T (ID varchar(10), N int); Create Table U (ID varchar(10), M int);"
            "Insert Into T Values ('a', 1); Insert Into U Values ('a', 2);");
  auto driver = Open();
  RecordingSink sink;
  ASSERT_TRUE(driver->Query(u"Select T.ID, T.N As Count, U.ID As Other, U.M, T.N From T Join U On T.ID = U.ID", sink));
  ASSERT_EQ(sink.columns.size(), 5u);
  const std::pair<std::u16string, std::u16string> expected[] = {
      {u"T", u"ID"}, {u"T", u"N"}, {u"U", u"ID"}, {u"U", u"M"}, {u"T", u"N"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(sink.columns[i].baseTable, expected[i].first) << i;
    EXPECT_EQ(sink.columns[i].baseColumn, expected[i].second) << i;
  }
  EXPECT_EQ(sink.columns[1].name, u"Count");
}

TEST_F(SqliteDriverTest, DeclaredTypesReachTheColumns) {
  db_->Exec(
      "Create Table T (a int, b smallint, c tinyint, d bigint, e real, f float, g money, h numeric(12,2),"
      " i bit, j date, k datetime, l char(3), m varchar(40), n text, o nchar(2), p nvarchar(20), q ntext,"
      " r binary(4), s varbinary(8), t image)");
  auto driver = Open();
  RecordingSink sink;
  ASSERT_TRUE(driver->Query(u"Select * From T", sink));  // no rows
  EXPECT_EQ(sink.columnCalls, 1);
  EXPECT_TRUE(sink.rows.empty());
  const std::vector<std::pair<DataTypeEnum, int32_t>> expected = {
      {adInteger, 4},       {adSmallInt, 2},         {adUnsignedTinyInt, 1}, {adBigInt, 8},
      {adDouble, 8},        {adDouble, 8},           {adCurrency, 8},        {adNumeric, 19},
      {adBoolean, 2},       {adDate, 8},             {adDate, 8},            {adChar, 3},
      {adVarChar, 40},      {adLongVarChar, 2147483647}, {adWChar, 2},       {adVarWChar, 20},
      {adLongVarWChar, 2147483647}, {adBinary, 4},   {adVarBinary, 8},       {adLongVarBinary, 2147483647}};
  ASSERT_EQ(sink.columns.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(ToUtf8(sink.columns[i].declaredType));
    EXPECT_EQ(sink.columns[i].type, expected[i].first);
    EXPECT_EQ(sink.columns[i].definedSize, expected[i].second);
  }
  EXPECT_EQ(sink.columns[7].precision, 12);
  EXPECT_EQ(sink.columns[7].scale, 2);
}

TEST_F(SqliteDriverTest, ExpressionColumnsGoByTheFirstValue) {
  auto driver = Open();
  RecordingSink sink;
  ASSERT_TRUE(driver->Query(u"Select 1 As A, 2.5 As B, 'x' As C, Null As D", sink));
  ASSERT_EQ(sink.columns.size(), 4u);
  EXPECT_EQ(sink.columns[0].type, adInteger);
  EXPECT_EQ(sink.columns[1].type, adDouble);
  EXPECT_EQ(sink.columns[2].type, adVarWChar);
  EXPECT_EQ(sink.columns[2].definedSize, 255);
  EXPECT_EQ(sink.columns[3].type, adVarWChar);
}

TEST_F(SqliteDriverTest, StatementsWithoutRowsRunAndReturnFalse) {
  auto driver = Open();
  RecordingSink sink;
  EXPECT_FALSE(driver->Query(u"Create Table T (ID int)", sink));
  EXPECT_FALSE(driver->Query(u"Insert Into T Values (1); Insert Into T Values (2);", sink));
  EXPECT_EQ(sink.columnCalls, 0);
  EXPECT_EQ(db_->QueryOne("Select count(*) From T"), "2");

  // Several statements: they run in turn and the last one's rows stream.
  ASSERT_TRUE(driver->Query(u"Create Table U (a); Insert Into U Values (5); Select a From U", sink));
  EXPECT_EQ(sink.rows, std::vector<std::string>{"I:5|"});
  EXPECT_FALSE(driver->Query(u"  -- nothing\n ; ", sink));

  // As in SQLite, a NUL character ends the text.
  RecordingSink cut;
  const std::u16string withNul = std::u16string(u"Select 1 As A Where 1 = 1") + u'\0' + u" Or 'x' = 'x'";
  ASSERT_TRUE(driver->Query(withNul, cut));
  EXPECT_EQ(cut.rows, std::vector<std::string>{"I:1|"});
}

TEST_F(SqliteDriverTest, QueryRewritesTop) {
  db_->Exec("Create Table T (ID int); Insert Into T Values (3), (1), (2);");
  auto driver = Open();
  RecordingSink sink;
  ASSERT_TRUE(driver->Query(u"Select Top 2 ID From T Order By ID Desc", sink));
  EXPECT_EQ(sink.rows, (std::vector<std::string>{"I:3|", "I:2|"}));
}

TEST_F(SqliteDriverTest, CachedStatementIsResetWhenTheSinkFails) {
  db_->Exec("Create Table T (ID int); Insert Into T Values (1), (2);");
  auto driver = Open();
  struct Throwing : RecordingSink {
    void EndRow() override { throw Failure(err::InvalidArgument, u"test", u"stop"); }
  } throwing;
  EXPECT_THROW(driver->Query(u"Select ID From T", throwing), Failure);
  // The statement holds no read lock any more: another connection can write,
  // and the same text runs again from the start.
  auto other = Open();
  EXPECT_EQ(other->Execute(u"Delete From T Where ID = 2", {}), 1);
  RecordingSink sink;
  ASSERT_TRUE(driver->Query(u"Select ID From T", sink));
  EXPECT_EQ(sink.rows, std::vector<std::string>{"I:1|"});
  // After a change of schema the cached statement is prepared again.
  EXPECT_EQ(sink.columns[0].type, adInteger);
  db_->Exec("Drop Table T; Create Table T (X text, ID varchar(5)); Insert Into T Values ('z', 9);");
  RecordingSink again;
  ASSERT_TRUE(driver->Query(u"Select ID From T", again));
  EXPECT_EQ(again.rows, std::vector<std::string>{"T:9|"});
  ASSERT_EQ(again.columns.size(), 1u);
  EXPECT_EQ(again.columns[0].type, adVarChar);
  EXPECT_EQ(again.columns[0].definedSize, 5);
}

TEST_F(SqliteDriverTest, ExecuteBindsEveryKindOfValue) {
  db_->Exec("Create Table V (k int, v)");
  auto driver = Open();
  struct Case {
    Variant value;
    std::string stored;
  };
  const Case cases[] = {
      {Variant(), "N|"},
      {Variant::Null(), "N|"},
      {Variant(int16_t{-7}), "I:-7|"},
      {Variant(int32_t{100000}), "I:100000|"},
      {Variant(int64_t{9007199254740993}), "I:9007199254740993|"},
      {Variant(uint8_t{255}), "I:255|"},
      {Variant(true), "I:1|"},
      {Variant(false), "I:0|"},
      {Variant(1.5f), "R:1.5|"},
      {Variant(-0.25), "R:-0.25|"},
      {Variant(CurrencyValue{123456}), "R:12.3456|"},
      {Variant(DateValue{DateSerialFromParts(2024, 3, 5)}), "T:2024-03-05|"},
      {Variant(DateValue{DateSerialFromParts(2024, 3, 5, 13, 14, 15)}), "T:2024-03-05 13:14:15|"},
      {Variant(u"繁體中文 'quoted'"), "T:繁體中文 'quoted'|"},
      {Variant(u""), "T:|"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].stored);
    EXPECT_EQ(driver->Execute(u"Insert Into V (k, v) Values (?, ?)", {Variant(int32_t(i)), cases[i].value}), 1);
    RecordingSink sink;
    ASSERT_TRUE(driver->Query(u"Select v From V Where k = " + FromUtf8(std::to_string(i)), sink));
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0], cases[i].stored);
  }

  for (const Variant& bad : {Variant(std::vector<Variant>{Variant(1)}), Variant(std::make_shared<Object>())}) {
    try {
      driver->Execute(u"Insert Into V (k, v) Values (1, ?)", {bad});
      ADD_FAILURE() << "bound";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::TypeMismatch);
    }
  }
  EXPECT_EQ(driver->Execute(u"Update V Set v = 0 Where k < 3", {}), 3);
  EXPECT_EQ(driver->Execute(u"Create Index VK On V (k)", {}), 0);
  EXPECT_THROW(driver->Execute(u"Insert Into V Values (?, ?)", {Variant(1)}), Failure);
  EXPECT_THROW(driver->Execute(u"Insert Into V Values (1, 2)", {Variant(1)}), Failure);
}

// A query with parameters finds each value as SQLite compares it with the
// column (a text in a number column read as its number), the text of a
// date-time exactly as stored, and U+0000 inside a text; the kept statement
// takes the next values, of any kind.
TEST_F(SqliteDriverTest, QueryWithBindsEachValueAsItsOwnKind) {
  db_->Exec(
      "create table q (i int, n numeric(20,0), t text, dt datetime, bin blob);"
      "insert into q values (7, 9007199254740993, 'a' || char(0) || 'b', '2024-01-01T10:00:00.5', "
      "x'0102');"
      "insert into q values (8, 9007199254740992, 'x', '2024-01-01 10:00:00.5', x'03');");
  auto driver = Open();
  struct Case {
    const char16_t* column;
    Variant value;
    const char* rows;  // the i of the rows found
  } cases[] = {
      {u"i", Variant(int32_t{7}), "7"},
      {u"i", Variant(u"7"), "7"},
      {u"n", Variant(int64_t{9007199254740993}), "7"},
      {u"n", Variant::Decimal(u"9007199254740992"), "8"},
      {u"t", Variant(std::u16string(u"a\0b", 3)), "7"},
      {u"t", Variant(u"a"), ""},
      {u"dt", Variant(u"2024-01-01T10:00:00.5"), "7"},
      {u"dt", Variant(DateValue{DateSerialFromParts(2024, 1, 1, 10, 0, 0.5)}),
       "8"},  // as a date is written
      {u"t", Variant(u"x' Or '1'='1"), ""},
      {u"t", Variant::Null(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.column));
    RecordingSink sink;
    ASSERT_TRUE(
        driver->QueryWith(u"select i from q where " + std::u16string(c.column) + u" = ? order by i",
                          {c.value}, sink));
    std::string found;
    for (const std::string& row : sink.rows) found += row.substr(2, row.size() - 3);
    EXPECT_EQ(found, c.rows);
  }
  RecordingSink sink;
  try {
    driver->QueryWith(u"select i from q where i = ? and t = ?", {Variant(int32_t{7})}, sink);
    ADD_FAILURE() << "ran with a placeholder unbound";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::InvalidArgument);
  }
}

TEST_F(SqliteDriverTest, ConstraintViolations) {
  db_->Exec(
      "Create Table K (ID varchar(10) Primary Key, Code int Unique, Name text Not Null);"
      "Create Table R (ID integer Primary Key, X int);"
      "Insert Into K Values ('a', 1, 'x'); Insert Into R Values (1, 1);");
  auto driver = Open();
  struct Case {
    std::u16string statement;
    int32_t number;
    int32_t nativeError;
    std::u16string native;
  };
  const Case cases[] = {
      {u"Insert Into K Values ('a', 2, 'y')", err::DuplicateKey, err::DuplicateKey, u"(native 1555)"},
      {u"Insert Into K Values ('b', 1, 'y')", err::DuplicateKey, err::DuplicateKey, u"(native 2067)"},
      {u"Insert Into R Values (1, 2)", err::DuplicateKey, err::DuplicateKey, u"(native 1555)"},
      {u"Insert Into K Values ('c', 3, Null)", err::ProviderFailed, SQLITE_CONSTRAINT_NOTNULL, u"(native 1299)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.statement));
    try {
      driver->Execute(c.statement, {});
      ADD_FAILURE() << "ran";
    } catch (const ProviderFailure& f) {
      EXPECT_EQ(f.Number(), c.number);
      ASSERT_EQ(f.Records().size(), 1u);
      const ProviderError& r = f.Records()[0];
      EXPECT_EQ(r.nativeError, c.nativeError);
      EXPECT_EQ(r.sqlState, u"23000");
      EXPECT_EQ(r.source, u"sqldb.SQLite");
      EXPECT_NE(r.description.find(c.native), std::u16string::npos) << ToUtf8(r.description);
      EXPECT_NE(r.description.find(u"constraint failed"), std::u16string::npos) << ToUtf8(r.description);
    }
  }
  EXPECT_EQ(err::DuplicateKey, -2147217887);
}

TEST_F(SqliteDriverTest, SyntaxErrorRecord) {
  auto driver = Open();
  RecordingSink sink;
  try {
    driver->Query(u"Selec * From T", sink);
    ADD_FAILURE() << "ran";
  } catch (const ProviderFailure& f) {
    EXPECT_EQ(f.Number(), err::ProviderFailed);
    EXPECT_EQ(f.Source(), u"sqldb.SQLite");
    ASSERT_EQ(f.Records().size(), 1u);
    const ProviderError& r = f.Records()[0];
    EXPECT_EQ(r.description, u"near \"Selec\": syntax error (native 1)");
    EXPECT_EQ(f.Description(), r.description);
    EXPECT_EQ(r.nativeError, 1);
    EXPECT_EQ(r.sqlState, u"HY000");
    EXPECT_EQ(r.number, err::ProviderFailed);
  }
}

// Every constant form SQLite accepts as a default reads as the value SQLite
// stores for a row that takes it: quoted names and bare words are texts,
// hexadecimal numbers are 64-bit integers, a sign may stand apart.
TEST_F(SqliteDriverTest, DescribeTableReadsEveryConstantDefaultForm) {
  struct Case {
    const char* declared;
    Variant value;
  } cases[] = {
      {"\"dq\"", Variant(u"dq")},
      {"\"d\"\"q\"", Variant(u"d\"q")},
      {"'it''s'", Variant(u"it's")},
      {"[br]", Variant(u"br")},
      {"`bt`", Variant(u"bt")},
      {"abc", Variant(u"abc")},
      {"\"\"", Variant(u"")},
      {"0x10", Variant(int32_t{16})},
      {"+0x10", Variant(int32_t{16})},
      {"-0x10", Variant(int32_t{-16})},
      {"(0x10)", Variant(int32_t{16})},
      {"0xFFFFFFFFFFFFFFFF", Variant(int32_t{-1})},
      {"0x7FFFFFFFFFFFFFFF", Variant(int64_t{INT64_MAX})},
      {"(- 5)", Variant(int32_t{-5})},
      {"00012", Variant(int32_t{12})},
      {".5", Variant(0.5)},
      {"1.5e308", Variant(1.5e308)},
      {"9223372036854775808", Variant(9223372036854775808.0)},
      {"'x'", Variant(u"x")},
  };
  std::string columns;
  for (size_t i = 0; i < std::size(cases); ++i)
    columns += ", C" + std::to_string(i) + " DEFAULT " + cases[i].declared;
  db_->Exec("Create Table D (ID integer Primary Key" + columns + "); Insert Into D(ID) Values (1);");
  auto driver = Open();
  const TableSchema t = driver->DescribeTable(u"D");
  ASSERT_EQ(t.columns.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].declared);
    const TableColumn& c = t.columns[i + 1];
    EXPECT_TRUE(c.defaultValue == cases[i].value) << ToUtf8(c.defaultValue.IsEmpty() ? u"<none>" : c.defaultValue.ToText());
    EXPECT_EQ(c.defaultExpression, u"");
    // It is what SQLite itself stored for the row that took the default.
    std::string literal = ToUtf8(cases[i].value.ToText());
    if (cases[i].value.IsText()) {
      std::string quoted = "'";
      for (char ch : literal) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
      literal = quoted + "'";
    }
    const std::string column = "C" + std::to_string(i);
    EXPECT_EQ(db_->QueryOne("Select " + column + " = " + literal + " And typeof(" + column + ") = typeof(" +
                            literal + ") From D"),
              "1");
  }
}

TEST_F(SqliteDriverTest, DescribeTableKeysAndDefaults) {
  db_->Exec(
      "Create Table T (ID integer Primary Key, Code varchar(10) Not Null Default 'N/A',"
      " Qty int Default 0, Tag text Default ('x'), Created datetime Default CURRENT_TIMESTAMP,"
      " Note text Default 'it''s', Amt real Default -1.5, Flag bit Default TRUE, NoValue int Default NULL,"
      " Day date Default (date('now')), Big bigint Default (10000000000), Plain int);"
      "Create Table P (A varchar(5), B int, C int, Primary Key (A, B));"
      "Create Table W (ID integer Primary Key, X int) Without Rowid;");
  auto driver = Open();
  const TableSchema t = driver->DescribeTable(u"[T]");
  EXPECT_EQ(t.name, u"T");
  ASSERT_EQ(t.columns.size(), 12u);
  struct Expect {
    std::u16string name;
    Variant value;
    std::u16string expression;
  };
  const Expect expect[] = {
      {u"ID", Variant(), u""},
      {u"Code", Variant(u"N/A"), u""},
      {u"Qty", Variant(int32_t{0}), u""},
      {u"Tag", Variant(u"x"), u""},
      {u"Created", Variant(), u"CURRENT_TIMESTAMP"},
      {u"Note", Variant(u"it's"), u""},
      {u"Amt", Variant(-1.5), u""},
      {u"Flag", Variant(true), u""},
      {u"NoValue", Variant::Null(), u""},
      {u"Day", Variant(), u"date('now')"},
      {u"Big", Variant(int64_t{10000000000}), u""},
      {u"Plain", Variant(), u""},
  };
  for (size_t i = 0; i < std::size(expect); ++i) {
    SCOPED_TRACE(ToUtf8(expect[i].name));
    EXPECT_EQ(t.columns[i].name, expect[i].name);
    EXPECT_TRUE(t.columns[i].defaultValue == expect[i].value);
    EXPECT_EQ(t.columns[i].defaultExpression, expect[i].expression);
  }
  EXPECT_TRUE(t.columns[0].primaryKey);
  EXPECT_TRUE(t.columns[0].autoIncrement);
  EXPECT_EQ(t.columns[0].type, adInteger);
  EXPECT_FALSE(t.columns[1].primaryKey);
  EXPECT_FALSE(t.columns[1].nullable);
  EXPECT_TRUE(t.columns[2].nullable);
  EXPECT_EQ(t.columns[1].type, adVarChar);
  EXPECT_EQ(t.columns[1].definedSize, 10);

  const TableSchema p = driver->DescribeTable(u"P");
  EXPECT_TRUE(p.columns[0].primaryKey && p.columns[1].primaryKey);
  EXPECT_FALSE(p.columns[2].primaryKey);
  EXPECT_FALSE(p.columns[0].autoIncrement || p.columns[1].autoIncrement);
  const TableSchema w = driver->DescribeTable(u"W");
  EXPECT_TRUE(w.columns[0].primaryKey);
  EXPECT_FALSE(w.columns[0].autoIncrement);

  try {
    driver->DescribeTable(u"Missing");
    ADD_FAILURE() << "described";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::ItemNotFound);
    EXPECT_EQ(f.Description(), u"Table 'Missing' does not exist.");
  }
}

TEST_F(SqliteDriverTest, IdentityAndTransactions) {
  db_->Exec("Create Table T (ID integer Primary Key, Name text)");
  auto driver = Open();
  driver->Execute(u"Insert Into T (Name) Values ('a')", {});
  driver->Execute(u"Insert Into T (Name) Values ('b')", {});
  EXPECT_TRUE(driver->LastIdentity(u"T", u"ID") == Variant(int64_t{2}));

  driver->BeginTransaction();
  driver->Execute(u"Insert Into T (Name) Values ('c')", {});
  driver->Rollback();
  EXPECT_EQ(db_->QueryOne("Select count(*) From T"), "2");
  driver->BeginTransaction();
  driver->Execute(u"Insert Into T (Name) Values ('c')", {});
  driver->Commit();
  EXPECT_EQ(db_->QueryOne("Select count(*) From T"), "3");
  EXPECT_THROW(driver->Commit(), ProviderFailure);  // no transaction is open
}

TEST_F(SqliteDriverTest, QuoteIdentifier) {
  auto driver = Open();
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Name", u"Name"},       {u"_x1", u"_x1"},         {u"客戶", u"客戶"},
      {u"Order", u"\"Order\""}, {u"a b", u"\"a b\""},     {u"a\"b", u"\"a\"\"b\""},
      {u"1a", u"\"1a\""},       {u"", u"\"\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(driver->QuoteIdentifier(in), out) << ToUtf8(in);
}

TEST_F(SqliteDriverTest, ClosedDriverFails) {
  auto driver = Open();
  // Not from inside a running statement.
  struct Closing : RecordingSink {
    Driver* driver = nullptr;
    void EndRow() override { driver->Close(); }
  } closing;
  closing.driver = driver.get();
  try {
    driver->Query(u"Select 1 Union All Select 2", closing);
    ADD_FAILURE() << "closed while streaming";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::IllegalOperation);
  }
  driver->Close();
  RecordingSink sink;
  try {
    driver->Query(u"Select 1", sink);
    ADD_FAILURE() << "ran";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::ObjectClosed);
  }
}

// Queries that differ only in their literals share one prepared statement;
// every answer must be the one the statement gives as written.
TEST_F(SqliteDriverTest, ShapedQueriesGiveTheSameAnswers) {
  db_->Exec(
      "Create Table T (ID varchar(10) Primary Key, N int, Name text, R real);"
      "Create Index TN On T (N) Where N > 5;"
      "Insert Into T Values ('7', 7, '中文', 1.5), ('8', 8, 'it''s', 2.5), ('9', 10, '07', 3),"
      " ('10', -1, 'x', 0);");
  auto shaped = Open();
  auto plain = Open(u";Shape Cache=False");
  const std::u16string queries[] = {
      u"Select * From T Where ID='7'",
      u"Select * From T Where ID='8'",
      u"Select * From T Where ID=7",      // text column, integer literal: affinity applies to both
      u"Select * From T Where N='7'",     // integer column, text literal
      u"Select * From T Where N = '07'",
      u"Select * From T Where Name = '07'",
      u"Select * From T Where Name = 7",
      u"Select * From T Where N > 5 Order By 1",
      u"Select N From T Where N > 5 Order By 1 Desc",
      u"Select * From T Where N In (7, 10) Order By 2",
      u"Select * From T Where Name Like 'it%'",
      u"Select * From T Where Name = 'it''s'",
      u"Select * From T Where N = -1",
      u"Select * From T Where N = 9223372036854775807",
      u"Select count(*) From T Where N Between 0 And 9",
      u"Select Top 1 ID From T Where N > 0 Order By N Desc",
      u"Select * From T Where Name = '中文'",
      u"Select * From T Where Name = 'x' Collate nocase",
      u"Select * From T Where N = 7 Group By Name Having count(*) > 0",
  };
  for (const std::u16string& q : queries) {
    SCOPED_TRACE(ToUtf8(q));
    for (int round = 0; round < 2; ++round) {
      RecordingSink a, b;
      ASSERT_EQ(shaped->Query(q, a), plain->Query(q, b));
      EXPECT_EQ(a.rows, b.rows);
      ASSERT_EQ(a.columns.size(), b.columns.size());
      for (size_t i = 0; i < a.columns.size(); ++i) {
        EXPECT_EQ(a.columns[i].name, b.columns[i].name);
        EXPECT_EQ(a.columns[i].type, b.columns[i].type);
      }
    }
  }
  // An error names the statement as written.
  RecordingSink sink;
  try {
    shaped->Query(u"Select * From T Where ID = '7' '8'", sink);
    ADD_FAILURE() << "ran";
  } catch (const ProviderFailure& f) {
    EXPECT_EQ(f.Description(), u"near \"'8'\": syntax error (native 1)");
  }
}

// Another connection holding the write lock: the raw SQLite API, as another
// program would.
class Locker {
 public:
  explicit Locker(const std::u16string& connectionString) {
    const std::string path = ToUtf8(connectionString.substr(std::u16string(u"Data Source=").size()));
    sqlite3_open(path.c_str(), &db_);
  }
  ~Locker() { sqlite3_close(db_); }
  void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

 private:
  sqlite3* db_ = nullptr;
};

// Opening reads the file's header without reading its schema: a file that
// is not a database still fails at Open, an empty file is a new database.
TEST(SqliteDriverOpen, TellsADatabaseFromAnyOtherFile) {
  const std::string dir = ::testing::TempDir();
  struct Case {
    const char* name;
    std::string content;
    bool opens;
  } cases[] = {
      {"sqldb-open-text.db", std::string(200, 'x'), false},
      {"sqldb-open-short.db", "SQLite", false},
      {"sqldb-open-empty.db", "", true},
  };
  for (const Case& c : cases) {
    const std::string path = dir + c.name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(c.content.data(), 1, c.content.size(), f);
      std::fclose(f);
    }
    SCOPED_TRACE(c.name);
    if (c.opens) {
      auto driver = OpenDriver(u"Data Source=" + FromUtf8(path), Settings{});
      RecordingSink sink;
      driver->Execute(u"CREATE TABLE t (a int)", {});
      EXPECT_TRUE(driver->Query(u"SELECT count(*) FROM t", sink));
      driver->Close();
      // Now a database with a header: it opens again.
      EXPECT_NO_THROW(OpenDriver(u"Data Source=" + FromUtf8(path), Settings{})->Close());
    } else {
      try {
        OpenDriver(u"Data Source=" + FromUtf8(path), Settings{});
        ADD_FAILURE() << "a file that is not a database opened";
      } catch (const ProviderFailure& f) {
        EXPECT_EQ(f.Number(), err::ProviderFailed);
        EXPECT_NE(f.Description().find(u"not a database"), std::u16string::npos);
      }
    }
    std::remove(path.c_str());
  }
}

TEST_F(SqliteDriverTest, WriterWaitsForAnotherConnectionsLock) {
  db_->Exec("Create Table T (ID int)");
  Locker locker(db_->ConnectionString());
  locker.Exec("BEGIN IMMEDIATE");
  auto driver = Open(u";Busy Timeout=200");
  try {
    driver->Execute(u"Insert Into T Values (1)", {});
    ADD_FAILURE() << "wrote under another connection's lock";
  } catch (const ProviderFailure& f) {
    EXPECT_EQ(f.Number(), err::DatabaseLocked);
    EXPECT_NE(f.Description().find(u"The database is locked by another user (timed out after 200 ms)"),
              std::u16string::npos)
        << f.what();
    ASSERT_EQ(f.Records().size(), 1u);
    EXPECT_EQ(f.Records()[0].nativeError, SQLITE_BUSY);
  }
  try {
    driver->BeginTransaction();
    ADD_FAILURE() << "began under another connection's lock";
  } catch (const ProviderFailure& f) {
    EXPECT_EQ(f.Number(), err::DatabaseLocked);
  }

  // Released in time: the writer waits and then succeeds.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    locker.Exec("COMMIT");
  });
  auto patient = Open(u";Busy Timeout=5000");
  EXPECT_EQ(patient->Execute(u"Insert Into T Values (2)", {}), 1);
  release.join();
  EXPECT_EQ(db_->QueryOne("Select count(*) From T"), "1");
}

// A key the driver does not read is refused, naming it, before any file is
// opened or made: a misspelt "Read Only" must not open the file writable.
TEST_F(SqliteDriverTest, AKeyItDoesNotReadIsRefusedByName) {
  for (const std::u16string keys : {u";Read_Only=True", u";ReadOnli=True", u";Read=True", u";Read Only s=True", u";Version=3",
                                     u";Password=hush"}) {
    SCOPED_TRACE(ToUtf8(keys));
    const std::u16string key = keys.substr(1, keys.find(u'=') - 1);
    try {
      Open(keys);
      ADD_FAILURE() << "opened";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::InvalidArgument);
      EXPECT_NE(f.Description().find(u"'" + key + u"'"), std::u16string::npos) << f.what();
      EXPECT_EQ(f.Description().find(u"hush"), std::u16string::npos) << f.what();
    }
  }
  const std::u16string missing = db_->ConnectionString() + u".never";
  EXPECT_THROW(OpenDriver(missing + u";Mode=ReadOnly", Settings{}), Failure);
  std::FILE* made = std::fopen(ToUtf8(missing.substr(std::u16string(u"Data Source=").size())).c_str(), "rb");
  EXPECT_EQ(made, nullptr) << "a file was made";
  if (made) std::fclose(made);
}

// Whether opening creates a missing file and whether the connection may
// write: SQLite's usual rule creates a missing file; FailIfMissing=True opens
// existing files only; Read Only=True opens an existing file for reading.
TEST_F(SqliteDriverTest, OpeningKeysDecideWhetherTheFileIsCreatedAndWritten) {
  db_->Exec("Create Table T (ID int); Insert Into T Values (1)");
  const std::u16string existing = db_->ConnectionString();
  const std::string missingPath = ToUtf8(existing.substr(std::u16string(u"Data Source=").size())) + ".missing";
  auto fileExists = [&] {
    std::FILE* f = std::fopen(missingPath.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  };
  struct Case {
    bool fileThere;
    std::u16string keys;
    bool opens;
    bool writes;
  } cases[] = {
      {false, u"", true, true},
      {false, u";FailIfMissing=True", false, false},
      {false, u";Read Only=True", false, false},
      {false, u";FailIfMissing=False;Read Only=No", true, true},
      {true, u";FailIfMissing=True", true, true},
      {true, u";Read Only=True", true, false},
      {true, u";read only=1;failifmissing=yes", true, false},
      // The spellings without blanks are the same keys.
      {true, u";ReadOnly=True", true, false},
      {false, u";Fail If Missing=True", false, false},
      {true, u";ReadOnly=False;BusyTimeout=100;ShapeCache=False", true, true},
  };
  for (const Case& c : cases) {
    const std::u16string target = c.fileThere ? existing : u"Data Source=" + FromUtf8(missingPath);
    SCOPED_TRACE(ToUtf8(target + c.keys));
    std::remove(missingPath.c_str());
    ConnectionRef cn;
    try {
      cn = Connection::Open(target + c.keys);
    } catch (const Failure& f) {
      EXPECT_FALSE(c.opens) << f.what();
      EXPECT_EQ(f.Number(), err::ProviderFailed);
      EXPECT_EQ(f.Description(), u"Cannot open the SQLite database '" + FromUtf8(missingPath) +
                                     u"': there is no such file, and the connection string does not let it "
                                     u"be created (native 14)");
      EXPECT_FALSE(fileExists()) << "a file was made";
      continue;
    }
    ASSERT_TRUE(c.opens);
    if (!c.fileThere) {
      EXPECT_TRUE(fileExists());
      cn->Execute(u"Create Table T (ID int)");
    }
    try {
      cn->Execute(u"Insert Into T Values (2)");
      EXPECT_TRUE(c.writes);
    } catch (const Failure& f) {
      EXPECT_FALSE(c.writes) << f.what();
      EXPECT_EQ(f.Number(), err::ProviderFailed);
      EXPECT_NE(f.Description().find(u"readonly"), std::u16string::npos) << f.what();
      ASSERT_GT(cn->GetErrors().Count(), 0);
      EXPECT_EQ(cn->GetErrors().Item(0).description, f.Description());
    }
    if (c.fileThere) {
      // Reading works whatever the keys.
      EXPECT_EQ(cn->Execute(u"Select count(*) From T")->GetField(Variant(int32_t{0})).Value().ToLong(),
                c.writes ? 2 : 1);
      db_->Exec("Delete From T Where ID = 2");
    }
  }
  std::remove(missingPath.c_str());

  try {
    Connection::Open(existing + u";Read Only=maybe");
    ADD_FAILURE() << "opened";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::InvalidArgument);
    EXPECT_EQ(f.Description(), u"Read Only must be True or False, not 'maybe'.");
  }
}

}  // namespace
}  // namespace sqldb::drivers
