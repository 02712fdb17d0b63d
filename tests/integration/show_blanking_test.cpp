// What the controls hold when a binding cannot be shown or blanked: every
// other binding still shows the current row, the one at fault is blanked
// (never left with the row before), the host learns which field it was,
// and a save the user did not touch writes nothing of it.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeCheckBox;
using controls::MakeLabel;
using controls::MakeListBox;
using controls::MakeTextBox;

class ShowBlanking : public FormTest {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase(GetParam());
    // P2's Stamp lies a fraction of a second before the year 10000: it
    // rounds past the last date the platform holds (SQLite keeps the text
    // as written, PostgreSQL its microseconds).
    db_->Exec(
        "CREATE TABLE Person(ID varchar(10) NOT NULL PRIMARY KEY, Name varchar(20), Stamp timestamp,"
        " Qty int, Active boolean, Word varchar(10));"
        "INSERT INTO Person VALUES('P1', 'one', '2024-01-01 10:00:00', 3, true, 'true');"
        "INSERT INTO Person VALUES('P2', 'two', '" +
        PastTheRange() + "', NULL, NULL, 'yes')");
  }
  std::string PastTheRange() const {
    return db_->Backend() == "sqlite" ? "9999-12-31 23:59:59.9999999" : "9999-12-31 23:59:59.999999";
  }
  void Open(clsSQLDB& form) {
    cn_ = db_->Connect();
    form.TableName(u"Person");
    form.IDName(KeyNames({u"ID"}));
    ASSERT_TRUE(form.OpenRSObj(cn_));
    ASSERT_TRUE(form.GetAllID());
  }
  // P2 as the table holds it, one column after another.
  std::string StoredP2() {
    std::string row;
    for (const char* column : {"Name", "CAST(Stamp AS varchar(40))", "Qty", "Active", "Word"}) {
      row += db_->QueryOne(std::string("SELECT ") + column + " FROM Person WHERE ID='P2'") + "|";
    }
    return row;
  }
};

std::u16string TextOf(const PropertyControlRef& c, const char16_t* member) { return c->Get(member).ToText(); }

