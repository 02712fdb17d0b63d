// ReAddItem: which controls are lists, the list statement taken from the
// record source, the saved text, Nulls, its failures and IsDataChanged.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using namespace controls;

// A list of the host's making: Clear and AddItem, optionally no Text, and
// an AddItem that refuses the item after a number of them.
PropertyControlRef MakeList(const char16_t* name, bool withText, int refuseAfter = -1) {
  auto items = std::make_shared<std::vector<std::u16string>>();
  PropertyControl::Builder b(u"HostList");
  b.Property(PropertyDefinition(u"Name", PropertyKind::Text, Variant(name)).ReadOnly());
  b.Property(PropertyDefinition(u"ListCount", PropertyKind::Long, int32_t{0})
                 .OnGet([items](PropertyControl&) {
                   return Variant(static_cast<int32_t>(items->size()));
                 }));
  if (withText) b.Property(PropertyDefinition(u"Text", PropertyKind::Text, Variant(u"")));
  b.Method(u"Clear", [items](PropertyControl&, const std::vector<Variant>&) {
    items->clear();
    return Variant();
  });
  b.Method(u"AddItem", [items, refuseAfter](PropertyControl&, const std::vector<Variant>& args) {
    if (refuseAfter >= 0 && static_cast<int>(items->size()) >= refuseAfter)
      throw Failure(err::InvalidPropertyValue, u"HostList", u"the list is full");
    items->push_back(args.at(0).ToText());
    return Variant();
  });
  b.Method(u"List", [items](PropertyControl&, const std::vector<Variant>& args) {
    return Variant(items->at(static_cast<size_t>(args.at(0).ToLong())));
  });
  return b.Build();
}

class ListFilling : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    InsertCustomers(4);
    db_->Exec(
        "INSERT INTO Customer(CustNo, Name, Area) VALUES('C05', NULL, 'N');"
        "INSERT INTO Customer(CustNo, Name, Area) VALUES('C06', '客戶1', 'S');");
  }
  std::vector<std::u16string> Items(const PropertyControlRef& c) { return ListItems(*c); }
  // Every name of the table in key order, Nulls left out.
  std::vector<std::u16string> AllNames() {
    return {u"客戶1", u"客戶2", u"客戶3", u"客戶4", u"客戶1"};
  }
};

TEST_P(ListFilling, ListsAreFoundByTryingAndFilledFromEveryRow) {
  form_.WhereClause(u"Area='N'");  // the list ignores the filter
  form_.OrderClause(u"CustNo");
  OpenCustomers(false);  // the source is still "Select Top 1 ..."
  ASSERT_NE(form_.GetRSSource().find(u"Top 1"), std::u16string::npos);
  for (bool comboFirst : {false, true}) {
    auto text = MakeTextBox(u"txtName"), combo = MakeComboBox(u"cboName"),
         area = MakeListBox(u"lstArea");
    text->Put(u"Text", Variant(u"typed"));
    combo->Put(u"Text", Variant(u"kept"));  // a combo box keeps its edit text through Clear
    form_.ClearRelative();
    ConnectionRef cn = cn_;
    ASSERT_TRUE(form_.OpenRSObj(cn));  // empties the bindings, marks the data changed
    if (comboFirst) form_.RelativeObj(u"Name", combo, 1);
    form_.RelativeObj(u"Name", text, 1);
    if (!comboFirst) form_.RelativeObj(u"Name", combo, 1);
    form_.RelativeObj(u"Area", area, 1);
    EXPECT_TRUE(form_.IsDataChanged());
    ASSERT_TRUE(form_.ReAddItem()) << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(Items(combo), AllNames());  // Null adds nothing, duplicates stay
    EXPECT_EQ(Items(area), (std::vector<std::u16string>{u"N", u"S", u"N", u"S", u"N", u"S"}));
    EXPECT_EQ(combo->Get(u"Text").ToText(), u"kept");
    EXPECT_EQ(area->Get(u"Text").ToText(), u"");  // a list box has no text after Clear
    EXPECT_EQ(text->Get(u"Text").ToText(), u"typed");
    EXPECT_FALSE(form_.IsDataChanged());
    EXPECT_EQ(form_.GetErrNo(), 0);
  }
}

TEST_P(ListFilling, RefilledOnlyAfterTheDataChanged) {
  OpenCustomers();
  auto combo = MakeComboBox(u"cboName"), key = MakeTextBox(u"txtKey"),
       area = MakeTextBox(u"txtArea");
  form_.RelativeObj(u"CustNo", key, 1);
  form_.RelativeObj(u"Area", area, 1);
  form_.RelativeObj(u"Name", combo, 1);
  ASSERT_TRUE(form_.ReAddItem());
  combo->Call(u"AddItem", {Variant(u"mine")});
  ASSERT_TRUE(form_.ReAddItem());  // nothing changed: the list is left alone
  EXPECT_EQ(Items(combo).size(), 6u);
  // Another user adds a row; our own save marks the data changed, and the
  // refill shows both.
  db_->Exec("INSERT INTO Customer(CustNo, Name) VALUES('C07', '別人')");
  ASSERT_TRUE(form_.Show());
  area->Put(u"Text", Variant(u"E"));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_TRUE(form_.IsDataChanged());
  ASSERT_TRUE(form_.ReAddItem());
  std::vector<std::u16string> names = AllNames();
  names.push_back(u"別人");
  EXPECT_EQ(Items(combo), names);
}

