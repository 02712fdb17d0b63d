// Writing controls into the row, adding and updating rows, and two users
// saving the same rows.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"
#include "support/object_peer.h"

namespace sqldb::testing {
namespace {

using controls::MakeCheckBox;
using controls::MakeTextBox;

// Binds one control to each of six Customer fields and shows the first row, C01. Each test then
// changes controls, calls a save method on form_, and checks the outcome from two sides: the error
// number and message the form recorded, and the table itself, read through db_ without the form. A
// second user is played either by a statement run straight on db_ or by a second clsSQLDB on its
// own connection.
class Saving : public FormTest {
 protected:
  // The order matters: the rows must exist before the form opens, and the controls must be bound
  // before Show fills them. Tests that type into a single control rely on the others already
  // holding C01's values.
  void SetUp() override {
    FormTest::SetUp();
    InsertCustomers(3);
    OpenCustomers();
    form_.RelativeObj(u"CustNo", custNo_, 1);
    form_.RelativeObj(u"Name", name_, 1);
    form_.RelativeObj(u"Area", area_, 1);
    form_.RelativeObj(u"Credit", credit_, 1);
    form_.RelativeObj(u"Qty", qty_, 1);
    // The check box is bound with 6 where the text boxes use 1, and tests set its Value property,
    // not Text.
    form_.RelativeObj(u"Active", active_, 6);
    ASSERT_TRUE(form_.Show());
  }
  // Changes the control only; nothing reaches the record set or the table until WriteIn, Add or
  // Update runs.
  void Type(const PropertyControlRef& box, const char16_t* text) { box->Put(u"Text", Variant(text)); }
  std::string Stored(const std::string& column, const std::string& key) {
    return db_->QueryOne("SELECT " + column + " FROM Customer WHERE CustNo='" + key + "'");
  }

  // GoogleTest builds a new fixture object for each test, so no text typed in one test is left in
  // the controls of the next.
  PropertyControlRef custNo_ = MakeTextBox(u"txtCustNo"), name_ = MakeTextBox(u"txtName"),
                     area_ = MakeTextBox(u"txtArea"), credit_ = MakeTextBox(u"txtCredit"),
                     qty_ = MakeTextBox(u"txtQty"), active_ = MakeCheckBox(u"chkActive");
};

TEST_P(Saving, AddStoresTheControlsAsANewCurrentRow) {
  Type(custNo_, u"C50");
  Type(name_, u"新客戶");
  Type(area_, u"N");
  Type(credit_, u"12.5");
  Type(qty_, u"3.5");  // rounds to 4, halves to even
  active_->Put(u"Value", Variant(int16_t{1}));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
  EXPECT_EQ(form_.GetErrNo(), 0);
  // Still true once the row is stored, so a caller can't read it as a sign that unsaved edits
  // remain.
  EXPECT_TRUE(form_.IsDataChanged());
  EXPECT_EQ(Stored("Name", "C50"), "新客戶");
  EXPECT_EQ(Stored("Qty", "C50"), "4");
  // Add moves the form from C01 to the row it has just stored, and the key list grows from 3 to 4.
  EXPECT_EQ(CurrentKey(), u"C50");
  EXPECT_EQ(form_.GetRSCount(), 4);
  EXPECT_EQ(form_.Value(u"CustNo").ToText(), u"C50");
}

TEST_P(Saving, AddRefusesAKeyAnotherRowHasBeforeWritingAnything) {
  Type(custNo_, u"C02");
  Type(name_, u"不該存入");
  EXPECT_FALSE(form_.Add());
  // -999 marks the form's own lookup as the one that refused; a refusal by the database carries
  // err::DuplicateKey, as the next test shows.
  EXPECT_EQ(form_.GetErrNo(), -999);
  EXPECT_EQ(form_.GetErrMsg(), u"資料編號已重複, 不可存檔!");
  EXPECT_EQ(Stored("Name", "C02"), "客戶2");
  EXPECT_EQ(form_.GetRSCount(), 3);
}

TEST_P(Saving, TheDatabaseRefusesADuplicateTheCheckCouldNotSee) {
  // The check looks within the standing filter; a row outside it still holds the key.
  clsSQLDB north;
  north.TableName(u"Customer");
  north.IDName(KeyNames({u"CustNo"}));
  // With this filter the lookup finds no C02, so Add goes on to the insert and the table's primary
  // key has to refuse it. The message and number therefore differ from those of the form's own
  // check.
  north.WhereClause(u"Area='N'");
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(north.OpenRSObj(cn));
  ASSERT_TRUE(north.GetAllID());
  auto key = MakeTextBox(u"k"), name = MakeTextBox(u"n");
  north.RelativeObj(u"CustNo", key, 1);
  north.RelativeObj(u"Name", name, 1);
  key->Put(u"Text", Variant(u"C02"));  // C02 is in area S
  name->Put(u"Text", Variant(u"second user"));
  EXPECT_FALSE(north.Add());
  EXPECT_EQ(north.GetErrMsg(), u"編號已重複,無法再存檔了!");
  EXPECT_EQ(north.GetErrNo(), err::DuplicateKey);
  EXPECT_EQ(Stored("Name", "C02"), "客戶2");
  EXPECT_EQ(Stored("count(*)", "C02"), "1");
}

// Three saves of one row: C01 keeps its key, is refused C03, then becomes C77. The refused save
// must leave the form on its row, because the last step only types another key and saves again.
TEST_P(Saving, UpdateKeepsOrMovesTheKey) {
  Type(name_, u"改名");
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Stored("Name", "C01"), "改名");
  Type(custNo_, u"C03");  // another row's key
  EXPECT_FALSE(form_.Update());
  EXPECT_EQ(form_.GetErrMsg(), u"資料編號已重複, 不可存檔!");
  Type(custNo_, u"C77");  // a free key
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Stored("Name", "C77"), "改名");
  // The old key is gone, so the row was renamed and not copied.
  EXPECT_EQ(Stored("Name", "C01"), "<none>");
  EXPECT_EQ(form_.GetRSPosition(), 1);  // the key row keeps its place
  EXPECT_EQ(form_.GetRSObj()->GetField(Variant(u"CustNo")).Value().ToText(), u"C77");
  EXPECT_EQ(form_.GetRSCount(), 3);
}

