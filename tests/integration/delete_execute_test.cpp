// Delete (its three branches and what other users did first) and Execute.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

class Deleting : public FormTest {
 protected:
  std::string Stored(const std::string& key) {
    return db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='" + key + "'");
  }
  int Rows() { return std::stoi(db_->QueryOne("SELECT count(*) FROM Customer")); }
  EditModeEnum Pending() { return form_.GetRSObj() ? form_.GetRSObj()->EditMode() : adEditNone; }
};

TEST_P(Deleting, TheNeighbourBecomesCurrent) {
  InsertCustomers(3);
  OpenCustomers();
  auto name = MakeTextBox(u"txtName");
  form_.RelativeObj(u"Name", name, 1);
  struct Step {
    int32_t moveTo;  // 0-based row made current first
    bool actual;
    bool result;
    const char16_t* current;  // after the call
    int32_t count;
    int tableRows;
    const char16_t* message;
  } steps[] = {
      {1, true, true, u"C03", 2, 2, u""},      // the middle row: the next one
      {1, true, true, u"C01", 1, 1, u""},      // the last row: the one before
      {0, false, true, u"<none>", 0, 1, u""},  // only from the key list
      {0, true, false, u"<none>", 0, 1, u"記錄集原無任何記錄,刪除動作自動取消!"},
  };
  for (const Step& s : steps) {
    if (form_.GetRSCount() > 0) {
      ASSERT_TRUE(form_.MoveTo(s.moveTo));
    }
    ASSERT_TRUE(form_.Show());
    EXPECT_EQ(form_.Delete(s.actual), s.result)
        << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(form_.GetErrMsg(), s.message);
    EXPECT_EQ(form_.GetErrNo(), 0);
    EXPECT_EQ(CurrentKey(), s.current);
    EXPECT_EQ(form_.GetRSCount(), s.count);  // (clears the error record)
    EXPECT_EQ(Rows(), s.tableRows);
    EXPECT_TRUE(form_.IsDataChanged());
    ASSERT_TRUE(form_.Show());
    EXPECT_EQ(name->Get(u"Text").ToText(), s.count > 0 ? form_.Value(u"Name").ToText() : u"");
  }
  EXPECT_EQ(Stored("C01"), "客戶1");  // Delete(False) left the table alone
  EXPECT_TRUE(form_.IsZeroRecords());
}

