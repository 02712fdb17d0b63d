// The whole road of a typical form, on each backend: open, bind, show, load
// the keys, fill the lists, search, start a new row from the defaults, add,
// change, delete and run a statement of the host's.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using namespace controls;

class FormRoad : public FormTest {};

TEST_P(FormRoad, SearchDefaultsListsAddUpdateDeleteExecute) {
  db_->Exec(
      "CREATE TABLE Orders(OrderNo varchar(10) NOT NULL PRIMARY KEY, Customer varchar(20) DEFAULT "
      "'散客',"
      " Qty int DEFAULT 1, Rush boolean DEFAULT false, Note varchar(40));"
      "INSERT INTO Orders VALUES('A001', '台北', 3, true, 'first');"
      "INSERT INTO Orders VALUES('A002', '高雄', 5, false, NULL);"
      "INSERT INTO Orders VALUES('A003', '台北', 2, false, 'O''Brien');");
  cn_ = db_->Connect();
  form_.TableName(u"Orders");
  form_.IDName(KeyNames({u"OrderNo"}));
  form_.OrderClause(u"OrderNo");
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  auto orderNo = MakeTextBox(u"txtOrderNo"), qty = MakeTextBox(u"txtQty"),
       note = MakeTextBox(u"txtNote");
  auto customer = MakeComboBox(u"cboCustomer");
  auto rush = MakeCheckBox(u"chkRush");
  form_.RelativeObj(u"OrderNo", orderNo, 1);
  form_.RelativeObj(u"Customer", customer, 1);
  form_.RelativeObj(u"Qty", qty, 1);
  form_.RelativeObj(u"Rush", rush, 6);
  form_.RelativeObj(u"Note", note, 1);
  ASSERT_TRUE(form_.Show());
  ASSERT_TRUE(form_.GetAllID());
  ASSERT_TRUE(form_.ReAddItem()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(ListItems(*customer), (std::vector<std::u16string>{u"台北", u"高雄", u"台北"}));
  EXPECT_EQ(customer->Get(u"Text").ToText(), u"台北");

  // Search.
  ASSERT_TRUE(form_.Find(u"OrderNo", u"A003"));
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(note->Get(u"Text").ToText(), u"O'Brien");
  EXPECT_FALSE(form_.Find(u"OrderNo", u"Z"));
  EXPECT_EQ(form_.GetErrNo(), 0);
  EXPECT_EQ(orderNo->Get(u"Text").ToText(), u"A003");

  // A new row from the defaults.
  ASSERT_TRUE(form_.SetDefaultValue()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(customer->Get(u"Text").ToText(), u"散客");
  EXPECT_EQ(qty->Get(u"Text").ToText(), u"1");
  EXPECT_EQ(rush->Get(u"Value"), Variant(int16_t{0}));
  EXPECT_EQ(note->Get(u"Text").ToText(), u"");
  orderNo->Put(u"Text", Variant(u"A004"));
  qty->Put(u"Text", Variant(u"8"));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Customer FROM Orders WHERE OrderNo='A004'"), "散客");
  EXPECT_EQ(db_->QueryOne("SELECT Qty FROM Orders WHERE OrderNo='A004'"), "8");
  EXPECT_EQ(form_.GetRSCount(), 4);
  ASSERT_TRUE(form_.ReAddItem());
  EXPECT_EQ(ListItems(*customer).size(), 4u);

  // A change.
  note->Put(u"Text", Variant(u"急件"));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Note FROM Orders WHERE OrderNo='A004'"), "急件");

  // A delete of the middle row, then of the new last one.
  ASSERT_TRUE(form_.Find(u"OrderNo", u"A002"));
  ASSERT_TRUE(form_.Delete());
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(orderNo->Get(u"Text").ToText(), u"A003");
  ASSERT_TRUE(form_.Move(-2));
  ASSERT_TRUE(form_.Delete());
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(orderNo->Get(u"Text").ToText(), u"A003");
  EXPECT_EQ(form_.GetRSCount(), 2);
  ASSERT_TRUE(form_.ReAddItem());
  EXPECT_EQ(ListItems(*customer), (std::vector<std::u16string>{u"台北", u"台北"}));

  // A statement of the host's; the form sees it after a re-read.
  ASSERT_TRUE(form_.Execute(u"UPDATE Orders SET Qty = Qty + 10"));
  ASSERT_TRUE(form_.ReGetRecords());
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(qty->Get(u"Text").ToText(), u"12");
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Orders"), "2");
}

SQLDB_ALL_BACKENDS(FormRoad);

}  // namespace
}  // namespace sqldb::testing