TEST_P(Saving, AnotherUsersChangeIsNeverOverwritten) {
  // Runs after SetUp has read C01, so the form now holds an outdated Name. The row still exists,
  // but no longer with the values the form read, and Update reports RowNotLocated.
  db_->Exec("UPDATE Customer SET Name='other user' WHERE CustNo='C01'");
  Type(name_, u"mine");
  EXPECT_FALSE(form_.Update());
  EXPECT_EQ(form_.GetErrNo(), err::RowNotLocated);
  EXPECT_EQ(Stored("Name", "C01"), "other user");
  // Re-read, the form shows the other user's value and can save on top of it.
  ASSERT_TRUE(form_.ReGetRecords());
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(name_->Get(u"Text").ToText(), u"other user");
  Type(name_, u"mine");
  EXPECT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Stored("Name", "C01"), "mine");
}

// The user saves a row another user deleted meanwhile: the save is refused
// as another user's change, nothing is stored or recreated, and the form
// stays on the row with the user's typing in its controls.
TEST_P(Saving, ARowDeletedByAnotherUserIsNotRecreated) {
  db_->Exec("DELETE FROM Customer WHERE CustNo='C01'");
  const RecordsetRef shown = form_.GetRSObj();
  Type(name_, u"mine");
  EXPECT_FALSE(form_.Update());
  EXPECT_EQ(form_.GetErrNo(), err::RowNotLocated);
  EXPECT_EQ(form_.GetErrMsg(), u"");
  EXPECT_EQ(Stored("count(*)", "C01"), "0");
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Customer"), "2");
  EXPECT_EQ(form_.GetRSObj(), shown);
  EXPECT_EQ(form_.GetRSObj()->EditMode(), adEditNone);
  EXPECT_EQ(form_.GetRSPosition(), 1);
  EXPECT_EQ(form_.GetRSCount(), 3);
  EXPECT_EQ(name_->Get(u"Text").ToText(), u"mine");
  EXPECT_EQ(custNo_->Get(u"Text").ToText(), u"C01");
}

