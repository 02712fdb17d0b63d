// SetDefaultValue: declared defaults as each database reports them, type
// defaults, every binding kind, and where its failures go.
#include "platform/drivers/driver.h"
#include "platform/recordset/core.h"
#include "sqldb/property_control.h"
#include "support/form_fixture.h"
#include "support/lock_holder.h"
#include "support/object_peer.h"
#if SQLDB_WITH_ODBC
#include "platform/drivers/odbc/odbc_dialect.h"
#endif

namespace sqldb::testing {
namespace {

using namespace controls;

std::u16string Today() { return Variant(DateValue{Settings{}.Today()}).ToText(); }

class ColumnDefaults : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    const bool pg = db_->Backend() == "postgres";
    db_->Exec(
        std::string(
            "CREATE TABLE Product(ID varchar(10) NOT NULL PRIMARY KEY,"
            " Name varchar(20) DEFAULT 'N/A', Quoted varchar(20) DEFAULT '\"N/A\"',"
            " Code varchar(10) DEFAULT '(2)', Qty int DEFAULT 2, Flag int DEFAULT 1, Zero int "
            "DEFAULT 0,"
            " Plain int, Note varchar(20), Since date, Active boolean, Yes boolean DEFAULT false,"
            " Amount numeric(12,2) DEFAULT 12.5, Gone varchar(20) DEFAULT NULL,"
            " Stamp timestamp DEFAULT CURRENT_TIMESTAMP,") +
        (pg ? " Made timestamp DEFAULT now(), Counter serial)"
            : " Made timestamp DEFAULT (datetime('now')), Counter int DEFAULT (abs(random())))"));
    db_->Exec(
        "INSERT INTO Product(ID, Name, Quoted, Qty, Plain, Note, Since, Active, Amount) "
        "VALUES('P1', 'shown', 'shown', 0, 9, 'note', '2020-05-05', false, 1)");
  }
  void Open(ConnectionRef cn = nullptr) {
    cn_ = cn ? cn : db_->Connect();
    form_.TableName(u"Product");
    form_.IDName(KeyNames({u"ID"}));
    ASSERT_TRUE(form_.OpenRSObj(cn_)) << ToUtf8(form_.GetErrMsg());
    ASSERT_TRUE(form_.GetAllID());
  }
  std::u16string TextOf(const PropertyControlRef& c) { return c->Get(u"Text").ToText(); }
};

