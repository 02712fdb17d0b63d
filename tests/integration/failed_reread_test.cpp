// Re-reading the source fails: a key list that cannot be opened again (a
// lock, a closed connection) or a row that cannot be fetched for the new
// list. The form stays on the key list and the row it showed, every later
// call still works on them, and the host is told the failure that happened.
#include <climits>
#include <functional>

#include "sqldb/property_control.h"
#include "support/form_fixture.h"
#include "support/lock_holder.h"

namespace sqldb::testing {
namespace {

class FailedReread : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    InsertCustomers(5);
    cn_ = ConnectWaiting(*db_, 30);
    form_.TableName(u"Customer");
    form_.IDName(KeyNames({u"CustNo"}));
    ASSERT_TRUE(form_.OpenRSObj(cn_));
    ASSERT_TRUE(form_.GetAllID());
    form_.RelativeObj(u"CustNo", key_, 1);
    form_.RelativeObj(u"Name", name_, 1);
    ASSERT_TRUE(form_.Move(2));  // C03
    ASSERT_TRUE(form_.Show());
    shown_ = form_.GetRSObj();
    source_ = form_.GetRSSource();
  }
  // The form stands where it stood before the failed call, and shows it.
  void ExpectWhereItWas() {
    EXPECT_EQ(form_.GetRSPosition(), 3);
    EXPECT_EQ(form_.GetRSObj(), shown_);
    EXPECT_EQ(CurrentKey(), u"C03");
    EXPECT_EQ(form_.GetRSSource(), source_);
    EXPECT_EQ(form_.WhereClause(), u"");
    EXPECT_EQ(form_.GetRSCount(), 5);
    ASSERT_TRUE(form_.Show()) << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(key_->Get(u"Text").ToText(), u"C03");
    EXPECT_EQ(name_->Get(u"Text").ToText(), u"客戶3");
  }
  // The form goes on working on the row it kept.
  void ExpectItStillWorks() {
    name_->Put(u"Text", Variant(u"after"));
    ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
    EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C03'"), "after");
    EXPECT_TRUE(form_.ReGetRecords()) << ToUtf8(form_.GetErrMsg());
    ASSERT_TRUE(form_.Move(-1));
    EXPECT_EQ(CurrentKey(), u"C04");
    EXPECT_TRUE(form_.Refresh());
    EXPECT_EQ(CurrentKey(), u"C04");
  }

  PropertyControlRef key_ = controls::MakeTextBox(u"txtKey"), name_ = controls::MakeTextBox(u"txtName");
  RecordsetRef shown_;
  std::u16string source_;
};

// Each re-read, RecoverRS with a filter that keeps the current row.
struct Reread {
  const char* what;
  std::function<bool(clsSQLDB&, const std::u16string& filter)> run;
};
const Reread kRereads[] = {
    {"Refresh", [](clsSQLDB& form, const std::u16string&) { return form.Refresh(); }},
    {"RecoverRS", [](clsSQLDB& form, const std::u16string& filter) { return form.RecoverRS(filter); }},
    {"RecoverRS without Show",
     [](clsSQLDB& form, const std::u16string& filter) { return form.RecoverRS(filter, u"", false); }},
};

// Another program holds a lock no reader gets past: the key list cannot be
// opened again. The failure is raised as the call's, and the form keeps its
// list and row instead of an empty form that every later call refuses.
TEST_P(FailedReread, AReopenUnderALockLeavesTheFormWhereItWas) {
  HoldLock(*db_, "Customer", LockKind::All);
  for (const Reread& reread : kRereads) {
    SCOPED_TRACE(reread.what);
    try {
      reread.run(form_, u"Area='N'");
      ADD_FAILURE() << "the re-open succeeded under the lock";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), err::DatabaseLocked) << failure.what();
    }
    EXPECT_EQ(form_.GetErrNo(), err::DatabaseLocked);  // the failed open, recorded too
    EXPECT_EQ(form_.GetRSPosition(), 3);
    EXPECT_EQ(form_.GetRSObj(), shown_);
    EXPECT_EQ(form_.GetRSSource(), source_);
    EXPECT_EQ(form_.WhereClause(), u"");
    EXPECT_EQ(form_.GetRSCount(), 5);
  }
  ReleaseLock(*db_);
  ExpectWhereItWas();
  ExpectItStillWorks();
}