// The row (or with IsActual False its key) is gone, and then the fetch of
// its neighbour fails (another user stored a value the standing filter
// cannot evaluate): Delete fails and says what is gone, so that a retry does
// not delete the next row in its place; the table and the key list agree.
TEST_P(Deleting, ARowDeletedWhoseNeighbourCannotBeFetchedIsReportedAsDeleted) {
  db_->Exec("CREATE TABLE Big(Code varchar(10) NOT NULL PRIMARY KEY, Amount bigint)");
  struct Case {
    bool actual;
    const char16_t* message;  // how it begins
    const char* rowsLeft;     // of B01 in the table
  } cases[] = {{true, u"資料已刪除,但無法讀取相鄰記錄: ", "0"},
               {false, u"資料已自記錄清單移除,但無法讀取相鄰記錄: ", "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actual ? "Delete(True)" : "Delete(False)");
    db_->Exec("DELETE FROM Big; INSERT INTO Big VALUES('B01', 1); INSERT INTO Big VALUES('B02', 2)");
    clsSQLDB form;
    ConnectionRef cn = db_->Connect();
    form.TableName(u"Big");
    form.IDName(KeyNames({u"Code"}));
    form.WhereClause(u"abs(Amount) >= 0");  // overflows for the smallest bigint
    ASSERT_TRUE(form.OpenRSObj(cn));
    ASSERT_TRUE(form.GetAllID());
    ASSERT_TRUE(form.Move(0));
    db_->Exec("UPDATE Big SET Amount = -9223372036854775807 - 1 WHERE Code = 'B02'");
    EXPECT_FALSE(form.Delete(c.actual));
    const std::u16string message = form.GetErrMsg();
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << ToUtf8(message);
    EXPECT_GT(message.size(), std::u16string(c.message).size());  // and why the fetch failed
    EXPECT_NE(form.GetErrNo(), 0);
    EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Big WHERE Code='B01'"), c.rowsLeft);
    EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Big WHERE Code='B02'"), "1");
    EXPECT_EQ(form.GetRSCount(), 1);  // the key list lost the deleted key only
    EXPECT_EQ(form.GetRSPosition(), 1);  // on B02, whose row could not be fetched
  }
}

TEST_P(Deleting, APendingEditGoesWithTheRow) {
  InsertCustomers(2);
  OpenCustomers();
  auto name = MakeTextBox(u"txtName");
  form_.RelativeObj(u"Name", name, 1);
  name->Put(u"Text", Variant(u"not saved"));
  ASSERT_TRUE(form_.WriteIn());
  ASSERT_EQ(Pending(), adEditInProgress);
  EXPECT_TRUE(form_.Delete());
  EXPECT_EQ(Stored("C01"), "<none>");
  EXPECT_EQ(CurrentKey(), u"C02");
  EXPECT_EQ(Pending(), adEditNone);
}

TEST_P(Deleting, WhatAnotherUserDidFirst) {
  InsertCustomers(4);
  OpenCustomers();
  ASSERT_TRUE(form_.MoveTo(1));  // C02

  // They changed the row: it is still the row with this key, and it goes.
  db_->Exec("UPDATE Customer SET Name='theirs' WHERE CustNo='C02'");
  EXPECT_TRUE(form_.Delete()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Stored("C02"), "<none>");
  EXPECT_EQ(CurrentKey(), u"C03");

  // They deleted the row: nothing to delete, which is refused; the key
  // leaves the list all the same and the next row is current.
  db_->Exec("DELETE FROM Customer WHERE CustNo='C03'");
  EXPECT_FALSE(form_.Delete());
  EXPECT_EQ(form_.GetErrNo(), err::RowNotLocated);
  EXPECT_NE(form_.GetErrMsg(), u"");
  EXPECT_EQ(CurrentKey(), u"C04");
  EXPECT_EQ(form_.GetRSCount(), 2);
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(Pending(), adEditNone);

  // They changed its key: the same, and the row under its new key is theirs.
  db_->Exec("UPDATE Customer SET CustNo='C40' WHERE CustNo='C04'");
  EXPECT_FALSE(form_.Delete());
  EXPECT_EQ(form_.GetErrNo(), err::RowNotLocated);
  EXPECT_EQ(CurrentKey(), u"C01");
  EXPECT_EQ(form_.GetRSCount(), 1);
  EXPECT_EQ(Stored("C40"), "客戶4");
  EXPECT_TRUE(form_.Find(u"CustNo", u"C40"));
  EXPECT_EQ(form_.GetRSCount(), 2);
}

TEST_P(Deleting, OneKeyForSeveralRowsIsRefusedAndKept) {
  db_->Exec(
      "CREATE TABLE Dup(Code varchar(10), Name varchar(10));"
      "INSERT INTO Dup VALUES('A', 'x');INSERT INTO Dup VALUES('A', 'x');INSERT INTO Dup "
      "VALUES('B', 'y')");
  cn_ = db_->Connect();
  form_.TableName(u"Dup");
  form_.IDName(KeyNames({u"Code"}));
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  ASSERT_TRUE(form_.GetAllID());
  EXPECT_FALSE(form_.Delete());
  EXPECT_EQ(form_.GetErrNo(), err::RowNotLocated);
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Dup"), "3");
  EXPECT_EQ(form_.GetRSCount(), 3);
  EXPECT_EQ(form_.Value(u"Code").ToText(), u"A");
  EXPECT_EQ(Pending(), adEditNone);
}

TEST_P(Deleting, AReadOnlyKeyListKeepsTheRowToo) {
  InsertCustomers(2);
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo"}));
  ASSERT_TRUE(form_.OpenRSObj(cn_, u"", 0));
  ASSERT_TRUE(form_.RecoverRS(u"", u"", false));  // reopened read-only
  EXPECT_FALSE(form_.Delete());
  EXPECT_EQ(form_.GetErrNo(), err::FeatureNotAvailable);
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(form_.GetRSCount(), 2);
}

TEST_P(Deleting, ExecuteRunsTheHostsStatement) {
  InsertCustomers(2);
  OpenCustomers();
  EXPECT_TRUE(form_.Execute(u"UPDATE Customer SET Name='changed' WHERE CustNo='C01'"));
  EXPECT_EQ(form_.GetErrNo(), 0);
  EXPECT_EQ(Stored("C01"), "changed");
  EXPECT_EQ(form_.Value(u"Name").ToText(), u"客戶1");  // the row is not read again

  const std::u16string bad = u"UPDATE NoSuchTable SET x=1";
  EXPECT_FALSE(form_.Execute(bad));
  EXPECT_NE(form_.GetErrNo(), 0);
  const std::u16string message = form_.GetErrMsg();
  const std::u16string head = u"SQL敘述: " + bad + u"\r\n無法執行!  \r\n因為: ";
  ASSERT_EQ(message.substr(0, head.size()), head) << ToUtf8(message);
  const std::u16string last = message.substr(message.rfind(u"\r\n") + 2);
  EXPECT_EQ(last, cn_->GetErrors().Item(0).description);
  EXPECT_NE(message.find(u"發生\r\n"), std::u16string::npos);

  clsSQLDB unopened;  // no connection: recorded too, not raised
  EXPECT_FALSE(unopened.Execute(u"SELECT 1"));
  EXPECT_EQ(unopened.GetErrNo(), err::ObjectNotSet);
  EXPECT_EQ(unopened.GetErrMsg().substr(0, 15), u"SQL敘述: SELECT 1");
}

SQLDB_ALL_BACKENDS(Deleting);

}  // namespace
}  // namespace sqldb::testing