TEST_P(ShowBlanking, AValueThatCannotBeShownIsBlankedAndTheOthersStillShowTheRow) {
  struct Case {
    const char* what;
    const char16_t* field;
    int16_t kind;
    PropertyControlRef (*make)();
    const char16_t* member;  // what the case reads of its control
    const char16_t* onP1;
    const char16_t* blank;
    int32_t number;
  } cases[] = {
      {"a timestamp past the platform's range", u"Stamp", 1, [] { return MakeTextBox(u"txtStamp"); },
       u"Text", u"2024-01-01 10:00:00", u"", err::Overflow},
      {"a Null integer as the position of a list box, which refuses the default member's 0",
       u"Qty", 8,
       [] {
         auto list = MakeListBox(u"lstQty");
         for (auto item : {u"a", u"b", u"c", u"d", u"e"}) list->Call(u"AddItem", {Variant(item)});
         return list;
       },
       u"ListIndex", u"3", u"-1", err::InvalidPropertyValue},
      {"a text that is no Boolean on a check box", u"Word", 6, [] { return MakeCheckBox(u"chkWord"); },
       u"Value", u"1", u"0", err::TypeMismatch},
  };
  const std::string storedP2 = StoredP2();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clsSQLDB form;
    ASSERT_NO_FATAL_FAILURE(Open(form));
    auto id = MakeTextBox(u"txtID"), before = MakeTextBox(u"txtName"), after = MakeTextBox(u"txtName2");
    auto active = MakeCheckBox(u"chkActive");
    auto control = c.make();
    form.RelativeObj(u"ID", id, 1);
    form.RelativeObj(u"Name", before, 1);
    form.RelativeObj(c.field, control, c.kind);
    form.RelativeObj(u"Name", after, 1);
    form.RelativeObj(u"Active", active, 6);
    ASSERT_TRUE(form.Show()) << form.GetErrNo();
    EXPECT_EQ(TextOf(control, c.member), c.onP1);
    EXPECT_EQ(TextOf(active, u"Value"), u"1");

    ASSERT_TRUE(form.Move(-1));  // P2
    EXPECT_FALSE(form.Show());
    EXPECT_EQ(form.GetErrNo(), c.number);
    EXPECT_EQ(form.GetErrMsg(), u"");
    EXPECT_EQ(form.GetErrField(), c.field);
    EXPECT_EQ(TextOf(id, u"Text"), u"P2");
    EXPECT_EQ(TextOf(before, u"Text"), u"two");
    EXPECT_EQ(TextOf(control, c.member), c.blank);  // not P1's value
    EXPECT_EQ(TextOf(after, u"Text"), u"two");
    EXPECT_EQ(TextOf(active, u"Value"), u"0");  // a Null Boolean: unticked, not P1's tick

    // Blanked is shown: the user changed nothing, and a save stores nothing.
    EXPECT_EQ(form.ChangedFields(), std::vector<std::u16string>{});
    EXPECT_TRUE(form.Update()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
    EXPECT_EQ(StoredP2(), storedP2);
    // What the user does type is saved, the blanked field still untouched.
    before->Put(u"Text", Variant(u"二"));
    EXPECT_TRUE(form.Update()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
    EXPECT_EQ(db_->QueryOne("SELECT Name FROM Person WHERE ID='P2'"), "二");
    db_->Exec("UPDATE Person SET Name='two' WHERE ID='P2'");
    EXPECT_EQ(StoredP2(), storedP2);
  }
}

TEST_P(ShowBlanking, ClearRelativeBlanksEveryBindingAndShowWithoutARowReportsWhatItCouldNot) {
  clsSQLDB form;
  ASSERT_NO_FATAL_FAILURE(Open(form));
  // Kind 0 on a text box, as a form of numbers binds it: the box has no
  // Value, so its Text shows the 0.
  auto qty = MakeTextBox(u"txtQty"), id = MakeTextBox(u"txtID"), name = MakeTextBox(u"txtName");
  auto active = MakeCheckBox(u"chkActive"), caption = MakeLabel(u"lblName");
  form.RelativeObj(u"Qty", qty, 0);
  form.RelativeObj(u"ID", id, 1);
  form.RelativeObj(u"Name", name, 1);
  form.RelativeObj(u"Active", active, 6);
  form.RelativeObj(u"Word", caption, 2);
  ASSERT_TRUE(form.Show());
  EXPECT_EQ(TextOf(qty, u"Text"), u"3");
  EXPECT_TRUE(form.ClearRelative());
  EXPECT_EQ(form.GetErrNo(), 0);
  EXPECT_EQ(TextOf(qty, u"Text"), u"0");
  for (const auto& box : {id, name}) EXPECT_EQ(TextOf(box, u"Text"), u"");
  EXPECT_EQ(TextOf(active, u"Value"), u"0");
  EXPECT_EQ(TextOf(caption, u"Caption"), u"");
  // A new row typed into the cleared form takes nothing of P1.
  id->Put(u"Text", Variant(u"P3"));
  name->Put(u"Text", Variant(u"three"));
  ASSERT_TRUE(form.Add()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Person WHERE ID='P3'"), "three");
  EXPECT_EQ(db_->QueryOne("SELECT Qty FROM Person WHERE ID='P3'"), "0");
  EXPECT_NE(db_->QueryOne("SELECT Active FROM Person WHERE ID='P3'"), db_->QueryOne("SELECT Active FROM Person WHERE ID='P1'"));

  // A control that lacks its kind's member stops nothing: the ones after
  // it are blanked too, and the first failure names its field.
  auto noText = MakeLabel(u"lblWord");
  ASSERT_NO_FATAL_FAILURE(Open(form));  // a fresh binding table, on P1
  form.RelativeObj(u"ID", id, 1);
  form.RelativeObj(u"Word", noText, 1);
  form.RelativeObj(u"Qty", qty, 0);
  form.RelativeObj(u"Name", name, 1);
  form.RelativeObj(u"Active", active, 6);
  EXPECT_FALSE(form.Show());  // the label has no Text
  EXPECT_EQ(form.GetErrField(), u"Word");
  EXPECT_EQ(TextOf(name, u"Text"), u"one");
  EXPECT_FALSE(form.ClearRelative());
  EXPECT_EQ(form.GetErrNo(), err::MemberNotFound);
  EXPECT_EQ(form.GetErrMsg(), u"");
  EXPECT_EQ(form.GetErrField(), u"Word");
  for (const auto& box : {id, name}) EXPECT_EQ(TextOf(box, u"Text"), u"");
  EXPECT_EQ(TextOf(qty, u"Text"), u"0");
  EXPECT_EQ(TextOf(active, u"Value"), u"0");

  // Show of a row set with no current row blanks through ClearRelative and
  // reports what it reported.
  form.WhereClause(u"ID = 'none'");
  ASSERT_NO_FATAL_FAILURE(Open(form));
  form.RelativeObj(u"ID", id, 1);
  form.RelativeObj(u"Word", noText, 1);
  form.RelativeObj(u"Name", name, 1);
  id->Put(u"Text", Variant(u"P1"));
  name->Put(u"Text", Variant(u"one"));
  EXPECT_FALSE(form.Show());
  EXPECT_EQ(form.GetErrNo(), err::MemberNotFound);
  EXPECT_EQ(form.GetErrField(), u"Word");
  EXPECT_EQ(TextOf(id, u"Text"), u"");
  EXPECT_EQ(TextOf(name, u"Text"), u"");
  form.RecoverState();
  EXPECT_EQ(form.GetErrField(), u"");
}

SQLDB_ALL_BACKENDS(ShowBlanking);

}  // namespace
}  // namespace sqldb::testing
