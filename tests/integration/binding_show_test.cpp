// Binding controls to fields, showing the current row, blanking and reading
// controls back.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeCheckBox;
using controls::MakeComboBox;
using controls::MakeCustomControl;
using controls::MakeLabel;
using controls::MakeListBox;
using controls::MakePictureBox;
using controls::MakeTextBox;

class Binding : public FormTest {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase(GetParam());
    db_->Exec(
        "CREATE TABLE Item(ID varchar(10) NOT NULL PRIMARY KEY, Remark varchar(50), Memo text,"
        " Qty int, Small smallint, Price numeric(12,2), Rate float, Since date, Flag boolean,"
        " Pic varchar(10), 品名規格 varchar(60))");
    cn_ = db_->Connect();
    form_.TableName(u"Item");
    form_.IDName(KeyNames({u"ID"}));
  }
  void Open() { ASSERT_TRUE(form_.OpenRSObj(cn_)) << ToUtf8(form_.GetErrMsg()); }
};

TEST_P(Binding, RelativeObjPutsTheLengthLimitOnTextBoxesOfTextFields) {
  db_->Exec("INSERT INTO Item(ID) VALUES('A')");
  Open();
  struct Case {
    const char16_t* field;
    int16_t kind;
    int32_t maxLength;  // 0: none put
  } cases[] = {{u"Remark", 1, 50}, {u"Remark", 0, 0}, {u"Remark", 2, 0}, {u"Qty", 1, 0},
               {u"品名規格", 1, 30}, {u"NoSuchField", 1, 0}, {u"Remark", 12, 0}, {u"Remark", -1, 0}};
  for (const auto& c : cases) {
    auto box = MakeTextBox(u"txt");
    EXPECT_TRUE(form_.RelativeObj(c.field, box, c.kind));
    EXPECT_EQ(box->Get(u"MaxLength").ToLong(), c.maxLength) << ToUtf8(c.field) << " kind " << c.kind;
  }
  EXPECT_TRUE(form_.RelativeObj(u"Remark", MakeLabel(u"lbl"), 1));  // no MaxLength: still bound
  EXPECT_EQ(form_.GetProperty(nullptr), -1);
}

TEST_P(Binding, ShowAndGetTempStringReachAControlOnlyWhereTheKindReadsOrWritesIt) {
  db_->Exec("INSERT INTO Item(ID) VALUES('A')");  // Memo is Null
  Open();
  auto id = MakeTextBox(u"txtID");
  form_.RelativeObj(u"ID", id, 1);
  form_.RelativeObj(u"Memo", nullptr, 7);  // an option member of an empty text is not reached
  form_.RelativeObj(u"Remark", nullptr, 12);  // a kind outside 0 to 9
  form_.RelativeObj(u"Pic", nullptr, 3);      // GetTempString does not read a picture
  EXPECT_EQ(form_.GetTempString(u"Pic"), u"");
  EXPECT_EQ(form_.GetTempString(u"Remark"), u"");
  EXPECT_EQ(form_.GetErrNo(), 0);
  // Show blanks the empty picture field, and that needs its control.
  EXPECT_FALSE(form_.Show());
  EXPECT_EQ(form_.GetErrNo(), err::ObjectNotSet);
  EXPECT_EQ(form_.GetErrField(), u"Pic");
  EXPECT_EQ(id->Get(u"Text").ToText(), u"A");
  // So does a kind that puts a value.
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  form_.RelativeObj(u"Memo", nullptr, 7);
  form_.RelativeObj(u"ID", nullptr, 1);
  form_.RelativeObj(u"Remark", id, 1);
  id->Put(u"Text", Variant(u"stale"));
  EXPECT_FALSE(form_.Show());
  EXPECT_EQ(form_.GetErrNo(), err::ObjectNotSet);
  EXPECT_EQ(form_.GetErrField(), u"ID");
  EXPECT_EQ(id->Get(u"Text").ToText(), u"");  // the binding after it is still shown
}