TEST_P(ColumnDefaults, DeclaredDefaultsAndTypeDefaultsByKind) {
  Open();
  auto name = MakeTextBox(u"txtName"), quoted = MakeTextBox(u"txtQuoted"),
       plain = MakeTextBox(u"txtPlain"), note = MakeTextBox(u"txtNote"),
       since = MakeTextBox(u"txtSince"), amount = MakeTextBox(u"txtAmount"),
       gone = MakeTextBox(u"txtGone"), stamp = MakeTextBox(u"txtStamp"),
       made = MakeTextBox(u"txtMade"), counter = MakeTextBox(u"txtCounter");
  auto label = MakeLabel(u"lblName"), custom = MakeCustomControl(u"zebQuoted"),
       user = MakeCustomControl(u"uQty");
  auto flag = MakeCheckBox(u"chkFlag"), zero = MakeCheckBox(u"chkZero"),
       active = MakeCheckBox(u"chkActive"), yes = MakeCheckBox(u"chkYes"),
       flagValue = MakeCheckBox(u"chkFlagValue");
  auto qtyList = MakeListBox(u"lstQty");
  for (const char16_t* item : {u"none", u"one", u"two"}) qtyList->Call(u"AddItem", {Variant(item)});
  auto group = OptionGroup::Make(u"optQty");
  std::vector<PropertyControlRef> options;
  for (int16_t i = 0; i < 3; ++i) options.push_back(MakeOptionButton(group, i));
  form_.RelativeObj(u"Name", name, 1);
  form_.RelativeObj(u"Quoted", quoted, 1);
  form_.RelativeObj(u"Plain", plain, 1);
  form_.RelativeObj(u"Note", note, 1);
  form_.RelativeObj(u"Since", since, 1);
  form_.RelativeObj(u"Amount", amount, 1);
  form_.RelativeObj(u"Gone", gone, 1);
  form_.RelativeObj(u"Stamp", stamp, 1);
  form_.RelativeObj(u"Made", made, 1);
  form_.RelativeObj(u"Counter", counter, 1);
  form_.RelativeObj(u"Name", label, 2);
  form_.RelativeObj(u"Quoted", custom, 9);
  form_.RelativeObj(u"Qty", user, 5);
  form_.RelativeObj(u"Flag", flag, 6);
  form_.RelativeObj(u"Zero", zero, 6);
  form_.RelativeObj(u"Active", active, 6);
  form_.RelativeObj(u"Yes", yes, 6);
  form_.RelativeObj(u"Flag", flagValue, 0);
  form_.RelativeObj(u"Qty", qtyList, 8);
  for (auto& option : options) form_.RelativeObj(u"Qty", option, 7);
  for (auto& box : {name, quoted, plain, note, since, gone, stamp})
    box->Put(u"Text", Variant(u"old"));
  clsSQLDBTestPeer(form_).SetError(199, u"earlier");

  ASSERT_TRUE(form_.SetDefaultValue()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(form_.GetErrNo(), 0);
  EXPECT_EQ(form_.GetErrMsg(), u"");
  struct Expect {
    PropertyControlRef control;
    const char16_t* member;
    Variant value;
  } expected[] = {
      {name, u"Text", Variant(u"N/A")},
      {quoted, u"Text", Variant(u"N/A")},  // the double quotes stripped
      {plain, u"Text", Variant(u"0")},     // no default: 0 into the default member
      {note, u"Text", Variant(u"")},
      {since, u"Text", Variant(Today())},
      {amount, u"Text", Variant(u"12.5")},
      {gone, u"Text", Variant(u"")},  // Default Null: no value
      // Expression defaults are no constant: the type's default, never their text.
      {stamp, u"Text", Variant(Today())},
      {made, u"Text", Variant(Today())},
      {counter, u"Text", Variant(u"0")},
      {label, u"Caption", Variant(u"N/A")},
      {custom, u"zebValue", Variant(u"\"N/A\"")},  // kind 9 gets the default as reported
      {user, u"PercentMode", Variant(int16_t{1})},
      {flag, u"Value", Variant(int16_t{1})},
      {zero, u"Value", Variant(int16_t{0})},
      {active, u"Value", Variant(int16_t{1})},  // a Boolean without a default is checked
      {yes, u"Value", Variant(int16_t{0})},
      {flagValue, u"Value", Variant(int16_t{1})},
      {qtyList, u"ListIndex", Variant(int32_t{2})},
      {options[0], u"Value", Variant(false)},
      {options[1], u"Value", Variant(false)},
      {options[2], u"Value", Variant(true)},
  };
  for (const Expect& e : expected) {
    const Variant got = e.control->Get(e.member);
    EXPECT_EQ(Compare(got, e.value), Comparison::Equal)
        << ToUtf8(e.control->Get(u"Name").ToText()) << " " << ToUtf8(got.ToText());
  }
  EXPECT_EQ(Compare(user->Get(u"uservalue"), Variant(2)), Comparison::Equal);
}

TEST_P(ColumnDefaults, FailuresBeforeTheFirstDefaultReachTheCallerAfterItAreRecorded) {
  // No current row at all: the first binding's lookup fails unguarded.
  clsSQLDB closed;
  auto box = MakeTextBox(u"txtName");
  closed.RelativeObj(u"Name", box, 1);
  clsSQLDBTestPeer(closed).SetError(199, u"earlier");
  EXPECT_THROW(closed.SetDefaultValue(), Failure);
  EXPECT_EQ(closed.GetErrMsg(), u"earlier");

  Open();
  auto plain = MakeTextBox(u"txtPlain"), code = MakeOptionButton(OptionGroup::Make(u"opt"), 2),
       note = MakeTextBox(u"txtNote");
  note->Put(u"Text", Variant(u"old"));
  // A bound field the row lacks, before any default: unguarded.
  form_.RelativeObj(u"Missing", plain, 1);
  EXPECT_THROW(form_.SetDefaultValue(), Failure);
  form_.ClearRelative();

  clsSQLDB again;
  again.TableName(u"Product");
  again.IDName(KeyNames({u"ID"}));
  ASSERT_TRUE(again.OpenRSObj(cn_));
  again.RelativeObj(u"Plain", plain, 1);
  again.RelativeObj(u"Code", code, 7);  // '(2)' is not a number
  again.RelativeObj(u"Note", note, 1);
  EXPECT_FALSE(again.SetDefaultValue());
  EXPECT_EQ(again.GetErrNo(), err::TypeMismatch);
  EXPECT_EQ(again.GetErrMsg(),
            u"資料未寫入記錄,因為:\r\n本物件不支援 opt此類的物件! 或是\r\n記錄集指標指向空記錄!");
  EXPECT_EQ(TextOf(plain), u"0");   // before the failing binding: done
  EXPECT_EQ(TextOf(note), u"old");  // after it: untouched
}

TEST_P(ColumnDefaults, AfterAnotherUsersInsertsTheNewRowStartsFromTheDefaults) {
  Open();
  auto id = MakeTextBox(u"txtID"), name = MakeTextBox(u"txtName"), qty = MakeTextBox(u"txtQty");
  form_.RelativeObj(u"ID", id, 1);
  form_.RelativeObj(u"Name", name, 1);
  form_.RelativeObj(u"Qty", qty, 1);
  db_->Exec("INSERT INTO Product(ID, Name, Qty) VALUES('P2', 'theirs', 7)");
  ASSERT_TRUE(form_.Find(u"ID", u"P2"));  // a miss reloads: the other user's row
  ASSERT_TRUE(form_.Show());
  ASSERT_EQ(TextOf(name), u"theirs");
  ASSERT_TRUE(form_.SetDefaultValue());
  EXPECT_EQ(TextOf(name), u"N/A");
  EXPECT_EQ(TextOf(qty), u"2");
  EXPECT_EQ(TextOf(id), u"");
  id->Put(u"Text", Variant(u"P3"));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Product WHERE ID='P3'"), "N/A");
  EXPECT_EQ(db_->QueryOne("SELECT Qty FROM Product WHERE ID='P3'"), "2");
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Product WHERE ID='P2'"), "theirs");
  EXPECT_EQ(form_.GetRSCount(), 3);
}

// The first read of the table's columns fails: another program holds a lock
// no reader gets past. SetDefaultValue reports the lock and puts no type
// default in place of a declared one (which Add would store); once the lock
// is gone the declared defaults are read, not a "no defaults" remembered
// from the failure. (PostgreSQL reads its catalog past table locks; its
// lost link during the read is in commit_lost_test.)
TEST_P(ColumnDefaults, AFailedReadOfTheColumnsIsReportedAndTriedAgain) {
  if (db_->Backend() != "sqlite") GTEST_SKIP() << "a lock that stops reading the table's description";
  Open(ConnectWaiting(*db_, 30));
  auto id = MakeTextBox(u"txtID"), name = MakeTextBox(u"txtName"), qty = MakeTextBox(u"txtQty");
  form_.RelativeObj(u"ID", id, 1);
  form_.RelativeObj(u"Name", name, 1);
  form_.RelativeObj(u"Qty", qty, 1);
  ASSERT_TRUE(form_.Show());
  HoldLock(*db_, "Product", LockKind::All);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(form_.SetDefaultValue());
    EXPECT_EQ(form_.GetErrNo(), err::DatabaseLocked);
    EXPECT_FALSE(form_.GetErrMsg().empty());
    EXPECT_EQ(TextOf(name), u"shown");  // nothing put: the row shown stays
    EXPECT_EQ(TextOf(qty), u"0");
  }
  ReleaseLock(*db_);
  ASSERT_TRUE(form_.SetDefaultValue()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(TextOf(name), u"N/A");
  EXPECT_EQ(TextOf(qty), u"2");
  id->Put(u"Text", Variant(u"P5"));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Product WHERE ID='P5'"), "N/A");
  EXPECT_EQ(db_->QueryOne("SELECT Qty FROM Product WHERE ID='P5'"), "2");
}

// Every constant form of a default the database reports is read, shown and
// stored by Add: PostgreSQL writes a float8 default of 1.5e308 as a numeric
// constant of 309 digits (longer than SQLColumns gives whole), SQLite keeps
// a double-quoted word and a hexadecimal number as written; a bigint
// default beyond a double's integers keeps every digit.
TEST_P(ColumnDefaults, ConstantsOfEveryFormAreReadShownAndStored) {
  const bool pg = db_->Backend() == "postgres";
  db_->Exec(std::string("CREATE TABLE Konst(ID varchar(4) NOT NULL PRIMARY KEY, Huge float8 DEFAULT 1.5e308,"
                        " Big bigint DEFAULT 9007199254740993, ") +
            (pg ? "Word varchar(10) DEFAULT 'dq', Hex int DEFAULT 16)"
                : "Word varchar(10) DEFAULT \"dq\", Hex int DEFAULT 0x10)"));
  cn_ = db_->Connect();
  form_.TableName(u"Konst");
  form_.IDName(KeyNames({u"ID"}));
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  struct Expect {
    const char16_t* field;
    const char16_t* shown;
    const char* stored;
  } expected[] = {
      {u"Huge", u"1.5E+308", "Huge = 1.5e308"},
      {u"Big", u"9007199254740993", "Big = 9007199254740993"},
      {u"Word", u"dq", "Word = 'dq'"},
      {u"Hex", u"16", "Hex = 16"},
  };
  auto id = MakeTextBox(u"txtID");
  form_.RelativeObj(u"ID", id, 1);
  std::vector<PropertyControlRef> boxes;
  for (const Expect& e : expected) {
    boxes.push_back(MakeTextBox(std::u16string(u"txt") + e.field));
    form_.RelativeObj(e.field, boxes.back(), 1);
  }
  ASSERT_TRUE(form_.SetDefaultValue()) << ToUtf8(form_.GetErrMsg());
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(TextOf(boxes[i]), expected[i].shown);
  id->Put(u"Text", Variant(u"K1"));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
  for (const Expect& e : expected)
    EXPECT_EQ(db_->QueryOne(std::string("SELECT count(*) FROM Konst WHERE ID = 'K1' AND ") + e.stored), "1")
        << e.stored;
}

SQLDB_ALL_BACKENDS(ColumnDefaults);

TEST(StripDefault, TakesTheTextBetweenTheFirstTwoDoubleQuotes) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"\"ABC\"", u"ABC"}, {u"\"ABC", u"ABC"},   {u"x\"ab\"y", u"ab"}, {u"ABC", u"ABC"},
      {u"\"\"", u""},       {u"('N')", u"('N')"}, {u"", u""},           {u"a\"b\"c\"d", u"b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clsSQLDBTestPeer::StripDefault(c.in, u"\""), c.out) << ToUtf8(c.in);
  EXPECT_THROW(clsSQLDBTestPeer::StripDefault(std::u16string(32768, u'x'), u"\""), Failure);
}

