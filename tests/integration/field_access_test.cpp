// Field values of the current row, and the road of a typical form.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using FieldAccess = FormTest;

TEST_P(FieldAccess, ValueNormalisesByFieldType) {
  // MariaDB has no money type: its own exact form of one.
  db_->Exec(
      std::string("CREATE TABLE V(ID varchar(4) NOT NULL PRIMARY KEY, Txt varchar(20), Num int,"
                  " Money numeric(10,2), Day date, Cur ") +
      (GetParam() == "mariadb" ? "decimal(19,4))" : "money)"));
  db_->Exec("INSERT INTO V VALUES('1','  abc  ',42,12.5,'2024-01-15',3),('2','   ',NULL,NULL,NULL,NULL)");
  cn_ = db_->Connect();
  form_.TableName(u"V");
  form_.IDName(KeyNames({u"ID"}));
  EXPECT_EQ(form_.Value(u"Txt").ToText(), u"");  // before any open
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  ASSERT_TRUE(form_.GetAllID());
  EXPECT_EQ(form_.Value(u"Txt").Text(), u"abc");
  const Variant num = form_.Value(u"Num");
  EXPECT_EQ(num.Type(), VarType::Long);
  EXPECT_EQ(num.ToLong(), 42);
  EXPECT_EQ(form_.Value(u"Money").Type(), VarType::String);  // not a number field type
  EXPECT_EQ(form_.Value(u"Money").Text(), u"12.5");
  EXPECT_EQ(form_.Value(u"Day").Text(), u"2024-01-15");
  EXPECT_EQ(form_.Value(u"NoSuchField").Text(), u"");
  form_.Move(-1);
  EXPECT_EQ(form_.Value(u"Txt").Text(), u"");  // only blanks
  const Variant nullNumber = form_.Value(u"Num");
  EXPECT_EQ(nullNumber.Type(), VarType::Integer);
  EXPECT_EQ(nullNumber.ToInteger(), 0);
  EXPECT_EQ(form_.Value(u"Day").Text(), u"");  // Null: the service has no size for it
  db_->Exec("DELETE FROM V WHERE ID='2'");
  form_.ReGetRecords();
  EXPECT_EQ(form_.Value(u"Num").ToInteger(), 0);  // no row
  EXPECT_EQ(form_.Value(u"Txt").Text(), u"");
}

TEST_P(FieldAccess, FieldCountAndRecordSetAccess) {
  clsSQLDB fresh;
  EXPECT_EQ(fresh.GetFieldCount(), 0);
  EXPECT_EQ(fresh.GetErrNo(), err::ObjectNotSet);
  EXPECT_EQ(fresh.GetRSObj(), nullptr);
  EXPECT_EQ(fresh.GetRSSource(), u"");
  InsertCustomers(1);
  OpenCustomers();
  EXPECT_EQ(form_.GetFieldCount(), 7);
  EXPECT_EQ(form_.GetRSObj(), form_.GetRSObj());  // the very record set, shared
  form_.GetRSObj()->MoveLast();
  EXPECT_EQ(form_.Value(u"CustNo").ToText(), u"C01");
}

TEST_P(FieldAccess, RoadOfATypicalForm) {
  InsertCustomers(30);
  // 1. Create and describe the table.
  clsSQLDB form;
  form.TableName(u" Customer ");
  form.IDName(KeyNames({u"CustNo"}));
  form.WhereClause(u"Area='N'");
  form.OrderClause(u"CustNo");
  form.Tag(u"customers");
  EXPECT_FALSE(form.IsDataChanged());
  // 2. Open: the first key and its row.
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(form.OpenRSObj(cn));
  EXPECT_TRUE(form.IsDataChanged());
  EXPECT_EQ(form.GetRSCount(), 1);
  // 3. Bind, show, load every key.
  auto custNo = controls::MakeTextBox(u"txtCustNo"), name = controls::MakeTextBox(u"txtName");
  auto area = controls::MakeLabel(u"lblArea"), active = controls::MakeCheckBox(u"chkActive");
  EXPECT_TRUE(form.RelativeObj(u"CustNo", custNo, 1));
  EXPECT_TRUE(form.RelativeObj(u"Name", name, 1));
  EXPECT_TRUE(form.RelativeObj(u"Area", area, 2));
  EXPECT_TRUE(form.RelativeObj(u"Active", active, 6));
  EXPECT_EQ(custNo->Get(u"MaxLength").ToLong(), 10);
  EXPECT_TRUE(form.Show());
  EXPECT_EQ(custNo->Get(u"Text").ToText(), u"C01");
  EXPECT_EQ(name->Get(u"Text").ToText(), u"客戶1");
  EXPECT_EQ(area->Get(u"Caption").ToText(), u"N");
  EXPECT_EQ(active->Get(u"Value").ToInteger(), 1);
  ASSERT_TRUE(form.GetAllID());
  EXPECT_EQ(form.GetRSCount(), 15);
  // 4. Browse.
  EXPECT_TRUE(form.Move(-1));
  EXPECT_TRUE(form.Show());
  EXPECT_EQ(custNo->Get(u"Text").ToText(), u"C03");
  EXPECT_EQ(active->Get(u"Value").ToInteger(), 0);
  EXPECT_TRUE(form.Move(-2));
  EXPECT_FALSE(form.Move(-1));
  EXPECT_EQ(form.GetErrMsg(), u"這是最後一筆記錄,無法再退後了!");  // 6. read the record
  EXPECT_TRUE(form.MoveTo(4));
  EXPECT_TRUE(form.Show());
  EXPECT_EQ(custNo->Get(u"Text").ToText(), u"C09");
  EXPECT_EQ(form.GetRSPosition(), 5);
  EXPECT_TRUE(form.RecoverRS(u"Qty>20", u"Qty Desc"));
  EXPECT_EQ(custNo->Get(u"Text").ToText(), u"C29");  // shown at once
  EXPECT_TRUE(form.Refresh());
  EXPECT_EQ(form.GetRSCount(), 15);
  // 7. Close: the connection stays the host's.
  EXPECT_TRUE(form.CloseDBObj());
  EXPECT_EQ(form.Tag(), u"customers");
  EXPECT_EQ(form.TableName(), u"");
  EXPECT_EQ(cn->State(), adStateOpen);
}

SQLDB_ALL_BACKENDS(FieldAccess);

}  // namespace
}  // namespace sqldb::testing