TEST_P(Binding, BindingsMadeBeforeOpeningAreDroppedByIt) {
  auto box = MakeTextBox(u"txtRemark");
  EXPECT_TRUE(form_.RelativeObj(u"Remark", box, 1));
  EXPECT_EQ(box->Get(u"MaxLength").ToLong(), 0);
  EXPECT_EQ(form_.GetProperty(box), 1);
  Open();
  EXPECT_EQ(form_.GetProperty(box), -1);
}

TEST_P(Binding, ShowPutsEachKindThroughItsMember) {
  db_->Exec(
      "INSERT INTO Item VALUES('A','  ab  ','memo',42,2,12.5,2.5,'2024-01-15',true,'p','definition')");
  Open();
  auto text = MakeTextBox(u"t1"), numeric = MakeTextBox(u"t0"), caption = MakeLabel(u"l2");
  auto value = PropertyControl::Builder(u"Meter")
                   .Property(PropertyDefinition(u"Value", PropertyKind::Any))
                   .Property(PropertyDefinition(u"Name", PropertyKind::Text, Variant(u"c4")))
                   .Default(u"Value")
                   .Build();
  auto user = MakeCustomControl(u"c5"), custom = MakeCustomControl(u"c9");
  auto check = MakeCheckBox(u"k6"), list = MakeListBox(u"l8"), date = MakeTextBox(u"d1");
  list->Call(u"AddItem", {Variant(u"x")});
  list->Call(u"AddItem", {Variant(u"y")});
  list->Call(u"AddItem", {Variant(u"z")});
  auto group = controls::OptionGroup::Make(u"optSmall");
  auto o0 = controls::MakeOptionButton(group, 0), o1 = controls::MakeOptionButton(group, 1),
       o2 = controls::MakeOptionButton(group, 2);
  form_.RelativeObj(u"Remark", text, 1);
  form_.RelativeObj(u"Qty", numeric, 0);
  form_.RelativeObj(u"Remark", caption, 2);
  form_.RelativeObj(u"Price", value, 4);
  form_.RelativeObj(u"Qty", user, 5);
  form_.RelativeObj(u"Flag", check, 6);
  form_.RelativeObj(u"Small", o0, 7);
  form_.RelativeObj(u"Small", o1, 7);
  form_.RelativeObj(u"Small", o2, 7);
  form_.RelativeObj(u"Small", list, 8);
  form_.RelativeObj(u"Memo", custom, 9);
  form_.RelativeObj(u"Since", date, 1);
  ASSERT_TRUE(form_.Show()) << form_.GetErrNo();
  EXPECT_EQ(text->Get(u"Text").ToText(), u"  ab  ");  // untrimmed
  EXPECT_EQ(numeric->Get(u"Text").ToText(), u"42");
  EXPECT_EQ(caption->Get(u"Caption").ToText(), u"  ab  ");
  EXPECT_EQ(value->Get(u"Name").ToText(), u"c4");
  EXPECT_DOUBLE_EQ(value->Get(u"Value").ToDouble(), 12.5);
  EXPECT_EQ(user->Get(u"PercentMode").ToInteger(), 1);
  EXPECT_EQ(user->Get(u"uservalue").ToLong(), 42);
  EXPECT_EQ(check->Get(u"Value").ToInteger(), 1);
  EXPECT_FALSE(o0->Get(u"Value").ToBoolean());
  EXPECT_FALSE(o1->Get(u"Value").ToBoolean());
  EXPECT_TRUE(o2->Get(u"Value").ToBoolean());
  EXPECT_EQ(list->Get(u"ListIndex").ToLong(), 2);
  EXPECT_EQ(custom->Get(u"zebValue").ToText(), u"memo");
  EXPECT_EQ(date->Get(u"Text").ToText(), u"2024-01-15");
  EXPECT_EQ(form_.GetTempString(u"Small"), u"2");
  EXPECT_EQ(form_.GetTempString(u"Remark"), u"  ab  ");
}