#if SQLDB_WITH_ODBC
// SQL Server reports defaults as ('N/A'), ((0)) and (getdate()); a driver
// over SQLite that describes its table that way shows what a form gets.
class SqlServerDefaults : public drivers::Driver {
 public:
  explicit SqlServerDefaults(std::unique_ptr<drivers::Driver> real) : real_(std::move(real)) {}
  std::u16string DbmsName() const override { return u"Microsoft SQL Server"; }
  bool Query(std::u16string_view s, drivers::RowSink& sink) override {
    return real_->Query(s, sink);
  }
  bool QueryWith(std::u16string_view s, const std::vector<Variant>& p,
                 drivers::RowSink& sink) override {
    return real_->QueryWith(s, p, sink);
  }
  int64_t Execute(std::u16string_view s, const std::vector<Variant>& p) override {
    return real_->Execute(s, p);
  }
  Variant LastIdentity(std::u16string_view t, std::u16string_view c) override {
    return real_->LastIdentity(t, c);
  }
  void BeginTransaction() override { real_->BeginTransaction(); }
  void Commit() override { real_->Commit(); }
  void Rollback() override { real_->Rollback(); }
  drivers::TableSchema DescribeTable(std::u16string_view table) override {
    drivers::TableSchema schema = real_->DescribeTable(table);
    for (drivers::TableColumn& column : schema.columns) {
      const char16_t* def = column.name == u"Name"    ? u"('N/A')"
                            : column.name == u"Qty"   ? u"((0))"
                            : column.name == u"Stamp" ? u"(getdate())"
                            : column.name == u"Flag"  ? u"((1))"
                                                      : nullptr;
      if (!def) continue;
      drivers::odbc::ParsedDefault parsed =
          drivers::odbc::ParseColumnDefault(drivers::odbc::Dialect::SqlServer, def);
      column.defaultValue = parsed.value;
      column.defaultExpression = parsed.expression;
    }
    return schema;
  }
  std::u16string QuoteIdentifier(std::u16string_view name) const override {
    return real_->QuoteIdentifier(name);
  }
  void Close() override { real_->Close(); }