// No row to write into: the row another user deleted, read again (an empty
// current row), or a source with no rows. Update refuses before writing
// anything, with the number of a missing current row and no "saved"
// message, whether or not the user typed.
TEST_P(Saving, UpdateWithoutARowToUpdateStoresNothingAndSaysSo) {
  db_->Exec("DELETE FROM Customer WHERE CustNo='C01'");
  ASSERT_TRUE(form_.ReGetRecords());
  ASSERT_TRUE(form_.IsZeroRecords());
  ASSERT_TRUE(form_.Show());  // the empty row: blank controls
  clsSQLDB empty;
  empty.TableName(u"Customer");
  empty.IDName(KeyNames({u"CustNo"}));
  empty.WhereClause(u"Area='X'");
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(empty.OpenRSObj(cn));
  ASSERT_TRUE(empty.GetAllID());
  auto key = MakeTextBox(u"k"), name = MakeTextBox(u"n");
  empty.RelativeObj(u"CustNo", key, 1);
  empty.RelativeObj(u"Name", name, 1);
  ASSERT_TRUE(empty.Show());
  struct Case {
    const char* what;
    clsSQLDB& form;
    PropertyControlRef key, name;
    int32_t position, count;
  } cases[] = {{"deleted row read again", form_, custNo_, name_, 1, 3},
               {"empty source", empty, key, name, -3, 0}};
  for (Case& c : cases) {
    for (const bool typed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (typed ? ", typed" : ", nothing typed"));
      if (typed) {
        c.key->Put(u"Text", Variant(u"C02"));  // another row's key, too
        c.name->Put(u"Text", Variant(u"typed"));
      }
      EXPECT_FALSE(c.form.Update());
      EXPECT_EQ(c.form.GetErrNo(), err::NoCurrentRecord);
      EXPECT_EQ(c.form.GetErrMsg(), u"");
      EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Customer"), "2");
      EXPECT_EQ(Stored("Name", "C02"), "客戶2");
      EXPECT_EQ(c.form.GetRSPosition(), c.position);
      EXPECT_EQ(c.form.GetRSCount(), c.count);
      EXPECT_TRUE(c.form.IsZeroRecords());
      EXPECT_EQ(c.form.GetRSObj()->EditMode(), adEditNone);
      EXPECT_EQ(c.name->Get(u"Text").ToText(), typed ? u"typed" : u"");
    }
  }
}

TEST_P(Saving, AValueThatCannotBeWrittenStopsTheSave) {
  Type(custNo_, u"C60");
  Type(name_, u"一二三四五六七八九十十一");  // 22 bytes into varchar(20)
  Type(area_, u"台北");                       // 4 bytes into varchar(4): fits
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg());
  if (GetParam() == "postgres") {
    // PostgreSQL sizes varchar in characters (the driver reports it as wide
    // text), so the whole text fits.
    EXPECT_EQ(Stored("Name", "C60"), "一二三四五六七八九十十一");
  } else {
    EXPECT_EQ(Stored("Name", "C60"), "一二三四五六七八九十");  // cut on a whole character
  }
  EXPECT_EQ(Stored("Area", "C60"), "台北");
  Type(custNo_, u"C61");
  Type(qty_, u"99999999999");  // beyond 32 bits
  EXPECT_FALSE(form_.Add());
  EXPECT_EQ(form_.GetErrNo(), err::Overflow);
  EXPECT_EQ(form_.GetErrField(), u"Qty");  // the control to put right
  EXPECT_EQ(Stored("count(*)", "C61"), "0");
  form_.RecoverState();
  EXPECT_EQ(form_.GetErrField(), u"");
}

