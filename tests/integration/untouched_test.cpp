// Controls the user left alone: Update writes nothing for them, and the host
// can ask which fields the user changed.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeCheckBox;
using controls::MakeTextBox;

class Untouched : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    InsertCustomers(2);
    db_->Exec("INSERT INTO Customer(CustNo) VALUES('C00')");  // every other column Null
  }
  // Opens a form with the given settings on C00 and binds every column.
  void OpenBound(const Settings& settings) {
    ui_ = std::make_unique<clsSQLDB>(settings);
    cn_ = db_->Connect();
    ui_->TableName(u"Customer");
    ui_->IDName(KeyNames({u"CustNo"}));
    ASSERT_TRUE(ui_->OpenRSObj(cn_));
    ASSERT_TRUE(ui_->GetAllID());
    ui_->RelativeObj(u"CustNo", custNo_, 1);
    ui_->RelativeObj(u"Name", name_, 1);
    ui_->RelativeObj(u"Area", area_, 2);
    ui_->RelativeObj(u"Qty", qty_, 1);
    ui_->RelativeObj(u"Since", since_, 1);
    ui_->RelativeObj(u"Active", active_, 6);
    ASSERT_TRUE(ui_->Show());
  }
  std::string Stored(const std::string& column, const std::string& key = "C00") {
    return db_->QueryOne("SELECT " + column + " FROM Customer WHERE CustNo='" + key + "'");
  }
  void Type(const PropertyControlRef& box, const char16_t* text) { box->Put(u"Text", Variant(text)); }

  std::unique_ptr<clsSQLDB> ui_;  // a form with its own settings
  PropertyControlRef custNo_ = MakeTextBox(u"txtCustNo"), name_ = MakeTextBox(u"txtName"),
                     area_ = controls::MakeLabel(u"lblArea"), qty_ = MakeTextBox(u"txtQty"),
                     since_ = MakeTextBox(u"txtSince"), active_ = MakeCheckBox(u"chkActive");
};

TEST_P(Untouched, NullFieldsStayNullUnlessTheUserTypes) {
  OpenBound(Settings{});
  // Show put 0 into the Qty box, today's date into Since, blanks elsewhere.
  EXPECT_EQ(qty_->Get(u"Text").ToText(), u"0");
  EXPECT_FALSE(since_->Get(u"Text").ToText().empty());
  ASSERT_TRUE(ui_->Update()) << ToUtf8(ui_->GetErrMsg());
  EXPECT_EQ(ui_->GetRSObj()->EditMode(), adEditNone);
  for (const char* column : {"Name", "Area", "Qty", "Since", "Active", "Credit"}) {
    EXPECT_EQ(Stored(column), "<null>") << column;
  }
  // What the user types is written, converted as ever; the rest stays Null.
  Type(qty_, u"2.5");
  active_->Put(u"Value", Variant(int16_t{1}));
  ASSERT_TRUE(ui_->Update()) << ToUtf8(ui_->GetErrMsg());
  EXPECT_EQ(Stored("Qty"), "2");
  EXPECT_NE(Stored("Active"), "<null>");
  for (const char* column : {"Name", "Area", "Since", "Credit"}) EXPECT_EQ(Stored(column), "<null>") << column;
}

TEST_P(Untouched, TheOlderRuleWritesWhatShowPutThereForANull) {
  Settings older;
  older.writeUntouchedControls = true;
  OpenBound(older);
  ASSERT_TRUE(ui_->Update()) << ToUtf8(ui_->GetErrMsg());
  EXPECT_EQ(Stored("Name"), "");
  EXPECT_EQ(Stored("Qty"), "0");
  EXPECT_NE(Stored("Since"), "<null>");
  EXPECT_EQ(Stored("Credit"), "<null>");  // not bound
}