TEST_P(ListFilling, FailuresByStep) {
  OpenCustomers();
  struct Case {
    const char* what;
    PropertyControlRef control;
    const char16_t* field;
    int16_t code;
    size_t itemsLeft;
  } cases[] = {
      {"no Text", MakeList(u"lstNoText", false), u"Name", 135, 0},
      {"field the row lacks", MakeList(u"lstMissing", true), u"Missing", 199, 0},
      {"item refused", MakeList(u"lstFull", true, 2), u"Name", 128, 2},
  };
  for (const Case& c : cases) {
    auto later = MakeComboBox(u"cboLater");
    form_.ClearRelative();
    ASSERT_TRUE(form_.OpenRSObj(cn_));
    ASSERT_TRUE(form_.GetAllID());
    form_.RelativeObj(c.field, c.control, 1);
    form_.RelativeObj(u"Name", later, 1);
    EXPECT_FALSE(form_.ReAddItem()) << c.what;
    EXPECT_NE(form_.GetErrNo(), 0) << c.what;
    EXPECT_EQ(Items(c.control).size(), c.itemsLeft) << c.what;
    EXPECT_TRUE(Items(later).empty()) << c.what;   // the bindings after it wait
    EXPECT_TRUE(form_.IsDataChanged()) << c.what;  // so the next call tries again
    EXPECT_EQ(form_.GetErrField(), c.field) << c.what;
    if (c.code == 128) {
      EXPECT_EQ(form_.GetErrMsg(),
                u"整理lstFull 時發生錯誤!\r\n因為:HostList發生\r\nthe list is full");
    } else {
      EXPECT_EQ(form_.GetErrMsg(), u"") << c.what;
    }
  }
}

TEST_P(ListFilling, TheClauseWordsAreFoundInsideNamesToo) {
  db_->Exec(
      "CREATE TABLE Somewhere(Code varchar(10) NOT NULL PRIMARY KEY, Name varchar(10));"
      "INSERT INTO Somewhere VALUES('A', 'x')");
  cn_ = db_->Connect();
  form_.TableName(u"Somewhere");
  form_.IDName(KeyNames({u"Code"}));
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  auto combo = MakeComboBox(u"cboName");
  form_.RelativeObj(u"Name", combo, 1);
  if (GetParam() == "mariadb") {
    // MariaDB's names stand in backticks ("`Somewhere` Order By"): no
    // "Where " in the source, and the list fills.
    EXPECT_TRUE(form_.ReAddItem()) << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(Items(combo).size(), 1u);
    return;
  }
  // "Where " inside "Somewhere Order By": the table is cut there and the
  // database refuses "Select Name From SomeOrder By Code".
  EXPECT_FALSE(form_.ReAddItem());
  EXPECT_NE(form_.GetErrNo(), 0);
  EXPECT_EQ(form_.GetErrMsg(), u"");
  EXPECT_TRUE(Items(combo).empty());
}

TEST_P(ListFilling, AnEmptyTableGivesEmptyLists) {
  db_->Exec("DELETE FROM Customer");
  OpenCustomers();
  auto first = MakeComboBox(u"cboName"), second = MakeListBox(u"lstArea");
  first->Call(u"AddItem", {Variant(u"stale")});
  second->Call(u"AddItem", {Variant(u"stale")});
  form_.RelativeObj(u"Name", first, 1);
  form_.RelativeObj(u"Area", second, 1);
  EXPECT_TRUE(form_.ReAddItem()) << ToUtf8(form_.GetErrMsg());
  EXPECT_TRUE(Items(first).empty());
  EXPECT_TRUE(Items(second).empty());
  EXPECT_FALSE(form_.IsDataChanged());
}