// The connection was closed by the host: the failure is the closed
// connection, not a failed read of its empty list of database errors.
TEST_P(FailedReread, AClosedConnectionIsReportedAsClosed) {
  cn_->Close();
  for (const Reread& reread : kRereads) {
    SCOPED_TRACE(reread.what);
    try {
      reread.run(form_, u"Area='N'");
      ADD_FAILURE() << "the re-open succeeded on a closed connection";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Number(), err::InvalidConnection) << failure.what();
    }
    EXPECT_EQ(form_.GetRSObj(), shown_);
    EXPECT_EQ(form_.GetRSCount(), 5);
  }
  try {
    form_.ReGetRecords();
    ADD_FAILURE() << "ReGetRecords succeeded on a closed connection";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), err::InvalidConnection) << failure.what();
  }
  // A guarded move records the same failure, and stays on its row.
  EXPECT_FALSE(form_.Move(-1));
  EXPECT_EQ(form_.GetErrNo(), err::InvalidConnection);
  ExpectWhereItWas();
  clsSQLDB other;
  other.TableName(u"Customer");
  other.IDName(KeyNames({u"CustNo"}));
  try {
    other.OpenRSObj(cn_);
    ADD_FAILURE() << "OpenRSObj succeeded on a closed connection";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), err::InvalidConnection) << failure.what();
  }
}

SQLDB_ALL_BACKENDS(FailedReread);

// The new key list opens, but the row it should show cannot be fetched: a
// view whose column the database cannot compute for that row (the absolute
// value of the smallest bigint overflows on both databases), which the key
// list, reading only the key, never computes.
class FailedRefetch : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    db_->Exec("CREATE TABLE Stat(ID varchar(10) NOT NULL PRIMARY KEY, Big bigint)");
    db_->Exec("INSERT INTO Stat VALUES('S01', 1); INSERT INTO Stat VALUES('S02', 2);"
              "INSERT INTO Stat VALUES('S03', 3)");
    db_->Exec("CREATE VIEW StatView AS SELECT ID, abs(Big) AS Size FROM Stat");
    cn_ = db_->Connect();
    form_.TableName(u"StatView");
    form_.IDName(KeyNames({u"ID"}));
    ASSERT_TRUE(form_.OpenRSObj(cn_));
    ASSERT_TRUE(form_.GetAllID());
    form_.RelativeObj(u"Size", size_, 1);
    ASSERT_TRUE(form_.Move(-1));  // S02
    ASSERT_TRUE(form_.Show());
    shown_ = form_.GetRSObj();
    // Another user makes S02's row one the view cannot compute.
    db_->Exec("UPDATE Stat SET Big=" + std::to_string(INT64_MIN + 1) + "-1 WHERE ID='S02'");
  }

  PropertyControlRef size_ = controls::MakeTextBox(u"txtSize");
  RecordsetRef shown_;
};

TEST_P(FailedRefetch, ARereadWhoseRowCannotBeFetchedLeavesTheFormWhereItWas) {
  for (const Reread& reread : kRereads) {
    SCOPED_TRACE(reread.what);
    form_.RecoverState();
    EXPECT_FALSE(reread.run(form_, u"ID<>'S01'"));  // S02 first
    EXPECT_NE(form_.GetErrNo(), 0);  // the failed fetch, not cleared by a Show
    EXPECT_FALSE(form_.GetErrMsg().empty());
    EXPECT_EQ(form_.GetRSPosition(), 2);
    EXPECT_EQ(form_.GetRSCount(), 3);
    EXPECT_EQ(form_.GetRSObj(), shown_);
    EXPECT_EQ(form_.WhereClause(), u"");
    EXPECT_EQ(form_.GetRSSource(), u"Select ID From StatView Order By ID");
    EXPECT_EQ(size_->Get(u"Text").ToText(), u"2");  // still the row it showed
  }
  // The row put right, the same form reads it again.
  db_->Exec("UPDATE Stat SET Big=-5 WHERE ID='S02'");
  ASSERT_TRUE(form_.Refresh()) << ToUtf8(form_.GetErrMsg());
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(size_->Get(u"Text").ToText(), u"5");
  EXPECT_EQ(form_.GetRSPosition(), 2);
}

SQLDB_ALL_BACKENDS(FailedRefetch);

}  // namespace
}  // namespace sqldb::testing
