// Opening, re-filtering, refreshing and re-reading the record source, with a
// second user changing the table underneath.
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using RecordSources = FormTest;

TEST_P(RecordSources, OpenReadsTheFirstKeyOnlyAndGetAllIdTheRest) {
  InsertCustomers(5);
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo"}));
  form_.OrderClause(u"CustNo Desc");
  EXPECT_TRUE(form_.OpenRSObj(cn_, u"anything at all"));
  EXPECT_TRUE(form_.IsDataChanged());
  EXPECT_EQ(form_.GetRSSource(), Spelled(u"Select Top 1 {CustNo} From {Customer} Order By CustNo Desc"));
  EXPECT_EQ(form_.GetRSCount(), 1);
  EXPECT_EQ(CurrentKey(), u"C05");
  ASSERT_TRUE(form_.GetAllID());
  EXPECT_EQ(form_.GetRSCount(), 5);
  EXPECT_EQ(CurrentKey(), u"C05");  // GetAllID does not fetch again
  EXPECT_TRUE(form_.GetAllID());    // already complete: nothing opened
  EXPECT_EQ(form_.GetRSCount(), 5);
}

TEST_P(RecordSources, OpenOnAnEmptyTableSucceedsWithAnEmptyCurrentRow) {
  OpenCustomers(false);
  EXPECT_TRUE(form_.IsZeroRecords());
  ASSERT_NE(form_.GetRSObj(), nullptr);
  EXPECT_EQ(form_.GetRSObj()->GetFields().Count(), 7);
}

TEST_P(RecordSources, OpenFailuresReachTheHost) {
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  // Key fields never set, or not an array: a type mismatch whose
  // description tells the host what to set.
  const struct {
    bool set;
    Variant names;
  } missing[] = {{false, Variant()}, {true, Variant(u"CustNo")}, {true, Variant()}};
  for (const auto& c : missing) {
    SCOPED_TRACE(ToUtf8(c.names.IsEmpty() ? u"<empty>" : c.names.ToText()));
    if (c.set) form_.IDName(c.names);
    try {
      form_.OpenRSObj(cn_);
      ADD_FAILURE() << "opened without key fields";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::TypeMismatch);
      EXPECT_NE(f.Description().find(u"IDName"), std::u16string::npos) << ToUtf8(f.Description());
      EXPECT_NE(f.Description().find(u"Type mismatch"), std::u16string::npos);
    }
  }
  form_.IDName(KeyNames({u"CustNo"}));
  ConnectionRef none;
  EXPECT_THROW(form_.OpenRSObj(none), Failure);
  EXPECT_EQ(form_.GetErrNo(), 0);  // unguarded: the record is untouched
}

TEST_P(RecordSources, ReadOnlySourcesReopenReadOnly) {
  InsertCustomers(3);
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo"}));
  ASSERT_TRUE(form_.OpenRSObj(cn_, u"", 0));
  EXPECT_TRUE(form_.IsReadOnly());
  EXPECT_EQ(form_.GetErrMsg(), u"Snapshot 型態之記錄集是無法修改的!");
  EXPECT_EQ(form_.GetErrNo(), 0);
  ASSERT_TRUE(form_.GetAllID());
  EXPECT_TRUE(form_.RecoverRS(u"", u"", false));
  ASSERT_NE(form_.GetRSObj(), nullptr);
  clsSQLDB writable;
  writable.TableName(u"Customer");
  writable.IDName(KeyNames({u"CustNo"}));
  ASSERT_TRUE(writable.OpenRSObj(cn_));
  EXPECT_FALSE(writable.IsReadOnly());
  writable.CloseDBObj();
  EXPECT_FALSE(writable.IsReadOnly());  // CloseDBObj keeps the read-only flag
}

