// The host begins a transaction of its own on the connection it shares with
// the form (a BEGIN sent as text, through the form's Execute or the
// connection's) and saves through the form inside it: the saves join the
// host's transaction and are kept or undone with it, never committed by the
// form. Outside one, every save commits on its own as before.
#include <functional>

#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

class HostTransaction : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    InsertCustomers(3);
    OpenCustomers();
    form_.RelativeObj(u"CustNo", custNo_, 1);
    form_.RelativeObj(u"Name", name_, 1);
    ASSERT_TRUE(form_.Show());
  }
  std::string Stored(const std::string& column, const std::string& key) {
    return db_->QueryOne("SELECT " + column + " FROM Customer WHERE CustNo='" + key + "'");
  }
  // Update of C01's name, Add of C50 and Delete of C02, each through the
  // form, each True.
  void SaveThroughTheForm() {
    ASSERT_TRUE(form_.MoveTo(0));
    ASSERT_TRUE(form_.Show());
    name_->Put(u"Text", Variant(u"updated"));
    ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
    custNo_->Put(u"Text", Variant(u"C50"));
    name_->Put(u"Text", Variant(u"added"));
    ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
    ASSERT_TRUE(form_.MoveTo(1));
    ASSERT_EQ(CurrentKey(), u"C02");
    ASSERT_TRUE(form_.Delete()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
  }
  // Whether the form's three saves are in the table.
  void ExpectSaves(bool stored) {
    EXPECT_EQ(Stored("Name", "C01"), stored ? "updated" : "客戶1");
    EXPECT_EQ(Stored("count(*)", "C50"), stored ? "1" : "0");
    EXPECT_EQ(Stored("count(*)", "C02"), stored ? "0" : "1");
  }

  PropertyControlRef custNo_ = MakeTextBox(u"txtCustNo"), name_ = MakeTextBox(u"txtName");
};

// How the host begins, with or without a statement of its own before the
// form saves, and how it ends: the form's saves go with the host's end.
TEST_P(HostTransaction, SavesJoinTheHostsTransactionAndEndWithIt) {
  struct Begin {
    const char* what;
    std::function<void()> run;
  } begins[] = {
      {"the form's Execute", [&] { ASSERT_TRUE(form_.Execute(u"BEGIN")) << ToUtf8(form_.GetErrMsg()); }},
      {"the connection's Execute", [&] { cn_->Execute(u"begin"); }},
  };
  for (const Begin& begin : begins) {
    for (const bool ownStatement : {false, true}) {
      for (const bool commit : {false, true}) {
        SCOPED_TRACE(std::string(begin.what) + (ownStatement ? ", a statement of its own" : "") +
                     (commit ? ", COMMIT" : ", ROLLBACK"));
        begin.run();
        if (ownStatement) cn_->Execute(u"UPDATE Customer SET Area='X' WHERE CustNo='C03'");
        SaveThroughTheForm();
        // Nothing is committed before the host ends its transaction.
        ExpectSaves(false);
        EXPECT_EQ(Stored("Area", "C03"), "N");
        ASSERT_TRUE(form_.Execute(commit ? u"COMMIT" : u"ROLLBACK")) << ToUtf8(form_.GetErrMsg());
        ExpectSaves(commit);
        EXPECT_EQ(Stored("Area", "C03"), commit && ownStatement ? "X" : "N");
        // The form reads the table as the host left it, and saves on its own.
        ASSERT_TRUE(form_.Refresh());
        EXPECT_EQ(form_.GetRSCount(), 3);
        ASSERT_TRUE(form_.MoveTo(0));
        ASSERT_TRUE(form_.Show());
        name_->Put(u"Text", Variant(u"on its own"));
        ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
        EXPECT_EQ(Stored("Name", "C01"), "on its own");  // committed at once
        // Back to the table as it started.
        db_->Exec("DELETE FROM Customer");
        InsertCustomers(3);
        ASSERT_TRUE(form_.RecoverRS());
      }
    }
  }
}

// A save the database refuses inside the host's transaction is undone on
// its own: the host's transaction goes on with its own work, which its
// COMMIT stores.
TEST_P(HostTransaction, ARefusedSaveLeavesTheHostsTransactionUsable) {
  // A second form that sees only area N: the check before saving cannot
  // see C02 (area S), the database refuses the duplicate.
  clsSQLDB north;
  north.TableName(u"Customer");
  north.IDName(KeyNames({u"CustNo"}));
  north.WhereClause(u"Area='N'");
  ASSERT_TRUE(north.OpenRSObj(cn_));
  ASSERT_TRUE(north.GetAllID());
  auto key = MakeTextBox(u"k"), name = MakeTextBox(u"n");
  north.RelativeObj(u"CustNo", key, 1);
  north.RelativeObj(u"Name", name, 1);
  // Another user changes C01 after the form read it.
  db_->Exec("UPDATE Customer SET Name='theirs' WHERE CustNo='C01'");
  ASSERT_TRUE(north.Execute(u"BEGIN"));
  cn_->Execute(u"UPDATE Customer SET Area='X' WHERE CustNo='C03'");
  key->Put(u"Text", Variant(u"C02"));
  name->Put(u"Text", Variant(u"duplicate"));
  EXPECT_FALSE(north.Add());
  EXPECT_EQ(north.GetErrNo(), err::DuplicateKey);
  EXPECT_EQ(north.GetRSObj()->EditMode(), adEditNone);
  // The form's update of C01 is refused as another user's change.
  name_->Put(u"Text", Variant(u"mine"));
  EXPECT_FALSE(form_.Update());
  EXPECT_EQ(form_.GetErrNo(), err::RowNotLocated);
  // A save that works, in the same transaction.
  key->Put(u"Text", Variant(u"C60"));
  name->Put(u"Text", Variant(u"kept"));
  ASSERT_TRUE(north.Add()) << ToUtf8(north.GetErrMsg()) << " " << north.GetErrNo();
  ASSERT_TRUE(north.Execute(u"COMMIT")) << ToUtf8(north.GetErrMsg());
  EXPECT_EQ(Stored("Area", "C03"), "X");
  EXPECT_EQ(Stored("Name", "C02"), "客戶2");
  EXPECT_EQ(Stored("Name", "C01"), "theirs");
  EXPECT_EQ(Stored("Name", "C60"), "kept");
}

SQLDB_ALL_BACKENDS(HostTransaction);

}  // namespace
}  // namespace sqldb::testing
