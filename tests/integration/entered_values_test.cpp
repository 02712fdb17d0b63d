// What the user types is what is stored: numbers read strictly, 64-bit
// columns in 64 bits, an emptied box as Null where that is what it means, a
// number typed over a NaN; each refusal names its field, and the row is
// left as it was.
#include <cmath>

#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

class EnteredValues : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    db_->Exec(
        "CREATE TABLE Entry(ID int NOT NULL PRIMARY KEY, Qty int, Counted int NOT NULL, Big bigint,"
        " Ratio float8, Due date, Paid date NOT NULL, Amount numeric(12,2), Flag boolean);"
        "INSERT INTO Entry VALUES(1, 5, 5, 7, 1.5, '2024-01-02', '2024-01-03', 12.5, true)");
  }
  // A form on Entry with its own settings, every column in a text box.
  void Open(const Settings& settings = {}) {
    form_ = std::make_unique<clsSQLDB>(settings);
    cn_ = db_->Connect();
    form_->TableName(u"Entry");
    form_->IDName(KeyNames({u"ID"}));
    ASSERT_TRUE(form_->OpenRSObj(cn_)) << ToUtf8(form_->GetErrMsg());
    ASSERT_TRUE(form_->GetAllID());
    for (const char16_t* field : {u"ID", u"Qty", u"Counted", u"Big", u"Ratio", u"Due", u"Paid", u"Amount", u"Flag"}) {
      boxes_.push_back(MakeTextBox(std::u16string(u"txt") + field));
      form_->RelativeObj(field, boxes_.back(), 1);
    }
    ASSERT_TRUE(form_->Show());
  }
  PropertyControlRef Box(std::u16string_view field) {
    for (const auto& box : boxes_)
      if (box->Get(u"Name").ToText() == u"txt" + std::u16string(field)) return box;
    ADD_FAILURE() << "no box for " << ToUtf8(std::u16string(field));
    return boxes_.front();
  }
  // Whether row 1 meets a condition, as the database reads it.
  bool Holds(const std::string& condition) {
    return db_->QueryOne("SELECT count(*) FROM Entry WHERE ID = 1 AND " + condition) == "1";
  }

  std::unique_ptr<clsSQLDB> form_;
  std::vector<PropertyControlRef> boxes_;
};

struct Typed {
  const char16_t* field;
  const char16_t* text;
  int32_t errNo;           // 0: stored
  const char* condition;   // what row 1 holds afterwards
};

// Types each case into a freshly shown row and saves it: a number that
// reads is stored as the platform reads it; anything else is refused with
// 13 (or 6 beyond the column's range), its field named, the row unchanged
// and nothing left pending.
void TypeAndUpdate(clsSQLDB& form, const PropertyControlRef& box, const Typed& c) {
  SCOPED_TRACE(ToUtf8(std::u16string(c.field) + u" <- '" + c.text + u"'"));
  ASSERT_TRUE(form.ReGetRecords());
  ASSERT_TRUE(form.Show());
  box->Put(u"Text", Variant(c.text));
  EXPECT_EQ(form.Update(), c.errNo == 0);
  EXPECT_EQ(form.GetErrNo(), c.errNo);
  EXPECT_EQ(form.GetErrMsg(), u"");
  EXPECT_EQ(form.GetErrField(), c.errNo ? std::u16string(c.field) : u"");
  EXPECT_EQ(form.GetRSObj()->EditMode(), adEditNone);
}