TEST_P(RecordSources, RecoverRsAddsFilterAndOrderUntilRefresh) {
  InsertCustomers(12);
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo"}));
  form_.WhereClause(u"Area='N'");
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  ASSERT_TRUE(form_.GetAllID());
  EXPECT_EQ(form_.GetRSCount(), 6);
  EXPECT_TRUE(form_.RecoverRS(u" Credit>50 ", u"Credit Desc", false));
  EXPECT_EQ(form_.GetRSSource(),
            Spelled(u"Select {CustNo} From {Customer} Where (Area='N') And (Credit>50) Order By Credit  Desc"));
  EXPECT_EQ(form_.GetRSCount(), 4);
  EXPECT_EQ(CurrentKey(), u"C11");
  EXPECT_TRUE(form_.Refresh());  // back to the standing filter, on the same row
  EXPECT_EQ(form_.GetRSSource(), Spelled(u"Select {CustNo} From {Customer} Where Area='N' Order By {CustNo}"));
  EXPECT_EQ(form_.GetRSCount(), 6);
  EXPECT_EQ(CurrentKey(), u"C11");
  EXPECT_EQ(form_.GetRSPosition(), 6);
}

TEST_P(RecordSources, RefreshFindsAKeyWithAQuote) {
  db_->Exec("INSERT INTO Customer(CustNo, Name) VALUES('A1','a'),('O''Neil','b'),('Z9','c')");
  OpenCustomers();
  ASSERT_TRUE(form_.Move(-1));
  ASSERT_EQ(CurrentKey(), u"O'Neil");
  EXPECT_TRUE(form_.Refresh());
  EXPECT_EQ(CurrentKey(), u"O'Neil");
  EXPECT_EQ(form_.GetRSPosition(), 2);
}

// With a key of two fields, Refresh returns to the row of the whole key,
// not to the first row that shares its first field.
TEST_P(RecordSources, RefreshReturnsToTheRowOfTheWholeKey) {
  db_->Exec(
      "CREATE TABLE Line(OrderNo varchar(10) NOT NULL, LineNo int NOT NULL, Item varchar(10),"
      " PRIMARY KEY (OrderNo, LineNo));"
      "INSERT INTO Line VALUES('A', 1, 'a1'), ('A', 2, 'a2'), ('A', 3, 'a3'), ('B', 1, 'b1')");
  cn_ = db_->Connect();
  form_.TableName(u"Line");
  form_.IDName(KeyNames({u"OrderNo", u"LineNo"}));
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  ASSERT_TRUE(form_.GetAllID());
  ASSERT_TRUE(form_.Move(2));
  ASSERT_EQ(form_.Value(u"Item").ToText(), u"a3");
  db_->Exec("INSERT INTO Line VALUES('0', 1, 'first')");
  EXPECT_TRUE(form_.Refresh());
  EXPECT_EQ(form_.Value(u"Item").ToText(), u"a3");
  EXPECT_EQ(form_.GetRSPosition(), 4);
  // When that row is gone: the first row, as before.
  db_->Exec("DELETE FROM Line WHERE OrderNo='A' AND LineNo=3");
  EXPECT_TRUE(form_.Refresh());
  EXPECT_EQ(form_.Value(u"Item").ToText(), u"first");
  EXPECT_EQ(form_.GetRSPosition(), 1);
}

TEST_P(RecordSources, AnotherUserDeletesTheCurrentRow) {
  InsertCustomers(3);
  OpenCustomers();
  form_.Move(-1);
  ASSERT_EQ(CurrentKey(), u"C02");
  db_->Exec("DELETE FROM Customer WHERE CustNo='C02'");
  EXPECT_TRUE(form_.Move(-3));
  EXPECT_TRUE(form_.Move(-1));       // the key is still listed; its row is gone
  EXPECT_TRUE(form_.IsZeroRecords());
  EXPECT_TRUE(form_.Refresh());      // not found again: the first row
  EXPECT_EQ(form_.GetRSPosition(), 1);
  EXPECT_EQ(CurrentKey(), u"C01");
  EXPECT_EQ(form_.GetRSCount(), 2);
}