 private:
  std::unique_ptr<drivers::Driver> real_;
};

TEST(ColumnDefaultsSqlServer, ParenthesisedDefaultsAsTheServerReportsThem) {
  auto db = MakeTestDatabase("sqlite");
  db->Exec(
      "CREATE TABLE Product(ID varchar(10) NOT NULL PRIMARY KEY, Name varchar(20), Qty int,"
      " Stamp datetime, Flag int); INSERT INTO Product(ID) VALUES('P1')");
  ConnectionRef cn = db->Connect();
  cn->Core().Attach(
      std::make_unique<SqlServerDefaults>(drivers::OpenDriver(db->ConnectionString(), Settings{})));
  clsSQLDB form;
  form.TableName(u"Product");
  form.IDName(KeyNames({u"ID"}));
  ASSERT_TRUE(form.OpenRSObj(cn));
  auto name = MakeTextBox(u"txtName"), stamp = MakeTextBox(u"txtStamp"),
       flag = MakeCheckBox(u"chkFlag");
  auto group = OptionGroup::Make(u"optQty");
  auto q0 = MakeOptionButton(group, 0), q1 = MakeOptionButton(group, 1);
  form.RelativeObj(u"Name", name, 1);
  form.RelativeObj(u"Stamp", stamp, 1);
  form.RelativeObj(u"Flag", flag, 6);
  form.RelativeObj(u"Qty", q0, 7);
  form.RelativeObj(u"Qty", q1, 7);
  ASSERT_TRUE(form.SetDefaultValue()) << ToUtf8(form.GetErrMsg());
  EXPECT_EQ(name->Get(u"Text").ToText(), u"N/A");
  EXPECT_EQ(stamp->Get(u"Text").ToText(), Today());  // getdate() is no constant
  EXPECT_EQ(flag->Get(u"Value"), Variant(int16_t{1}));
  EXPECT_EQ(q0->Get(u"Value"), Variant(true));
  EXPECT_EQ(q1->Get(u"Value"), Variant(false));
}
#endif

}  // namespace
}  // namespace sqldb::testing