TEST_P(EnteredValues, TextThatIsNotANumberIsRefusedNeverStoredAsZero) {
  Open();
  const Typed cases[] = {
      {u"Qty", u"2.5", 0, "Qty = 2"},  // halves to the even neighbour
      {u"Qty", u" 7 ", 0, "Qty = 7"},
      {u"Qty", u"-7", 0, "Qty = -7"},
      {u"Qty", u".5", 0, "Qty = 0"},
      {u"Qty", u"3.5", 0, "Qty = 4"},
      {u"Qty", u"abc", err::TypeMismatch, "Qty = 4"},
      // The comma is the thousands separator here and the decimal mark
      // elsewhere: no reading of it is safe, so it is refused.
      {u"Qty", u"1,234.567", err::TypeMismatch, "Qty = 4"},
      {u"Qty", u"12abc", err::TypeMismatch, "Qty = 4"},
      {u"Qty", u"4294967296", err::Overflow, "Qty = 4"},  // beyond the int column
      {u"Ratio", u"2.25", 0, "Ratio = 2.25"},
      {u"Ratio", u"1,5", err::TypeMismatch, "Ratio = 2.25"},
      {u"Ratio", u"Infinity", 0, "Ratio > 1e308"},
      {u"Amount", u"1O.5", err::TypeMismatch, "Amount = 12.5"},
      {u"Counted", u"0x10", err::TypeMismatch, "Counted = 5"},
  };
  for (const Typed& c : cases) {
    TypeAndUpdate(*form_, Box(c.field), c);
    EXPECT_TRUE(Holds(c.condition)) << c.condition;
  }
}

// A typo in a numeric key does not move the row to key 0.
TEST_P(EnteredValues, ATypoInANumericKeyIsRefusedAndTheRowStays) {
  Open();
  TypeAndUpdate(*form_, Box(u"ID"), {u"ID", u"1x", err::TypeMismatch, "Qty = 5"});
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Entry"), "1");
  EXPECT_EQ(db_->QueryOne("SELECT ID FROM Entry"), "1");
  EXPECT_EQ(form_->GetRSObj()->GetField(Variant(u"ID")).Value().ToText(), u"1");
  // Add with the typo stores nothing either.
  Box(u"ID")->Put(u"Text", Variant(u"2x"));
  EXPECT_FALSE(form_->Add());
  EXPECT_EQ(form_->GetErrNo(), err::TypeMismatch);
  EXPECT_EQ(form_->GetErrField(), u"ID");
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Entry"), "1");
  EXPECT_EQ(form_->GetRSCount(), 1);
}

// A value the column holds is writable: 64-bit columns read in 64 bits,
// and what lies beyond a column's own range is refused naming the field.
TEST_P(EnteredValues, BigIntegerColumnsTakeEverySixtyFourBitValue) {
  Open();
  const Typed cases[] = {
      {u"Big", u"1099511627776", 0, "Big = 1099511627776"},
      {u"Big", u"9007199254740993", 0, "Big = 9007199254740993"},  // beyond a double's integers
      {u"Big", u"-9223372036854775808", 0, "Big = -9223372036854775807 - 1"},
      {u"Big", u"9223372036854775807", 0, "Big = 9223372036854775807"},
      {u"Big", u"9223372036854775808", err::Overflow, "Big = 9223372036854775807"},
      {u"Big", u"1e19", err::Overflow, "Big = 9223372036854775807"},
  };
  for (const Typed& c : cases) {
    TypeAndUpdate(*form_, Box(c.field), c);
    EXPECT_TRUE(Holds(c.condition)) << c.condition;
  }
  // Show shows the stored value with all its digits, so it reads back as itself.
  ASSERT_TRUE(form_->Show());
  EXPECT_EQ(Box(u"Big")->Get(u"Text").ToText(), u"9223372036854775807");
  EXPECT_TRUE(form_->ChangedFields().empty());
}