TEST_P(RecordSources, AnotherUserInsertsAndChangesRows) {
  InsertCustomers(3);
  OpenCustomers();
  db_->Exec("INSERT INTO Customer(CustNo, Name) VALUES('C00','新的')");
  db_->Exec("UPDATE Customer SET Name='改過了' WHERE CustNo='C01'");
  EXPECT_EQ(form_.GetRSCount(), 3);
  EXPECT_TRUE(form_.ReGetRecords());
  EXPECT_EQ(form_.Value(u"Name").ToText(), u"改過了");
  EXPECT_TRUE(form_.Refresh());
  EXPECT_EQ(form_.GetRSCount(), 4);
  EXPECT_EQ(form_.GetRSPosition(), 2);  // C01 now comes after C00
}

TEST_P(RecordSources, RefreshAndFriendsFailWithoutASource) {
  clsSQLDB fresh;
  EXPECT_THROW(fresh.Refresh(), Failure);
  EXPECT_THROW(fresh.GetAllID(), Failure);
  EXPECT_THROW(fresh.ReGetRecords(), Failure);
  RecordsetRef none;
  EXPECT_THROW(fresh.SetRecords(none), Failure);
  OpenCustomers();
  EXPECT_THROW(form_.Refresh(), Failure);  // no current key row
}

// A filter the database refuses raises, and the form keeps the key list,
// the row and the filter it had, so that it goes on working.
TEST_P(RecordSources, RecoverRsWithARefusedFilterKeepsTheKeyList) {
  InsertCustomers(2);
  OpenCustomers();
  ASSERT_TRUE(form_.Move(-1));
  const RecordsetRef shown = form_.GetRSObj();
  const std::u16string source = form_.GetRSSource();
  EXPECT_THROW(form_.RecoverRS(u"NoSuchColumn=1"), Failure);
  EXPECT_NE(form_.GetErrNo(), 0);  // the failed open's record
  EXPECT_EQ(form_.GetRSObj(), shown);
  EXPECT_EQ(form_.GetRSSource(), source);
  EXPECT_EQ(form_.WhereClause(), u"");
  EXPECT_EQ(form_.GetRSPosition(), 2);
  EXPECT_EQ(form_.GetRSCount(), 2);
  EXPECT_TRUE(form_.Refresh());
  EXPECT_EQ(CurrentKey(), u"C02");
}

TEST_P(RecordSources, SetRecordsTakesTheHostsKeyList) {
  InsertCustomers(4);
  OpenCustomers();
  auto keys = std::make_shared<Recordset>();
  keys->CursorLocation(adUseClient);
  keys->Open(u"Select CustNo From Customer Where CustNo>'C02' Order By CustNo", cn_, adOpenStatic,
             adLockOptimistic);
  RecordsetRef shared = keys;
  form_.SetRecords(shared);
  EXPECT_EQ(CurrentKey(), u"C03");
  EXPECT_EQ(form_.GetRSCount(), 2);
  EXPECT_EQ(keys->ActiveConnection(), cn_);  // used unchanged
}

SQLDB_ALL_BACKENDS(RecordSources);

}  // namespace
}  // namespace sqldb::testing

namespace sqldb::testing {
namespace {

using Lifecycle = FormTest;

TEST_P(Lifecycle, CloseDBObjClosesTheRecordSetsItHoldsAndKeepsTheConnection) {
  InsertCustomers(2);
  OpenCustomers();
  RecordsetRef current = form_.GetRSObj();
  form_.Tag(u"tag");
  EXPECT_TRUE(form_.CloseDBObj());
  EXPECT_EQ(current->State(), adStateClosed);  // shared with the host, closed for it too
  EXPECT_EQ(form_.GetRSObj(), nullptr);
  EXPECT_EQ(form_.GetRSSource(), u"");
  EXPECT_EQ(form_.Tag(), u"tag");
  EXPECT_EQ(cn_->State(), adStateOpen);
  EXPECT_TRUE(form_.CloseDBObj());
  // Set up again, the same object opens anew on the kept connection.
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo"}));
  ConnectionRef same = cn_;
  EXPECT_TRUE(form_.OpenRSObj(same));
}

SQLDB_ALL_BACKENDS(Lifecycle);

}  // namespace
}  // namespace sqldb::testing
