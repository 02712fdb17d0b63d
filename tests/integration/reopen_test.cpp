// ReopenOn: a form moved to another connection where it stood, keeping its
// table, keys, filters, order, bindings and row; a reopen that cannot read
// through the new connection leaves the form as it was.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

class Reopen : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    InsertCustomers(9);
    cn_ = db_->Connect();
    form_.TableName(u"Customer");
    form_.IDName(KeyNames({u"CustNo"}));
    form_.WhereClause(u"Qty > 1");
    form_.OrderClause(u"CustNo Desc");
    ASSERT_TRUE(form_.OpenRSObj(cn_));
    ASSERT_TRUE(form_.GetAllID());
    ASSERT_TRUE(form_.RecoverRS(u"Area = 'N'", u"", false));  // C09 C07 C05 C03
    form_.RelativeObj(u"CustNo", custNo_, 1);
    form_.RelativeObj(u"Name", name_, 1);
    ASSERT_TRUE(form_.MoveTo(2));
    ASSERT_TRUE(form_.Show());
    ASSERT_EQ(custNo_->Get(u"Text").ToText(), u"C05");
  }
  PropertyControlRef custNo_ = MakeTextBox(u"k"), name_ = MakeTextBox(u"n");
};

TEST_P(Reopen, TheFormComesBackWhereItStoodOnTheNewConnection) {
  const std::u16string source = form_.GetRSSource();
  cn_->Close();  // the old link is gone
  ConnectionRef fresh = db_->Connect();
  ASSERT_TRUE(form_.ReopenOn(fresh)) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(form_.GetErrNo(), 0);
  EXPECT_EQ(form_.GetRSSource(), source);  // the same filters and order
  EXPECT_EQ(form_.GetRSCount(), 4);
  EXPECT_EQ(form_.GetRSPosition(), 3);
  EXPECT_EQ(form_.WhereClause(), u"(Qty > 1) And (Area = 'N')");
  EXPECT_EQ(form_.GetRSObj()->GetField(Variant(u"CustNo")).Value().ToText(), u"C05");
  // The bindings are kept: Show, Update and Add work through the new connection.
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(name_->Get(u"Text").ToText(), u"客戶5");
  name_->Put(u"Text", Variant(u"reopened"));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C05'"), "reopened");
  ASSERT_TRUE(form_.Move(-1));
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(custNo_->Get(u"Text").ToText(), u"C03");
  custNo_->Put(u"Text", Variant(u"C11"));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Customer WHERE CustNo='C11'"), "1");
}

TEST_P(Reopen, ARowDeletedMeanwhileLeavesTheFormOnTheFirstRowAndSaysSo) {
  db_->Exec("DELETE FROM Customer WHERE CustNo='C05'");
  ConnectionRef fresh = db_->Connect();
  EXPECT_FALSE(form_.ReopenOn(fresh));
  EXPECT_EQ(form_.GetErrNo(), 0);
  EXPECT_EQ(form_.GetErrMsg().rfind(u"資料已重新開啟,", 0), 0u) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(form_.GetRSCount(), 3);
  EXPECT_EQ(form_.GetRSPosition(), 1);
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(custNo_->Get(u"Text").ToText(), u"C09");
}

// A reopen that cannot read through the new connection leaves the form as
// it was, working on its old connection.
TEST_P(Reopen, AReopenThatCannotReadLeavesTheFormAsItWas) {
  ConnectionRef none;
  ConnectionRef closed = db_->Connect();
  closed->Close();
  auto elsewhere = MakeTestDatabase(GetParam());  // a database without the table
  ConnectionRef wrong = elsewhere->Connect();
  for (ConnectionRef* cn : {&none, &closed, &wrong}) {
    EXPECT_FALSE(form_.ReopenOn(*cn));
    EXPECT_NE(form_.GetErrNo(), 0);
    EXPECT_FALSE(form_.GetErrMsg().empty());
    EXPECT_EQ(form_.GetRSPosition(), 3);
    ASSERT_TRUE(form_.ReGetRecords());
    ASSERT_TRUE(form_.Show());
    EXPECT_EQ(custNo_->Get(u"Text").ToText(), u"C05");
  }
  name_->Put(u"Text", Variant(u"still here"));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C05'"), "still here");
}

// A form that had only its first key and a read-only source keeps both.
TEST_P(Reopen, KeepsAKeyListNotYetLoadedAndTheReadOnlyFlag) {
  clsSQLDB form;
  form.TableName(u"Customer");
  form.IDName(KeyNames({u"CustNo"}));
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(form.OpenRSObj(cn, u"", 0));
  ConnectionRef fresh = db_->Connect();
  ASSERT_TRUE(form.ReopenOn(fresh)) << ToUtf8(form.GetErrMsg());
  EXPECT_NE(form.GetRSSource().find(u"Top 1"), std::u16string::npos) << ToUtf8(form.GetRSSource());
  EXPECT_TRUE(form.IsReadOnly());
  ASSERT_TRUE(form.GetAllID());
  EXPECT_EQ(form.GetRSCount(), 9);
  // Without a table, there is nothing to reopen.
  clsSQLDB empty;
  EXPECT_FALSE(empty.ReopenOn(fresh));
  EXPECT_FALSE(empty.GetErrMsg().empty());
}

SQLDB_ALL_BACKENDS(Reopen);

}  // namespace
}  // namespace sqldb::testing