TEST_P(Binding, ShowOfEmptyFieldsUsesTypeDefaultsOrBlanks) {
  db_->Exec("INSERT INTO Item(ID, Remark) VALUES('A', '   ')");
  Settings settings;
  settings.today = [] { return DateSerialFromParts(2026, 12, 21); };
  clsSQLDB form(settings);
  form.TableName(u"Item");
  form.IDName(KeyNames({u"ID"}));
  ASSERT_TRUE(form.OpenRSObj(cn_));
  auto qty = MakeTextBox(u"qty"), since = MakeTextBox(u"since"), price = MakeTextBox(u"price"),
       blanks = MakeTextBox(u"blanks"), memo = MakeLabel(u"memo"), flag = MakeCheckBox(u"flag");
  price->Put(u"Text", Variant(u"old"));
  flag->Put(u"Value", Variant(int16_t{2}));
  form.RelativeObj(u"Qty", qty, 1);
  form.RelativeObj(u"Since", since, 1);
  form.RelativeObj(u"Price", price, 1);  // numeric: not a zero type, so blanked
  form.RelativeObj(u"Remark", blanks, 1);
  form.RelativeObj(u"Memo", memo, 2);
  form.RelativeObj(u"Flag", flag, 6);
  ASSERT_TRUE(form.Show());
  EXPECT_EQ(qty->Get(u"Text").ToText(), u"0");
  EXPECT_EQ(since->Get(u"Text").ToText(), u"2026-12-21");
  EXPECT_EQ(price->Get(u"Text").ToText(), u"");
  EXPECT_EQ(blanks->Get(u"Text").ToText(), u"");
  EXPECT_EQ(memo->Get(u"Caption").ToText(), u"");
  EXPECT_EQ(flag->Get(u"Value").ToInteger(), 0);  // an empty Boolean unticks, whatever was shown
}

TEST_P(Binding, ShowWithoutARowBlanksAndWithoutARecordSetFails) {
  auto box = MakeTextBox(u"t"), check = MakeCheckBox(u"c"), list = MakeListBox(u"l");
  box->Put(u"Text", Variant(u"stale"));
  check->Put(u"Value", Variant(int16_t{1}));
  list->Call(u"AddItem", {Variant(u"a")});
  list->Put(u"ListIndex", Variant(int32_t{0}));
  form_.RelativeObj(u"Remark", box, 1);
  form_.RelativeObj(u"Flag", check, 6);
  form_.RelativeObj(u"Small", list, 8);
  EXPECT_FALSE(form_.Show());  // no source yet: blanked, False, nothing recorded
  EXPECT_EQ(box->Get(u"Text").ToText(), u"");
  EXPECT_EQ(check->Get(u"Value").ToInteger(), 0);
  EXPECT_EQ(list->Get(u"ListIndex").ToLong(), 0);  // kind 8 is never blanked
  EXPECT_EQ(form_.GetErrNo(), 0);
  Open();  // empty table: no current row
  form_.RelativeObj(u"Remark", box, 1);
  box->Put(u"Text", Variant(u"stale"));
  EXPECT_TRUE(form_.Show());
  EXPECT_EQ(box->Get(u"Text").ToText(), u"");
}

TEST_P(Binding, ShowGoesOnPastABindingThatFailsAndBlanksIt) {
  db_->Exec("INSERT INTO Item(ID, Remark, Qty) VALUES('A','r',1)");
  Open();
  std::vector<PropertyControlRef> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back(MakeTextBox(u"t"));
  for (auto& b : boxes) b->Put(u"Text", Variant(u"old"));
  form_.RelativeObj(u"Remark", boxes[0], 1);
  form_.RelativeObj(u"Qty", boxes[1], 1);
  form_.RelativeObj(u"Missing", boxes[2], 1);
  form_.RelativeObj(u"Remark", boxes[3], 1);
  form_.RelativeObj(u"Remark", boxes[4], 1);
  EXPECT_FALSE(form_.Show());
  EXPECT_EQ(form_.GetErrNo(), err::ItemNotFound);
  EXPECT_EQ(form_.GetErrMsg(), u"");
  EXPECT_EQ(form_.GetErrField(), u"Missing");
  EXPECT_EQ(boxes[0]->Get(u"Text").ToText(), u"r");
  EXPECT_EQ(boxes[1]->Get(u"Text").ToText(), u"1");
  EXPECT_EQ(boxes[2]->Get(u"Text").ToText(), u"");  // blanked, not "old"
  for (int i = 3; i < 5; ++i) EXPECT_EQ(boxes[i]->Get(u"Text").ToText(), u"r");
}