// An emptied box stores Null where that is the only reading of it (a date,
// an amount) and the column takes Null; else the refusal. Where the box's
// empty value is 0 or False, that stays, unless emptiedBoxStoresNull.
TEST_P(EnteredValues, AnEmptiedBoxStoresNullWhereTheColumnTakesIt) {
  struct Case {
    bool nullSetting;
    const char16_t* field;
    const char16_t* text;
    int32_t errNo;
    const char* condition;
  } cases[] = {
      {false, u"Due", u"", 0, "Due IS NULL"},
      {false, u"Due", u"   ", 0, "Due IS NULL"},
      {false, u"Amount", u"", 0, "Amount IS NULL"},
      {false, u"Paid", u"", err::TypeMismatch, "Paid IS NOT NULL"},  // NOT NULL: refused
      {false, u"Qty", u"", 0, "Qty = 0"},
      {false, u"Ratio", u"", 0, "Ratio = 0"},
      {false, u"Flag", u"", 0, "NOT Flag"},
      {true, u"Qty", u"", 0, "Qty IS NULL"},
      {true, u"Ratio", u" ", 0, "Ratio IS NULL"},
      {true, u"Flag", u"", 0, "Flag IS NULL"},
      {true, u"Counted", u"", 0, "Counted = 0"},  // NOT NULL: the empty value
      {true, u"Due", u"", 0, "Due IS NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nullSetting ? "emptiedBoxStoresNull" : "default");
    db_->Exec(
        "UPDATE Entry SET Qty = 5, Counted = 5, Ratio = 1.5, Due = '2024-01-02', Paid = '2024-01-03',"
        " Amount = 12.5, Flag = true WHERE ID = 1");
    Settings settings;
    settings.emptiedBoxStoresNull = c.nullSetting;
    boxes_.clear();
    Open(settings);
    TypeAndUpdate(*form_, Box(c.field), {c.field, c.text, c.errNo, c.condition});
    EXPECT_TRUE(Holds(c.condition)) << c.condition;
  }
}

// A new row with its optional date and amount left empty stores Null for
// them, and the numbers' empty value 0 for the other boxes.
TEST_P(EnteredValues, AddStoresNullForAnEmptiedOptionalDate) {
  Open();
  for (const auto& box : boxes_) box->Put(u"Text", Variant(u""));
  Box(u"ID")->Put(u"Text", Variant(u"2"));
  Box(u"Paid")->Put(u"Text", Variant(u"2024-05-06"));
  ASSERT_TRUE(form_->Add()) << ToUtf8(form_->GetErrMsg()) << " " << form_->GetErrNo();
  EXPECT_EQ(form_->GetErrNo(), 0);
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Entry WHERE ID = 2 AND Due IS NULL AND Amount IS NULL"
                          " AND Qty = 0 AND Counted = 0 AND NOT Flag"),
            "1");
}

// PostgreSQL keeps NaN in real and float8 columns (SQLite stores it as Null).
TEST_P(EnteredValues, ANumberTypedOverANaNIsStored) {
  if (GetParam() != "postgres") GTEST_SKIP() << "SQLite keeps no NaN";
  db_->Exec("CREATE TABLE Measure(ID int NOT NULL PRIMARY KEY, R real, D float8);"
            "INSERT INTO Measure VALUES(1, 'NaN', 'NaN')");
  clsSQLDB form;
  ConnectionRef cn = db_->Connect();
  form.TableName(u"Measure");
  form.IDName(KeyNames({u"ID"}));
  ASSERT_TRUE(form.OpenRSObj(cn));
  auto r = MakeTextBox(u"txtR"), d = MakeTextBox(u"txtD");
  auto raw = controls::MakeCustomControl(u"zebD");  // takes the value itself (kind 9)
  form.RelativeObj(u"R", r, 1);
  form.RelativeObj(u"D", d, 1);
  form.RelativeObj(u"D", raw, 9);
  ASSERT_TRUE(form.Show());
  EXPECT_EQ(d->Get(u"Text").ToText(), u"NaN");
  // A NaN shown is the same value as the NaN stored: nothing changed.
  EXPECT_TRUE(form.ChangedFields().empty());
  EXPECT_FALSE(form.HasUnsavedChanges());
  // A number typed over it is a change, written and stored.
  r->Put(u"Text", Variant(u"2.5"));
  d->Put(u"Text", Variant(u"-1.25"));
  ASSERT_TRUE(form.Update()) << ToUtf8(form.GetErrMsg());
  EXPECT_EQ(form.GetErrNo(), 0);
  EXPECT_EQ(db_->QueryOne("SELECT R FROM Measure"), "2.5");
  EXPECT_EQ(db_->QueryOne("SELECT D FROM Measure"), "-1.25");
  // And NaN typed over a number is stored as NaN.
  d->Put(u"Text", Variant(u"NaN"));
  ASSERT_TRUE(form.Update()) << ToUtf8(form.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT D FROM Measure"), "NaN");
}

SQLDB_ALL_BACKENDS(EnteredValues);

}  // namespace
}  // namespace sqldb::testing
