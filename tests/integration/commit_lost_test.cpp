// PostgreSQL: the link to the server breaks after COMMIT was sent, so the
// row is stored but the reply never arrives. The save does not read as a
// plain refusal: it reports the lost connection and that its outcome is
// unknown, so that the host reads the row again before it retries.
#include "sqldb/property_control.h"
#include "support/dropping_relay.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

class CommitLost : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    if (GetParam() != "postgres") GTEST_SKIP() << "a server link to break";
    InsertCustomers(2);
    const std::u16string direct = db_->ConnectionString();
    relay_ = std::make_unique<DroppingRelay>(PortOf(direct));
    cn_ = Connection::Open(WithPort(direct, relay_->Port()));
    form_.TableName(u"Customer");
    form_.IDName(KeyNames({u"CustNo"}));
    ASSERT_TRUE(form_.OpenRSObj(cn_)) << ToUtf8(form_.GetErrMsg());
    ASSERT_TRUE(form_.GetAllID());
    form_.RelativeObj(u"CustNo", custNo_, 1);
    form_.RelativeObj(u"Name", name_, 1);
    ASSERT_TRUE(form_.Show());
  }
  void ExpectOutcomeUnknown() {
    EXPECT_TRUE(relay_->Dropped());
    EXPECT_EQ(form_.GetErrNo(), err::ConnectionLost);
    EXPECT_NE(form_.GetErrMsg().find(u"unknown"), std::u16string::npos)
        << ToUtf8(form_.GetErrMsg());
    ASSERT_GT(cn_->GetErrors().Count(), 0);
    EXPECT_EQ(cn_->GetErrors().Item(0).sqlState, u"08007");
    EXPECT_EQ(form_.GetRSObj()->EditMode(), adEditNone);
  }

  std::unique_ptr<DroppingRelay> relay_;
  PropertyControlRef custNo_ = controls::MakeTextBox(u"k"), name_ = controls::MakeTextBox(u"n");
};

TEST_P(CommitLost, AnUpdateWhoseCommitReplyIsLostSaysTheOutcomeIsUnknown) {
  name_->Put(u"Text", Variant(u"stored"));
  relay_->DropAfter("COMMIT");
  EXPECT_FALSE(form_.Update());
  ExpectOutcomeUnknown();
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C01'"), "stored");
}

TEST_P(CommitLost, AnAddWhoseCommitReplyIsLostSaysTheOutcomeIsUnknown) {
  custNo_->Put(u"Text", Variant(u"C09"));
  name_->Put(u"Text", Variant(u"added"));
  relay_->DropAfter("COMMIT");
  EXPECT_FALSE(form_.Add());
  ExpectOutcomeUnknown();
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C09'"), "added");
}

// The link breaks during the check that no other row has the key, before
// anything is written: Add and Update return False with the lost
// connection recorded instead of raising out of the call.
TEST_P(CommitLost, AKeyCheckWhoseLinkIsLostIsRecordedAndStoresNothing) {
  for (const bool adding : {true, false}) {
    SCOPED_TRACE(adding ? "Add" : "Update");
    if (!adding) {
      // A new link, the form on it again.
      relay_ = std::make_unique<DroppingRelay>(PortOf(db_->ConnectionString()));
      cn_ = Connection::Open(WithPort(db_->ConnectionString(), relay_->Port()));
      ASSERT_TRUE(form_.OpenRSObj(cn_));
      ASSERT_TRUE(form_.GetAllID());
      form_.RelativeObj(u"CustNo", custNo_, 1);
      form_.RelativeObj(u"Name", name_, 1);
      ASSERT_TRUE(form_.Show());
    }
    const RecordsetRef shown = form_.GetRSObj();
    custNo_->Put(u"Text", Variant(adding ? u"C09" : u"C01"));
    name_->Put(u"Text", Variant(u"never stored"));
    relay_->DropAfter("Where CustNo=");
    EXPECT_FALSE(adding ? form_.Add() : form_.Update());
    EXPECT_TRUE(relay_->Dropped());
    EXPECT_EQ(form_.GetErrNo(), err::ConnectionLost);
    EXPECT_FALSE(form_.GetErrMsg().empty());
    EXPECT_EQ(form_.GetRSObj(), shown);
    EXPECT_EQ(form_.GetRSObj()->EditMode(), adEditNone);
    EXPECT_EQ(form_.GetRSPosition(), 1);
    EXPECT_EQ(name_->Get(u"Text").ToText(), u"never stored");
    EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Customer WHERE Name='never stored'"), "0");
  }
}

// The link breaks while the table's columns are read for the first time:
// SetDefaultValue reports the lost connection instead of putting the
// empty text and 0 where the columns declare defaults.
TEST_P(CommitLost, AColumnReadWhoseLinkIsLostIsReportedNotGuessed) {
  db_->Exec("CREATE TABLE Stock(ID varchar(10) NOT NULL PRIMARY KEY, Name varchar(20) DEFAULT 'N/A',"
            " Qty int DEFAULT 2)");
  db_->Exec("INSERT INTO Stock VALUES('S1', 'shown', 7)");
  clsSQLDB form;
  form.TableName(u"Stock");
  form.IDName(KeyNames({u"ID"}));
  ASSERT_TRUE(form.OpenRSObj(cn_));
  auto name = controls::MakeTextBox(u"n"), qty = controls::MakeTextBox(u"q");
  form.RelativeObj(u"Name", name, 1);
  form.RelativeObj(u"Qty", qty, 1);
  ASSERT_TRUE(form.Show());
  relay_->DropAfter("pg_catalog.pg_class");  // where the table's schema is looked up
  EXPECT_FALSE(form.SetDefaultValue());
  EXPECT_TRUE(relay_->Dropped());
  EXPECT_EQ(form.GetErrNo(), err::ConnectionLost);
  EXPECT_FALSE(form.GetErrMsg().empty());
  EXPECT_EQ(name->Get(u"Text").ToText(), u"shown");
  EXPECT_EQ(qty->Get(u"Text").ToText(), u"7");
}

// The host's statement runs (outside a transaction, so it is stored) and
// the reply is lost: Execute says the statement may have run, never that
// it could not, so that the host looks before it runs it again. Once the
// link is known to be lost, the next statement is not sent, and that one
// is reported as not run.
TEST_P(CommitLost, AnExecuteWhoseReplyIsLostSaysTheStatementMayHaveRun) {
  const std::u16string ran = u"UPDATE Customer SET Name='ran once' WHERE CustNo='C02'";
  relay_->DropAfter("ran once");
  EXPECT_FALSE(form_.Execute(ran));
  EXPECT_TRUE(relay_->Dropped());
  EXPECT_EQ(form_.GetErrNo(), err::ConnectionLost);
  const std::u16string unknown = u"SQL敘述: " + ran + u"\r\n執行結果不明: ";
  EXPECT_EQ(form_.GetErrMsg().substr(0, unknown.size()), unknown) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(form_.GetErrMsg().find(u"無法執行!"), std::u16string::npos);
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C02'"), "ran once");

  const std::u16string never = u"UPDATE Customer SET Name='never' WHERE CustNo='C01'";
  EXPECT_FALSE(form_.Execute(never));
  EXPECT_EQ(form_.GetErrNo(), err::ConnectionLost);
  const std::u16string notRun = u"SQL敘述: " + never + u"\r\n無法執行!  \r\n";
  EXPECT_EQ(form_.GetErrMsg().substr(0, notRun.size()), notRun) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C01'"), "客戶1");
}

SQLDB_ALL_BACKENDS(CommitLost);

}  // namespace
}  // namespace sqldb::testing