TEST_P(Binding, CaptionOfOneBlankDependsOnTheProvider) {
  db_->Exec("INSERT INTO Item(ID, Remark) VALUES('A',' ')");
  Open();
  auto label = MakeLabel(u"l");
  form_.RelativeObj(u"Remark", label, 2);
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(label->Get(u"Caption").ToText(), u" ");  // not a SQL Server provider
}

TEST_P(Binding, OnOffAndListPositionConversions) {
  db_->Exec("INSERT INTO Item(ID, Rate, Remark) VALUES('A', 3.5, 'yes'),('B', 2.5, 'True')");
  Open();
  ASSERT_TRUE(form_.GetAllID());
  auto list = MakeListBox(u"l");
  for (auto item : {u"a", u"b", u"c", u"d", u"e"}) list->Call(u"AddItem", {Variant(item)});
  auto check = MakeCheckBox(u"c");
  form_.RelativeObj(u"Rate", list, 8);
  form_.RelativeObj(u"Remark", check, 6);
  EXPECT_FALSE(form_.Show());  // "yes" is not a Boolean
  EXPECT_NE(form_.GetErrNo(), 0);
  EXPECT_EQ(list->Get(u"ListIndex").ToLong(), 4);  // 3.5 rounds to 4
  form_.Move(-1);
  EXPECT_TRUE(form_.Show());
  EXPECT_EQ(list->Get(u"ListIndex").ToLong(), 2);  // 2.5 rounds to 2
  EXPECT_EQ(check->Get(u"Value").ToInteger(), 1);
}

TEST_P(Binding, ClearRelativeBlanksByKindAndGoesOnPastAFailure) {
  Open();
  auto numeric = MakeCheckBox(u"n"), text = MakeTextBox(u"t"), label = MakeLabel(u"l");
  auto pic = MakePictureBox(u"p"), check = MakeCheckBox(u"k"), list = MakeListBox(u"li");
  auto custom = MakeCustomControl(u"c");
  auto group = controls::OptionGroup::Make(u"g");
  auto option = controls::MakeOptionButton(group, 0);
  text->Put(u"Text", Variant(u"x"));
  label->Put(u"Caption", Variant(u"x"));
  check->Put(u"Value", Variant(int16_t{1}));
  option->Put(u"Value", Variant(true));
  custom->Put(u"zebValue", Variant(u"z"));
  custom->Put(u"uservalue", Variant(u"u"));
  list->Call(u"AddItem", {Variant(u"a")});
  list->Put(u"ListIndex", Variant(int32_t{0}));
  form_.RelativeObj(u"Qty", numeric, 0);
  form_.RelativeObj(u"Remark", text, 1);
  form_.RelativeObj(u"Remark", label, 2);
  form_.RelativeObj(u"Pic", pic, 3);
  form_.RelativeObj(u"Qty", custom, 5);
  form_.RelativeObj(u"Flag", check, 6);
  form_.RelativeObj(u"Small", option, 7);
  form_.RelativeObj(u"Small", list, 8);
  form_.RelativeObj(u"Memo", custom, 9);
  EXPECT_TRUE(form_.ClearRelative());
  EXPECT_EQ(text->Get(u"Text").ToText(), u"");
  EXPECT_EQ(label->Get(u"Caption").ToText(), u"");
  EXPECT_TRUE(pic->Get(u"Picture").IsNull());
  EXPECT_EQ(check->Get(u"Value").ToInteger(), 0);
  EXPECT_FALSE(option->Get(u"Value").ToBoolean());
  EXPECT_EQ(list->Get(u"ListIndex").ToLong(), 0);
  EXPECT_EQ(custom->Get(u"zebValue").ToText(), u"");
  EXPECT_EQ(custom->Get(u"uservalue").ToLong(), 0);

  clsSQLDB other;
  std::vector<PropertyControlRef> boxes;
  for (int i = 0; i < 5; ++i) {
    boxes.push_back(i == 2 ? MakeLabel(u"no Text") : MakeTextBox(u"t"));
    boxes.back()->Put(i == 2 ? u"Caption" : u"Text", Variant(u"keep"));
    other.RelativeObj(u"Remark", boxes.back(), 1);
  }
  EXPECT_FALSE(other.ClearRelative());
  EXPECT_EQ(other.GetErrNo(), err::MemberNotFound);
  EXPECT_EQ(other.GetErrField(), u"Remark");
  EXPECT_EQ(boxes[1]->Get(u"Text").ToText(), u"");
  EXPECT_EQ(boxes[2]->Get(u"Caption").ToText(), u"keep");
  EXPECT_EQ(boxes[3]->Get(u"Text").ToText(), u"");
  EXPECT_EQ(boxes[4]->Get(u"Text").ToText(), u"");
}