TEST_P(Saving, WriteInConvertsByFieldTypeAndSkipsUnchangedValues) {
  struct Case {
    const char16_t* qty;
    const char16_t* credit;
    const char* stored;
  } cases[] = {{u"2.5", u"1", "2"}, {u" 7 ", u"1", "7"}, {u"", u"1", "0"}, {u"-7", u"1", "-7"}};
  for (const auto& c : cases) {
    Type(qty_, c.qty);
    Type(credit_, c.credit);
    ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(Stored("Qty", "C01"), c.stored) << ToUtf8(c.qty);
  }
  // In edit mode a control showing the stored value writes nothing. Under
  // the older rule a text for a numeric field is always written (the record
  // set converts it); by default a control left alone writes nothing.
  for (const bool older : {false, true}) {
    SCOPED_TRACE(older ? "writeUntouchedControls" : "default");
    Settings settings;
    settings.writeUntouchedControls = older;
    clsSQLDB plain(settings);
    plain.TableName(u"Customer");
    plain.IDName(KeyNames({u"CustNo"}));
    ConnectionRef cn = db_->Connect();
    ASSERT_TRUE(plain.OpenRSObj(cn));
    auto name = MakeTextBox(u"n"), qty = MakeTextBox(u"q"), credit = MakeTextBox(u"c");
    plain.RelativeObj(u"Name", name, 1);
    plain.RelativeObj(u"Qty", qty, 1);
    ASSERT_TRUE(plain.Show());
    EXPECT_TRUE(plain.WriteIn());
    EXPECT_EQ(plain.GetRSObj()->EditMode(), adEditNone);
    plain.RelativeObj(u"Credit", credit, 1);
    ASSERT_TRUE(plain.Show());
    EXPECT_TRUE(plain.WriteIn());
    EXPECT_EQ(plain.GetRSObj()->EditMode(), older ? adEditInProgress : adEditNone);
  }
}

TEST_P(Saving, WriteInTooLongWideTextReportsTheFieldAndItsSize) {
  // A column sized in characters: nvarchar, or varchar on PostgreSQL.
  db_->Exec(GetParam() == "postgres"
                ? "CREATE TABLE W(ID varchar(4) NOT NULL PRIMARY KEY, Note varchar(3))"
                : "CREATE TABLE W(ID varchar(4) NOT NULL PRIMARY KEY, Note nvarchar(3))");
  db_->Exec("INSERT INTO W VALUES('1','abc')");
  clsSQLDB w;
  w.TableName(u"W");
  w.IDName(KeyNames({u"ID"}));
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(w.OpenRSObj(cn));
  auto note = MakeTextBox(u"note");
  w.RelativeObj(u"Note", note, 1);
  note->Put(u"Text", Variant(u"abcd"));
  EXPECT_FALSE(w.WriteIn());
  // The size counts characters here, and the message says so.
  EXPECT_EQ(w.GetErrMsg(), u"「Note」欄位內容太長,請減少至 3字元!");
  EXPECT_EQ(w.GetErrNo(), err::FieldTooSmall);
  EXPECT_EQ(w.GetErrField(), u"Note");
  EXPECT_FALSE(w.Update());
  EXPECT_EQ(w.GetErrField(), u"Note");
  EXPECT_EQ(w.GetRSObj()->EditMode(), adEditNone);  // the partial edit was cancelled
}

TEST_P(Saving, WriteInTooLongTextNamesTheUnitOfTheColumnSize) {
  // char counts bytes of the code page on SQLite; PostgreSQL's char counts
  // characters.
  db_->Exec("CREATE TABLE W(ID varchar(4) NOT NULL PRIMARY KEY, Note char(3))");
  db_->Exec("INSERT INTO W VALUES('1','abc')");
  clsSQLDB w;
  w.TableName(u"W");
  w.IDName(KeyNames({u"ID"}));
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(w.OpenRSObj(cn));
  auto note = MakeTextBox(u"note");
  w.RelativeObj(u"Note", note, 1);
  // Four characters and also four bytes, so the text is too long for size 3 in either unit and
  // both backends refuse it. Only the unit at the end of the message differs.
  note->Put(u"Text", Variant(u"abcd"));
  EXPECT_FALSE(w.WriteIn());
  EXPECT_EQ(w.GetErrMsg(), GetParam() == "postgres" ? u"「Note」欄位內容太長,請減少至 3字元!"
                                                    : u"「Note」欄位內容太長,請減少至 3位元組!");
}

