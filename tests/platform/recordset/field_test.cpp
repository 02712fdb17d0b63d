// Field handles: lookup, metadata, value conversion, assignment, Default.
#include <cmath>
#include <vector>

#include "recordset_test_util.h"

namespace sqldb::testing {
namespace {

class SqliteFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase("sqlite");
    db_->Exec(
        "create table kinds (id int primary key, s smallint, t tinyint, b bigint, r real,"
        " f float, m money, d decimal(12,2), flag bit, day date, stamp datetime,"
        " c char(4), v varchar(10), tx text, nc nchar(3), nv nvarchar(5), bin varbinary(4),"
        " status varchar(8) default 'new', qty int default 7, made datetime default CURRENT_TIMESTAMP);"
        "insert into kinds (id, s, t, b, r, f, m, d, flag, day, stamp, c, v, tx, nc, nv, bin) values"
        " (1, 12, 200, 9000000000, 1.5, 2.25, 3.5, 12.34, 1, '2024-02-29',"
        " '2024-02-29 13:14:15', 'ab', '中文', 'long text', 'xyz', 'wide', x'0102');"
        "insert into kinds (id, flag, t) values (2, 'true', 300);"
        "insert into kinds (id, flag, day) values (3, 0, 'not a date');"
        "insert into kinds (id, s, b, f) values (4, 2.5, 'AUTH', 'n/a');");
    conn_ = db_->Connect();
    rs_ = std::make_shared<Recordset>();
    rs_->CursorLocation(adUseClient);
    rs_->Open(u"Select * From kinds Order By id", conn_, adOpenStatic, adLockOptimistic);
  }
  Field F(const char16_t* name) { return rs_->GetField(Variant(name)); }
  std::unique_ptr<TestDatabase> db_;
  ConnectionRef conn_;
  RecordsetRef rs_;
};

TEST_F(SqliteFieldTest, MetadataAndValuesOfTheUsualTypes) {
  struct Case {
    const char16_t* name;
    DataTypeEnum type;
    int32_t definedSize;
    VarType valueType;
    int32_t actualSize;
  };
  const std::vector<Case> cases = {
      {u"id", adInteger, 4, VarType::Long, 4},        {u"s", adSmallInt, 2, VarType::Integer, 2},
      {u"t", adUnsignedTinyInt, 1, VarType::Byte, 1}, {u"b", adBigInt, 8, VarType::LongLong, 8},
      {u"r", adDouble, 8, VarType::Double, 8},  // SQLite's real is a double
      {u"f", adDouble, 8, VarType::Double, 8},        {u"m", adCurrency, 8, VarType::Currency, 8},
      {u"d", adNumeric, 19, VarType::Decimal, 8},  // exact: 12.34
      {u"flag", adBoolean, 2, VarType::Boolean, 2},   {u"day", adDate, 8, VarType::Date, 8},
      {u"stamp", adDate, 8, VarType::Date, 8},        {u"c", adChar, 4, VarType::String, 2},
      {u"v", adVarChar, 10, VarType::String, 4},  // two Big5 characters
      {u"nc", adWChar, 3, VarType::String, 6},    // UTF-16 bytes
      {u"nv", adVarWChar, 5, VarType::String, 8},     {u"bin", adVarBinary, 4, VarType::Array, 2},
  };
  for (const Case& c : cases) {
    Field field = F(c.name);
    EXPECT_EQ(field.Name(), c.name);
    EXPECT_EQ(field.Type(), c.type) << Utf8(c.name);
    EXPECT_EQ(field.DefinedSize(), c.definedSize) << Utf8(c.name);
    EXPECT_EQ(field.Value().Type(), c.valueType) << Utf8(c.name);
    EXPECT_EQ(field.ActualSize(), c.actualSize) << Utf8(c.name);
  }
  EXPECT_EQ(F(u"m").Value().CurrencyScaled(), 35000);
  EXPECT_EQ(F(u"d").Value(), Variant::Decimal(u"12.34"));
  EXPECT_EQ(F(u"d").Precision(), 12);
  EXPECT_EQ(F(u"d").NumericScale(), 2);
  EXPECT_EQ(F(u"day").Value().DateSerial(), DateSerialFromParts(2024, 2, 29));
  EXPECT_DOUBLE_EQ(F(u"stamp").Value().DateSerial(), DateSerialFromParts(2024, 2, 29, 13, 14, 15));
  EXPECT_EQ(F(u"flag").Value(), Variant(true));
  EXPECT_EQ(F(u"v").Value().Text(), u"中文");
  EXPECT_EQ(F(u"bin").Value(), Variant(std::vector<Variant>{uint8_t{1}, uint8_t{2}}));
  EXPECT_TRUE(F(u"s").Value() == Variant(int16_t{12}));
  EXPECT_EQ(F(u"tx").ActualSize(), 9);

  rs_->MoveNext();  // flag 'true', tinyint 300, the rest Null
  EXPECT_EQ(F(u"flag").Value(), Variant(true));
  EXPECT_EQ(F(u"t").Value(), Variant(int16_t{300}));
  EXPECT_TRUE(F(u"s").Value().IsNull());
  EXPECT_EQ(F(u"s").ActualSize(), -1);
  rs_->MoveNext();  // an unreadable date text stays text
  EXPECT_EQ(F(u"flag").Value(), Variant(false));
  EXPECT_EQ(F(u"day").Value(), Variant(u"not a date"));
  rs_->MoveNext();  // values whose storage class the column's type does not take stay as stored
  EXPECT_EQ(F(u"s").Value(), Variant(2.5));
  EXPECT_EQ(F(u"b").Value(), Variant(u"AUTH"));
  EXPECT_EQ(F(u"f").Value(), Variant(u"n/a"));
}