TEST_P(Binding, GetTempStringFindsTheFirstBindingAndRecordsMisses) {
  Open();
  auto first = MakeTextBox(u"a"), second = MakeTextBox(u"b"), pic = MakePictureBox(u"p");
  first->Put(u"Text", Variant(u"one"));
  second->Put(u"Text", Variant(u"two"));
  form_.RelativeObj(u"Remark", first, 1);
  form_.RelativeObj(u"Remark", second, 1);
  form_.RelativeObj(u"Pic", pic, 3);
  EXPECT_EQ(form_.GetTempString(u"Remark"), u"one");
  EXPECT_EQ(form_.GetTempString(u"Pic"), u"");
  EXPECT_EQ(form_.GetErrNo(), 0);
  EXPECT_EQ(form_.GetTempString(u"remark"), u"");  // names compare exactly
  EXPECT_NE(form_.GetErrNo(), 0);
  EXPECT_EQ(form_.GetErrField(), u"remark");
  const int32_t recorded = form_.GetErrNo();
  EXPECT_EQ(form_.GetTempString(u"Remark"), u"one");
  EXPECT_EQ(form_.GetErrNo(), recorded);  // never clears the record
  auto group = controls::OptionGroup::Make(u"opt");
  auto o0 = controls::MakeOptionButton(group, 0), o1 = controls::MakeOptionButton(group, 1);
  form_.RelativeObj(u"Small", o0, 7);
  form_.RelativeObj(u"Small", o1, 7);
  EXPECT_EQ(form_.GetTempString(u"Small"), u"");
  o0->Put(u"Value", Variant(true));
  EXPECT_EQ(form_.GetTempString(u"Small"), u"0");
}

TEST_P(Binding, FieldNamesNumbersAndKindsOfBindings) {
  db_->Exec("INSERT INTO Item(ID, Remark) VALUES('A','r')");
  Open();
  auto box = MakeTextBox(u"t"), other = MakeTextBox(u"u"), label = MakeLabel(u"l");
  form_.RelativeObj(u"Remark", box, 1);
  form_.RelativeObj(u"Qty", other, 0);
  form_.RelativeObj(u"Memo", label, 2);
  form_.RelativeObj(u"Since", box, 4);
  EXPECT_EQ(form_.GetFieldName(Variant(box)), u"Remark");  // first binding of a control
  EXPECT_EQ(form_.GetFieldName(Variant(label)), u"");     // no window handle
  // Names as the database reports them: PostgreSQL folds unquoted ones.
  const bool folds = db_->Backend() == "postgres";
  EXPECT_EQ(form_.GetFieldName(Variant(int16_t{0})), folds ? u"id" : u"ID");
  EXPECT_EQ(form_.GetFieldName(Variant()), folds ? u"id" : u"ID");
  EXPECT_EQ(form_.GetFieldName(Variant(u"1")), folds ? u"remark" : u"Remark");
  EXPECT_EQ(form_.GetFieldName(Variant(u"abc")), u"");
  EXPECT_THROW(form_.GetFieldName(Variant(int16_t{99})), Failure);
  Variant byName(u"Memo");
  EXPECT_EQ(form_.GetFieldNumber(byName), 2);
  Variant number(int16_t{5});
  EXPECT_EQ(form_.GetFieldNumber(number), 0);
  EXPECT_EQ(number.Type(), VarType::String);  // written back as text
  EXPECT_EQ(number.Text(), u"5");
  Variant control{ControlRef(other)};
  EXPECT_EQ(form_.GetFieldNumber(control), 1);
  Variant windowless{ControlRef(label)};
  EXPECT_THROW(form_.GetFieldNumber(windowless), Failure);
  Variant null = Variant::Null();
  EXPECT_THROW(form_.GetFieldNumber(null), Failure);
  EXPECT_EQ(form_.GetProperty(box), 1);
  EXPECT_EQ(form_.GetProperty(label), 2);
  EXPECT_EQ(form_.GetProperty(MakeTextBox(u"t")), -1);
  EXPECT_EQ(form_.GetFieldCount(), 11);
}