TEST_P(Untouched, ClearedControlsAndAnOptionGroupLeftAloneWriteNothing) {
  OpenBound(Settings{});
  auto group = controls::OptionGroup::Make(u"optQty");
  std::vector<PropertyControlRef> options;
  for (int16_t index = 0; index < 3; ++index) {
    options.push_back(controls::MakeOptionButton(group, index));
    ui_->RelativeObj(u"Qty", options.back(), 7);
  }
  ASSERT_TRUE(ui_->Move(-2));  // C02, then back to C00: its row is fetched anew
  ASSERT_TRUE(ui_->Move(0));
  ASSERT_TRUE(ui_->Show());
  ASSERT_TRUE(ui_->ClearRelative());
  ASSERT_TRUE(ui_->Update()) << ToUtf8(ui_->GetErrMsg());
  for (const char* column : {"Name", "Qty", "Since", "Active"}) EXPECT_EQ(Stored(column), "<null>") << column;
  // Choosing an option writes its index (the text box for Qty is untouched).
  options[2]->Put(u"Value", Variant(true));
  ASSERT_TRUE(ui_->Update()) << ToUtf8(ui_->GetErrMsg());
  EXPECT_EQ(Stored("Qty"), "2");
}

TEST_P(Untouched, ChangedFieldsFollowTheUser) {
  OpenBound(Settings{});
  ASSERT_TRUE(ui_->Move(-1));  // C01
  ASSERT_TRUE(ui_->Show());
  using Names = std::vector<std::u16string>;
  EXPECT_EQ(ui_->ChangedFields(), Names{});
  EXPECT_FALSE(ui_->HasUnsavedChanges());

  Type(name_, u"新名字");
  active_->Put(u"Value", Variant(int16_t{0}));
  EXPECT_EQ(ui_->ChangedFields(), (Names{u"Name", u"Active"}));
  EXPECT_TRUE(ui_->HasUnsavedChanges());
  Type(name_, u"客戶1");  // typed back as shown
  EXPECT_EQ(ui_->ChangedFields(), Names{u"Active"});

  // A successful save makes what the controls hold the baseline.
  Type(name_, u"新名字");
  ASSERT_TRUE(ui_->Update()) << ToUtf8(ui_->GetErrMsg());
  EXPECT_EQ(Stored("Name", "C01"), "新名字");
  EXPECT_FALSE(ui_->HasUnsavedChanges());

  // A row fetched but not shown: every binding may hold another row's value.
  ASSERT_TRUE(ui_->Move(-1));
  EXPECT_EQ(ui_->ChangedFields(), (Names{u"CustNo", u"Name", u"Area", u"Qty", u"Since", u"Active"}));
  ASSERT_TRUE(ui_->Show());
  EXPECT_FALSE(ui_->HasUnsavedChanges());
  // A binding made after Show; one without a control is left out.
  auto extra = MakeTextBox(u"txtName2");
  ui_->RelativeObj(u"Name", extra, 1);
  ui_->RelativeObj(u"Qty", nullptr, 1);
  EXPECT_EQ(ui_->ChangedFields(), Names{u"Name"});
}

TEST_P(Untouched, ColumnDefaultsCountAsPutThereByTheObject) {
  OpenBound(Settings{});
  ASSERT_TRUE(ui_->Move(-1));  // C01
  ASSERT_TRUE(ui_->Show());
  ASSERT_TRUE(ui_->SetDefaultValue()) << ToUtf8(ui_->GetErrMsg());
  EXPECT_FALSE(ui_->HasUnsavedChanges());
  ASSERT_TRUE(ui_->Update()) << ToUtf8(ui_->GetErrMsg());  // the prefill is not the user's
  EXPECT_EQ(Stored("Name", "C01"), "客戶1");
  EXPECT_EQ(Stored("Qty", "C01"), "1");
  Type(name_, u"typed");
  EXPECT_EQ(ui_->ChangedFields(), std::vector<std::u16string>{u"Name"});
}

TEST_P(Untouched, AddWritesEveryBinding) {
  OpenBound(Settings{});
  ASSERT_TRUE(ui_->Move(-1));  // C01
  ASSERT_TRUE(ui_->Show());
  Type(custNo_, u"C50");  // a copy of C01 under a new key
  ASSERT_TRUE(ui_->Add()) << ToUtf8(ui_->GetErrMsg());
  EXPECT_EQ(Stored("Name", "C50"), "客戶1");
  EXPECT_EQ(Stored("Qty", "C50"), "1");
  EXPECT_EQ(Stored("Area", "C50"), "N");
  EXPECT_FALSE(ui_->HasUnsavedChanges());
}

SQLDB_ALL_BACKENDS(Untouched);

}  // namespace
}  // namespace sqldb::testing