TEST_F(SqliteFieldTest, FieldsByNameInAnyCaseOrNumber) {
  EXPECT_EQ(rs_->GetFields().Count(), 20);
  EXPECT_EQ(rs_->GetField(Variant(u"STATUS")).Name(), u"status");
  EXPECT_EQ(rs_->GetField(Variant(int32_t{2})).Name(), u"t");
  EXPECT_EQ(rs_->GetFields()[Variant(2.0)].Name(), u"t");
  for (const Variant& bad : {Variant(u"nothere"), Variant(int32_t{20}), Variant(int32_t{-1}), Variant()})
    EXPECT_EQ(FailureOf([&] { (void)rs_->GetField(bad); }), err::ItemNotFound);
  EXPECT_EQ(FailureOf([&] { (void)F(u"v").GetProperties().Item(u"Nope"); }), err::ItemNotFound);
  // A handle stays usable after moves, and reports 3704 after Close.
  Field v = F(u"v");
  rs_->MoveLast();
  EXPECT_TRUE(v.Value().IsNull());
  rs_->Close();
  EXPECT_EQ(FailureOf([&] { (void)v.Value(); }), err::ObjectClosed);
}

// Lookups by name of a statement run again and again (its description is
// kept, and its names indexed once): every column by its own name in any
// case, the first of two columns of one name, and a column added to the
// table found after the statement is prepared anew.
TEST_F(SqliteFieldTest, NamesOfARepeatedStatementFindTheFirstColumnOfTheirName) {
  db_->Exec("create table other (id int, V varchar(3), extra int, more int);"
            "insert into other values (1, 'o', 5, 6);");
  const std::u16string join = u"Select k.id, k.v, o.*, k.status From kinds k Join other o On o.id = k.id";
  for (int run = 0; run < 3; ++run) {
    auto rs = std::make_shared<Recordset>();
    rs->CursorLocation(adUseClient);
    rs->Open(join, conn_, adOpenStatic, adLockReadOnly);
    ASSERT_EQ(rs->GetFields().Count(), 7);
    EXPECT_EQ(rs->GetField(Variant(u"ID")).Value().ToLong(), 1);
    EXPECT_EQ(rs->GetField(Variant(u"v")).Value().ToText(), u"中文");  // k.v, not o.V
    EXPECT_EQ(rs->GetField(Variant(u"EXTRA")).Value().ToLong(), 5);
    EXPECT_EQ(rs->GetField(Variant(u"Status")).Value().ToText(), u"new");
    EXPECT_EQ(FailureOf([&] { (void)rs->GetField(Variant(u"late")); }), err::ItemNotFound);
    for (int32_t i = 0; i < rs->GetFields().Count(); ++i) {
      const std::u16string name = rs->GetField(Variant(i)).Name();
      const int32_t first = name == u"id" ? 0 : (name == u"v" || name == u"V") ? 1 : i;
      EXPECT_EQ(rs->GetField(Variant(name)).Name(), rs->GetField(Variant(first)).Name());
    }
  }
  db_->Exec("alter table other add column late int default 9;");
  auto rs = std::make_shared<Recordset>();
  rs->CursorLocation(adUseClient);
  rs->Open(join, conn_, adOpenStatic, adLockReadOnly);
  EXPECT_EQ(rs->GetField(Variant(u"LATE")).Value().ToLong(), 9);
  EXPECT_EQ(rs->GetField(Variant(u"status")).Value().ToText(), u"new");
}