// Show finds each binding's field by its name in every row it shows: also
// where the bindings changed since the last row (the same places, other
// fields) and where the table changed under the statement kept for the
// current rows (the same names at other places).
TEST_P(Binding, ShowFindsEachFieldByNameWhenTheBindingsOrTheColumnsChange) {
  db_->Exec(
      "INSERT INTO Item(ID, Remark, Qty) VALUES('A','first',1);"
      "INSERT INTO Item(ID, Remark, Qty) VALUES('B','second',2);"
      "INSERT INTO Item(ID, Remark, Qty) VALUES('C','third',3);"
      "INSERT INTO Item(ID, Remark, Qty) VALUES('D','fourth',4)");
  auto a = MakeTextBox(u"a");
  auto b = MakeTextBox(u"b");
  const auto bind = [&](const char16_t* first, const char16_t* second) {
    Open();
    ASSERT_TRUE(form_.GetAllID()) << ToUtf8(form_.GetErrMsg());
    ASSERT_TRUE(form_.RelativeObj(first, a, 1));
    ASSERT_TRUE(form_.RelativeObj(second, b, 1));
  };
  struct Step {
    // "", "swap" (bound again the other way round) or "reorder" (the table made anew)
    const char* change;
    int32_t move;  // 0: first row, -1: next
    const char16_t* a;
    const char16_t* b;
  } steps[] = {
      {"", 0, u"first", u"1"},
      {"", -1, u"second", u"2"},
      {"", -1, u"third", u"3"},
      {"", 0, u"first", u"1"},
      {"swap", -1, u"2", u"second"},
      {"", -1, u"3", u"third"},
      {"reorder", 0, u"10", u"new first"},
      {"", -1, u"20", u"new second"},
      {"", -1, u"30", u"new third"},
      {"", -1, u"40", u"new fourth"},
  };
  bind(u"Remark", u"Qty");
  for (const Step& step : steps) {
    const std::string change = step.change;
    SCOPED_TRACE(change + " move " + std::to_string(step.move) + " to " + ToUtf8(step.b));
    if (change == "swap") bind(u"Qty", u"Remark");
    if (change == "reorder")
      db_->Exec(
          "DROP TABLE Item;"
          "CREATE TABLE Item(Qty int, Extra varchar(5), Remark varchar(50),"
          " ID varchar(10) NOT NULL PRIMARY KEY);"
          "INSERT INTO Item VALUES(10,'x','new first','A');"
          "INSERT INTO Item VALUES(20,'x','new second','B');"
          "INSERT INTO Item VALUES(30,'x','new third','C');"
          "INSERT INTO Item VALUES(40,'x','new fourth','D')");
    ASSERT_TRUE(form_.Move(step.move)) << ToUtf8(form_.GetErrMsg());
    ASSERT_TRUE(form_.Show()) << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(a->Get(u"Text").ToText(), step.a);
    EXPECT_EQ(b->Get(u"Text").ToText(), step.b);
  }
}

SQLDB_ALL_BACKENDS(Binding);

}  // namespace
}  // namespace sqldb::testing