// A control whose default member is Null writes its field's type default:
// 0, today's date, the empty text. What the host sees: the result, a clear
// record, and all three stored, read back through the form as well.
TEST_P(Saving, NullControlsWriteTypeDefaults) {
  auto custom = controls::MakeCustomControl(u"c");  // its value starts Empty; make it Null
  custom->Put(u"uservalue", Variant::Null());
  form_.RelativeObj(u"Qty", custom, 5);
  form_.RelativeObj(u"Since", custom, 5);
  form_.RelativeObj(u"Name", custom, 5);
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(form_.GetErrNo(), 0);
  EXPECT_EQ(form_.GetErrMsg(), u"");
  EXPECT_EQ(form_.GetErrField(), u"");
  const std::u16string today = Variant(DateValue{Settings{}.Today()}).ToText();
  EXPECT_EQ(Stored("Qty", "C01"), "0");
  EXPECT_EQ(Stored("Since", "C01"), ToUtf8(today));
  EXPECT_EQ(Stored("Name", "C01"), "");
  ASSERT_TRUE(form_.ReGetRecords());
  EXPECT_EQ(Compare(form_.Value(u"Qty"), Variant(int16_t{0})), Comparison::Equal);
  EXPECT_EQ(form_.Value(u"Since").ToText(), today);
  EXPECT_EQ(form_.Value(u"Name").ToText(), u" ");  // Value's form of an empty text (stored '', not Null)
}

TEST_P(Saving, ReadOnlyKeyListRefusesAddWithoutARecord) {
  clsSQLDB readOnly;
  readOnly.TableName(u"Customer");
  readOnly.IDName(KeyNames({u"CustNo"}));
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(readOnly.OpenRSObj(cn, u"", 0));
  ASSERT_TRUE(readOnly.RecoverRS(u"", u"", false));  // re-opened read-only
  auto key = MakeTextBox(u"k");
  readOnly.RelativeObj(u"CustNo", key, 1);
  key->Put(u"Text", Variant(u"C90"));
  EXPECT_FALSE(readOnly.Add());
  // The refusal records neither number nor message, so the return value is the caller's only sign
  // that nothing was saved.
  EXPECT_EQ(readOnly.GetErrNo(), 0);
  EXPECT_EQ(readOnly.GetErrMsg(), u"");
  EXPECT_EQ(Stored("count(*)", "C90"), "0");
}

TEST_P(Saving, ABooleanFromATextBoxComparesTheTextAsItStands) {
  auto flag = MakeTextBox(u"txtActive");
  form_.RelativeObj(u"Active", flag, 1);
  struct Case {
    const char16_t* text;
    // Case is ignored but blanks are not trimmed: "YES" is true and " yes " is false. After the
    // first case, all but "1" flip the value stored before, so a skipped write would show.
    bool stored;
  } cases[] = {{u"yes", true},   {u" yes ", false}, {u"On", true}, {u"no", false},
               {u"TRUE", true},  {u"true ", false}, {u"1", false}, {u"YES", true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(form_.Show());
    flag->Put(u"Text", Variant(c.text));
    ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
    // Fetches the row again so that the check below sees what was stored, not the value left by
    // the edit.
    ASSERT_TRUE(form_.ReGetRecords());
    EXPECT_EQ(form_.GetRSObj()->GetField(Variant(u"Active")).Value().ToBoolean(), c.stored)
        << "'" << ToUtf8(c.text) << "'";
  }
}

TEST_P(Saving, AddWithoutACurrentRowRecordsItsTrap) {
  // Takes away the current row through the test peer. Add must turn the resulting failure into a
  // false return with ObjectNotSet recorded; an exception would fail the test.
  clsSQLDBTestPeer(form_).DropCurrent();
  Type(custNo_, u"C55");
  EXPECT_FALSE(form_.Add());  // recorded, not raised
  EXPECT_EQ(form_.GetErrNo(), err::ObjectNotSet);
  EXPECT_FALSE(form_.GetErrMsg().empty());
  EXPECT_EQ(Stored("count(*)", "C55"), "0");
}

// TEST_P bodies run only for an instantiated suite; GetParam() is then the backend's name, such as
// "postgres".
SQLDB_ALL_BACKENDS(Saving);

}  // namespace
}  // namespace sqldb::testing

