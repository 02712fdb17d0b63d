// A current-row fetch that fails is not a missing row: the call fails with
// the failure recorded and the form stays on the row it showed. And an empty
// source opens on every backend whatever the type of its key.
#include <functional>

#include "sqldb/property_control.h"
#include "support/form_fixture.h"
#include "support/lock_holder.h"

namespace sqldb::testing {
namespace {

// Another program holds a lock that no reader gets past while the form
// re-reads and moves.
class FailedFetchLocked : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    InsertCustomers(40);
    cn_ = ConnectWaiting(*db_, 30);
    form_.TableName(u"Customer");
    form_.IDName(KeyNames({u"CustNo"}));
    ASSERT_TRUE(form_.OpenRSObj(cn_));
    ASSERT_TRUE(form_.GetAllID());
    ASSERT_TRUE(form_.Move(2));  // C03
  }
};

TEST_P(FailedFetchLocked, ReGetRecordsAndMoveFailAndStayOnTheirRow) {
  const RecordsetRef before = form_.GetRSObj();
  HoldLock(*db_, "Customer", LockKind::All);
  struct Step {
    const char* what;
    std::function<bool()> run;
  } steps[] = {
      {"ReGetRecords", [&] { return form_.ReGetRecords(); }},
      {"Move next", [&] { return form_.Move(-1); }},
      {"Move 5", [&] { return form_.Move(5); }},
      {"Move first", [&] { return form_.Move(0); }},
      {"MoveTo", [&] { return form_.MoveTo(10); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_FALSE(step.run());
    EXPECT_EQ(form_.GetErrNo(), err::DatabaseLocked);  // PostgreSQL's lock timeout as SQLite's busy lock
    EXPECT_FALSE(form_.GetErrMsg().empty());
    EXPECT_EQ(form_.GetRSPosition(), 3);
    EXPECT_EQ(form_.GetRSObj(), before);  // the row shown stays the current row
    EXPECT_EQ(CurrentKey(), u"C03");
  }
  ReleaseLock(*db_);
  // Saving now writes the row the form stands on.
  auto name = controls::MakeTextBox(u"n");
  form_.RelativeObj(u"Name", name, 1);
  name->Put(u"Text", Variant(u"saved to C03"));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C03'"), "saved to C03");
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C04'"), "客戶4");
  ASSERT_TRUE(form_.Move(-1));
  EXPECT_EQ(CurrentKey(), u"C04");
}

SQLDB_ALL_BACKENDS(FailedFetchLocked);

// A key list whose key cannot be read (the host's own list lacks the key
// field): the move fails with its trap and the form stays on its row.
using FailedMove = FormTest;

TEST_P(FailedMove, AMoveWhoseFetchRaisesReturnsToTheRowShown) {
  InsertCustomers(3);
  OpenCustomers();
  auto keys = std::make_shared<Recordset>();
  keys->CursorLocation(adUseClient);
  keys->Open(u"Select Name From Customer Order By CustNo", cn_, adOpenStatic, adLockOptimistic);
  RecordsetRef shared = keys;
  EXPECT_THROW(form_.SetRecords(shared), Failure);  // unguarded: CustNo is not in the list
  const RecordsetRef shown = form_.GetRSObj();
  EXPECT_FALSE(form_.Move(-1));
  EXPECT_EQ(form_.GetErrNo(), err::ItemNotFound);
  EXPECT_EQ(form_.GetRSPosition(), 1);
  EXPECT_EQ(form_.GetRSObj(), shown);
  EXPECT_EQ(CurrentKey(), u"C01");
}

SQLDB_ALL_BACKENDS(FailedMove);

// Every backend: a table keyed by an integer, empty or filtered to nothing.
using EmptySource = FormTest;

TEST_P(EmptySource, AnIntegerKeyedEmptySourceOpensWithAnEmptyCurrentRow) {
  db_->Exec("CREATE TABLE Counted(ID int NOT NULL PRIMARY KEY, Label varchar(10))");
  cn_ = db_->Connect();
  form_.TableName(u"Counted");
  form_.IDName(KeyNames({u"ID"}));
  ASSERT_TRUE(form_.OpenRSObj(cn_)) << ToUtf8(form_.GetErrMsg());
  ASSERT_TRUE(form_.GetAllID());
  EXPECT_TRUE(form_.IsZeroRecords());
  ASSERT_NE(form_.GetRSObj(), nullptr);
  EXPECT_EQ(form_.GetRSObj()->GetFields().Count(), 2);
  auto id = controls::MakeTextBox(u"id"), label = controls::MakeTextBox(u"label");
  form_.RelativeObj(u"ID", id, 1);
  form_.RelativeObj(u"Label", label, 1);
  id->Put(u"Text", Variant(u"7"));
  label->Put(u"Text", Variant(u"seven"));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Label FROM Counted WHERE ID=7"), "seven");
  // A filter that matches nothing, and a source emptied by another user.
  ASSERT_TRUE(form_.RecoverRS(u"ID>100", u"", false)) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(form_.GetRSCount(), 0);
  EXPECT_TRUE(form_.IsZeroRecords());
  ASSERT_TRUE(form_.RecoverRS(u"", u"", false));
  EXPECT_EQ(form_.GetRSCount(), 1);
  db_->Exec("DELETE FROM Counted");
  EXPECT_FALSE(form_.Refresh());  // the row it stood on is gone and none is left
  EXPECT_EQ(form_.GetErrNo(), 0);
  EXPECT_TRUE(form_.IsZeroRecords());
  ASSERT_NE(form_.GetRSObj(), nullptr);
  id->Put(u"Text", Variant(u"8"));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(form_.GetRSCount(), 1);
}

SQLDB_ALL_BACKENDS(EmptySource);

}  // namespace
}  // namespace sqldb::testing