// ValueInto gives what Value gives for every column of every row, a
// pending edit included, into one Variant used again and again.
TEST_F(SqliteFieldTest, ValueIntoReadsWhatValueReads) {
  Variant into(u"what was there");
  for (rs_->MoveFirst(); !rs_->IsEOF(); rs_->MoveNext()) {
    for (int32_t i = 0; i < rs_->GetFields().Count(); ++i) {
      const Field field = rs_->GetField(Variant(i));
      field.ValueInto(into);
      EXPECT_TRUE(into == field.Value() || (into.IsNull() && field.Value().IsNull())) << Utf8(field.Name());
      EXPECT_EQ(into.Type(), field.Value().Type()) << Utf8(field.Name());
    }
  }
  rs_->MoveFirst();
  F(u"v").Value(Variant(u"改了"));
  F(u"v").ValueInto(into);
  EXPECT_EQ(into, Variant(u"改了"));
  rs_->CancelUpdate();
  F(u"v").ValueInto(into);
  EXPECT_EQ(into, Variant(u"中文"));
  rs_->MoveLast();
  rs_->MoveNext();
  EXPECT_EQ(FailureOf([&] { F(u"v").ValueInto(into); }), err::NoCurrentRecord);
}

TEST_F(SqliteFieldTest, AssignmentConvertsToTheColumnType) {
  struct Case {
    const char16_t* name;
    Variant given;
    Variant stored;
  };
  const std::vector<Case> cases = {
      {u"id", Variant(u"42"), Variant(int32_t{42})},
      {u"s", Variant(2.5), Variant(int16_t{2})},  // halves to even
      {u"f", Variant(u"1.25"), Variant(1.25)},
      {u"m", Variant(int32_t{3}), Variant(CurrencyValue{30000})},
      {u"flag", Variant(int32_t{0}), Variant(false)},
      {u"day", Variant(u"2020-05-06"), Variant(DateValue{DateSerialFromParts(2020, 5, 6)})},
      {u"v", Variant(int32_t{123}), Variant(u"123")},
      {u"v", Variant(), Variant::Null()},
      {u"nv", Variant(u"五個字元呀"), Variant(u"五個字元呀")},  // five characters fit nvarchar(5)
  };
  for (const Case& c : cases) {  // Converted: the same value, nothing assigned
    EXPECT_EQ(F(c.name).Converted(c.given), c.stored) << Utf8(c.name);
  }
  EXPECT_EQ(rs_->EditMode(), adEditNone);
  for (const Case& c : cases) {
    F(c.name).Value(c.given);
    EXPECT_EQ(rs_->EditMode(), adEditInProgress);
    EXPECT_EQ(F(c.name).Value(), c.stored) << Utf8(c.name);
  }
  rs_->CancelUpdate();
  EXPECT_EQ(rs_->EditMode(), adEditNone);
  EXPECT_EQ(F(u"id").Value(), Variant(int32_t{1}));

  const std::vector<std::tuple<const char16_t*, Variant, int32_t>> refused = {
      {u"id", Variant(u"abc"), err::TypeMismatch},
      {u"s", Variant(int32_t{40000}), err::Overflow},
      {u"t", Variant(int32_t{256}), err::Overflow},
      {u"v", Variant(u"六個中文字呀"), err::FieldTooSmall},  // 12 bytes in Big5
      {u"v", Variant(u"12345678901"), err::FieldTooSmall},
      {u"c", Variant(u"abcde"), err::FieldTooSmall},
      {u"nv", Variant(u"六個字元呀啊"), err::FieldTooSmall},
      {u"bin", Variant(std::vector<Variant>(5, Variant(uint8_t{0}))), err::FieldTooSmall},
      // Dates outside years 100 to 9999, into a date or a text column.
      {u"day", Variant(DateValue{1e300}), err::Overflow},
      {u"stamp", Variant(DateValue{std::nan("")}), err::Overflow},
      {u"day", Variant(DateValue{-1e7}), err::Overflow},
      {u"v", Variant(DateValue{1e300}), err::Overflow},
      {u"day", Variant(u"0099-01-01"), err::TypeMismatch},
  };
  for (const auto& [name, given, number] : refused) {
    EXPECT_EQ(FailureOf([&] { (void)F(name).Converted(given); }), number) << Utf8(name);
    EXPECT_EQ(FailureOf([&] { F(name).Value(given); }), number) << Utf8(name);
  }
  EXPECT_EQ(F(u"v").Value().Text(), u"中文");  // nothing was cut or stored
  F(u"v").Value(Variant(u"五個中文字"));        // ten bytes fit
  try {
    F(u"v").Value(Variant(u"六個中文字呀"));
  } catch (const Failure& failure) {
    EXPECT_EQ(Utf8(failure.Description()), "The value is too long for field 'v' (12 bytes, at most 10)");
  }
  rs_->MoveLast();
  rs_->MoveNext();
  EXPECT_EQ(FailureOf([&] { F(u"v").Value(Variant(u"x")); }), err::NoCurrentRecord);
}