namespace sqldb::testing {
namespace {

using SavingEmpty = FormTest;

// Starts with no rows at all, so Add has no current row to leave and must make the new one both
// first and current.
TEST_P(SavingEmpty, AddToAnEmptyTableAndWithoutKeyFields) {
  OpenCustomers();
  ASSERT_TRUE(form_.IsZeroRecords());
  auto key = controls::MakeTextBox(u"k"), name = controls::MakeTextBox(u"n");
  form_.RelativeObj(u"CustNo", key, 1);
  form_.RelativeObj(u"Name", name, 1);
  key->Put(u"Text", Variant(u"C01"));
  name->Put(u"Text", Variant(u"第一筆"));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(form_.GetRSCount(), 1);
  EXPECT_EQ(form_.GetRSPosition(), 1);
  EXPECT_EQ(CurrentKey(), u"C01");

  // Without key fields nothing is checked and no key row is added; the
  // whole table is fetched again.
  clsSQLDB keyless;
  keyless.TableName(u"Customer");
  keyless.IDName(KeyNames({}));
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(keyless.OpenRSObj(cn));
  auto k2 = controls::MakeTextBox(u"k2");
  keyless.RelativeObj(u"CustNo", k2, 1);
  k2->Put(u"Text", Variant(u"C02"));
  ASSERT_TRUE(keyless.Add()) << ToUtf8(keyless.GetErrMsg());
  // Two rows, because without a key the record set holds the whole table and not just the current
  // row.
  EXPECT_EQ(keyless.GetRSObj()->RecordCount(), 2);
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Customer"), "2");
}

SQLDB_ALL_BACKENDS(SavingEmpty);

// SQLite keeps a REAL as an 8-byte double: the form shows and writes back
// every digit of it, not a single's seven.
TEST(SqliteRealColumn, KeepsEveryDigitThroughShowAndUpdate) {
  auto db = MakeTestDatabase("sqlite");
  // Both columns start with the same value; Amt is edited while Other stays untouched, to show
  // that saving one does not rewrite the other with fewer digits.
  db->Exec("CREATE TABLE Price(ID varchar(4) PRIMARY KEY, Amt real, Other real);"
           "INSERT INTO Price VALUES('P1', 1234567.89, 1234567.89)");
  ConnectionRef cn = db->Connect();
  clsSQLDB form;
  form.TableName(u"Price");
  form.IDName(KeyNames({u"ID"}));
  ASSERT_TRUE(form.OpenRSObj(cn)) << ToUtf8(form.GetErrMsg());
  auto id = MakeTextBox(u"txtID"), amt = MakeTextBox(u"txtAmt"), other = MakeTextBox(u"txtOther");
  form.RelativeObj(u"ID", id, 1);
  form.RelativeObj(u"Amt", amt, 1);
  form.RelativeObj(u"Other", other, 1);
  ASSERT_TRUE(form.Show()) << ToUtf8(form.GetErrMsg());
  // A single would hold 1234567.875 here, and seven digits would show 1234568.
  EXPECT_EQ(amt->Get(u"Text").ToText(), u"1234567.89");
  EXPECT_EQ(other->Get(u"Text").ToText(), u"1234567.89");

  struct Case {
    const char16_t* typed;
    const char* stored;
  };
  // The second case puts the starting value back. The last needs twelve digits: a double holds
  // 123456789.125 exactly, while the nearest single is 123456792.
  const Case cases[] = {
      {u"7654321.09", "7654321.09"},
      {u"1234567.89", "1234567.89"},
      {u"0.1", "0.1"},
      {u"123456789.125", "123456789.125"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.typed));
    amt->Put(u"Text", Variant(c.typed));
    ASSERT_TRUE(form.Update()) << ToUtf8(form.GetErrMsg()) << " " << form.GetErrNo();
    // The comparison runs inside SQLite, number against number, so the way a value is formatted as
    // text can't hide a lost digit.
    EXPECT_EQ(db->QueryOne("SELECT Amt = " + std::string(c.stored) + " FROM Price"), "1");
    // The column left alone keeps its value exactly.
    EXPECT_EQ(db->QueryOne("SELECT Other = 1234567.89 FROM Price"), "1");
    // Without this the control would still hold the typed text, and the check below would prove
    // nothing about the stored value.
    ASSERT_TRUE(form.Show());
    EXPECT_EQ(amt->Get(u"Text").ToText(), c.typed);
  }
}

}  // namespace
}  // namespace sqldb::testing