// After every save the data counts as changed and ReAddItem refills the
// lists: each still shows what it showed (a list box its selected text, a
// list position among the host's own items its position), and what Show
// put there stays untouched, so a save of another field writes nothing of
// the lists.
TEST_P(ListFilling, ARefillKeepsWhatEachListShowedAndAnUntouchedSaveWritesNothingOfIt) {
  OpenCustomers();
  auto key = MakeTextBox(u"txtKey"), name = MakeTextBox(u"txtName");
  auto area = MakeListBox(u"lstArea"), qty = MakeComboBox(u"cboQty");
  const std::vector<std::u16string> positions = {u"零", u"一", u"二", u"三", u"四"};
  for (const auto& item : positions) qty->Call(u"AddItem", {Variant(item)});
  form_.RelativeObj(u"CustNo", key, 1);
  form_.RelativeObj(u"Name", name, 1);
  form_.RelativeObj(u"Area", area, 1);
  form_.RelativeObj(u"Qty", qty, 8);  // Qty is the position among the host's items
  ASSERT_TRUE(form_.ReAddItem()) << ToUtf8(form_.GetErrMsg());
  ASSERT_TRUE(form_.Show()) << form_.GetErrNo();  // C01: area N, Qty 1
  const std::vector<std::u16string> areas = {u"N", u"S", u"N", u"S", u"N", u"S"};
  auto stored = [&](const char* column) {
    return db_->QueryOne(std::string("SELECT ") + column + " FROM Customer WHERE CustNo='C01'");
  };
  auto expectListsAsShown = [&] {
    EXPECT_EQ(Items(area), areas);
    EXPECT_EQ(area->Get(u"Text").ToText(), u"N");
    EXPECT_EQ(Items(qty), positions);  // not the values of Qty
    EXPECT_EQ(qty->Get(u"ListIndex").ToLong(), 1);
  };
  for (const char16_t* typed : {u"新名字", u"另一個"}) {
    SCOPED_TRACE(ToUtf8(typed));
    name->Put(u"Text", Variant(typed));
    ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
    EXPECT_TRUE(form_.IsDataChanged());
    ASSERT_TRUE(form_.ReAddItem()) << ToUtf8(form_.GetErrMsg());
    EXPECT_FALSE(form_.IsDataChanged());
    expectListsAsShown();
    EXPECT_EQ(form_.ChangedFields(), std::vector<std::u16string>{});
    EXPECT_EQ(stored("Name"), ToUtf8(typed));
    EXPECT_EQ(stored("Area"), "N");
    EXPECT_EQ(stored("Qty"), "1");
  }
  // Nothing touched: nothing written.
  db_->Exec("UPDATE Customer SET Area='X', Qty=4 WHERE CustNo='C01'");  // behind the form's back
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(stored("Area"), "X");
  EXPECT_EQ(stored("Qty"), "4");
  db_->Exec("UPDATE Customer SET Area='N', Qty=1 WHERE CustNo='C01'");
  ASSERT_TRUE(form_.ReGetRecords());
  ASSERT_TRUE(form_.Show());

  // A choice the user made before the refill is kept, and saved.
  name->Put(u"Text", Variant(u"客戶1"));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  area->Put(u"Text", Variant(u"S"));
  qty->Put(u"ListIndex", Variant(int32_t{3}));
  ASSERT_TRUE(form_.ReAddItem()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(area->Get(u"Text").ToText(), u"S");
  EXPECT_EQ(qty->Get(u"ListIndex").ToLong(), 3);
  EXPECT_EQ(form_.ChangedFields(), (std::vector<std::u16string>{u"Area", u"Qty"}));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(stored("Area"), "S");
  EXPECT_EQ(stored("Qty"), "3");
  EXPECT_EQ(stored("Name"), "客戶1");
}

// A list whose shown text is gone from the table after the refill cannot
// show it: the failure names the list and its field, and what the list
// holds then still counts as shown, so a save writes nothing of it.
TEST_P(ListFilling, AListThatCannotShowItsTextAgainFailsNamingItsFieldAndSavesNothingOfIt) {
  OpenCustomers();
  auto key = MakeTextBox(u"txtKey"), name = MakeTextBox(u"txtName"), area = MakeListBox(u"lstArea");
  form_.RelativeObj(u"CustNo", key, 1);
  form_.RelativeObj(u"Name", name, 1);
  form_.RelativeObj(u"Area", area, 1);
  ASSERT_TRUE(form_.ReAddItem());
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(area->Get(u"Text").ToText(), u"N");
  name->Put(u"Text", Variant(u"新名字"));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  db_->Exec("UPDATE Customer SET Area='E' WHERE Area='N'");  // another user
  EXPECT_FALSE(form_.ReAddItem());
  EXPECT_EQ(form_.GetErrNo(), err::InvalidPropertyValue);
  EXPECT_EQ(form_.GetErrMsg(),
            u"整理lstArea 時發生錯誤!\r\n因為:sqldb.Control發生\r\nInvalid property value");
  EXPECT_EQ(form_.GetErrField(), u"Area");
  EXPECT_TRUE(form_.IsDataChanged());
  EXPECT_EQ(form_.ChangedFields(), std::vector<std::u16string>{});
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Area FROM Customer WHERE CustNo='C01'"), "E");
}

SQLDB_ALL_BACKENDS(ListFilling);

}  // namespace
}  // namespace sqldb::testing