TEST_F(SqliteFieldTest, DefaultPropertyReadsTheDeclaredDefault) {
  EXPECT_EQ(F(u"status").GetProperties().Item(u"Default").Value(), Variant(u"new"));
  EXPECT_EQ(F(u"qty").GetProperties().Item(u"default").Value().ToLong(), 7);
  EXPECT_TRUE(F(u"made").GetProperties().Item(u"Default").Value().IsEmpty());  // an expression
  EXPECT_TRUE(F(u"v").GetProperties().Item(Variant(int32_t{1})).Value().IsEmpty());
  EXPECT_EQ(F(u"v").GetProperties().Item(Variant(int32_t{0})).Name(), u"Optimize");
  EXPECT_EQ(F(u"v").GetProperties().Item(u"Optimize").Value(), Variant(false));
  EXPECT_EQ(F(u"v").GetProperties().Count(), 2);
  // A statement without a table has no defaults.
  Recordset computed;
  computed.Open(u"Select 'x' As status", conn_, adOpenStatic, adLockOptimistic);
  EXPECT_TRUE(computed.GetField(u"status").GetProperties().Item(u"Default").Value().IsEmpty());
}

TEST_F(SqliteFieldTest, ActualSizeCountsTheCodePageOfTheSettings) {
  auto latin = db_->Connect([] {
    Settings s;
    s.codePage = 1252;
    return s;
  }());
  Recordset rs;
  rs.Open(u"Select v From kinds Where id = 1", latin, adOpenStatic, adLockOptimistic);
  EXPECT_EQ(rs.GetField(u"v").ActualSize(), 2);  // no forms in 1252: one substitute byte each
}

}  // namespace
}  // namespace sqldb::testing
