// A save the database or the record set refuses leaves nothing behind: no
// pending edit or new row that a later save would write, no half-written
// row in the table, and a key list that still agrees with the table.
#include <climits>
#include <functional>
#include <set>

#include "sqldb/property_control.h"
#include "support/form_fixture.h"
#include "support/lock_holder.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

class RefusedSave : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Note counts characters on both backends (nvarchar on SQLite; varchar
    // is sized in characters on PostgreSQL), so a long one is refused with
    // 3163 rather than cut.
    db_->Exec(
        GetParam() == "postgres"
            ? "CREATE TABLE Item(Code varchar(10) NOT NULL PRIMARY KEY, Note varchar(5), Qty int)"
            : "CREATE TABLE Item(Code varchar(10) NOT NULL PRIMARY KEY, Note nvarchar(5), Qty "
              "int)");
    db_->Exec(
        "INSERT INTO Item VALUES('C01','one',1); INSERT INTO Item VALUES('C02','two',2);"
        "INSERT INTO Item VALUES('C03','three',3)");
    cn_ = db_->Connect();
    Open(form_, cn_);
    Bind(form_, code_, note_, qty_);
    ASSERT_TRUE(form_.Show());
  }
  static void Open(clsSQLDB& form, ConnectionRef& cn) {
    form.TableName(u"Item");
    form.IDName(KeyNames({u"Code"}));
    ASSERT_TRUE(form.OpenRSObj(cn)) << ToUtf8(form.GetErrMsg());
    ASSERT_TRUE(form.GetAllID()) << ToUtf8(form.GetErrMsg());
  }
  static void Bind(clsSQLDB& form, const PropertyControlRef& code, const PropertyControlRef& note,
                   const PropertyControlRef& qty) {
    form.RelativeObj(u"Code", code, 1);
    form.RelativeObj(u"Note", note, 1);
    form.RelativeObj(u"Qty", qty, 1);
  }
  void Type(const char16_t* code, const char16_t* note, const char16_t* qty) {
    code_->Put(u"Text", Variant(code));
    note_->Put(u"Text", Variant(note));
    qty_->Put(u"Text", Variant(qty));
  }
  std::string Stored(const std::string& column, const std::string& code) {
    return db_->QueryOne("SELECT " + column + " FROM Item WHERE Code='" + code + "'");
  }
  // Nothing is pending in the current row, and the key list holds exactly
  // the keys of the table, each once.
  void ExpectNothingPendingAndKeysAgree(clsSQLDB& form) {
    if (auto rs = form.GetRSObj()) {
      EXPECT_EQ(rs->EditMode(), adEditNone);
    }
    const int count = form.GetRSCount();
    EXPECT_EQ(std::to_string(count), db_->QueryOne("SELECT count(*) FROM Item"));
    std::set<std::u16string> seen;
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(form.MoveTo(i)) << ToUtf8(form.GetErrMsg());
      const std::u16string key = form.Value(u"Code").ToText();
      EXPECT_TRUE(seen.insert(key).second) << "key listed twice: " << ToUtf8(key);
      EXPECT_EQ(Stored("count(*)", ToUtf8(key)), "1") << ToUtf8(key);
    }
  }

  PropertyControlRef code_ = MakeTextBox(u"txtCode"), note_ = MakeTextBox(u"txtNote"),
                     qty_ = MakeTextBox(u"txtQty");
};

// A value the row refuses (too long; a number that does not fit): Add fails,
// and neither a second Add nor an Update writes the refused row half-filled.
TEST_P(RefusedSave, ARefusedAddIsNotSavedLaterHalfWritten) {
  struct Case {
    const char16_t* note;
    const char16_t* qty;
    int32_t number;
  } cases[] = {{u"toolong", u"5", err::FieldTooSmall}, {u"ok", u"99999999999", err::Overflow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.note) + " " + ToUtf8(c.qty));
    Type(u"C50", c.note, c.qty);
    EXPECT_FALSE(form_.Add());
    EXPECT_EQ(form_.GetErrNo(), c.number);
    EXPECT_EQ(Stored("count(*)", "C50"), "0");
    EXPECT_EQ(form_.GetRSObj()->EditMode(), adEditNone);
    // The user corrects the entry and saves again: the row is stored whole.
    Type(u"C50", u"fixed", u"7");
    ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
    EXPECT_EQ(Stored("Note", "C50"), "fixed");
    EXPECT_EQ(Stored("Qty", "C50"), "7");
    ExpectNothingPendingAndKeysAgree(form_);
    db_->Exec("DELETE FROM Item WHERE Code='C50'");
    ASSERT_TRUE(form_.RecoverRS());
  }
  // A refused Add followed by Update: the Update changes the current row
  // only, and the key list follows it.
  ASSERT_TRUE(form_.Move(0));
  Type(u"C60", u"toolong", u"5");
  EXPECT_FALSE(form_.Add());
  Type(u"C60", u"moved", u"5");
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Stored("count(*)", "C01"), "0");
  EXPECT_EQ(Stored("Note", "C60"), "moved");
  ExpectNothingPendingAndKeysAgree(form_);
}

// An Update the database refuses (another user changed the row) leaves no
// pending edit for the next, unrelated Add to write.
TEST_P(RefusedSave, ARefusedUpdateIsNotWrittenByTheNextAdd) {
  db_->Exec("UPDATE Item SET Note='other' WHERE Code='C01'");
  Type(u"C01", u"mine", u"1");
  EXPECT_FALSE(form_.Update());
  EXPECT_EQ(form_.GetErrNo(), err::RowNotLocated);
  EXPECT_EQ(form_.GetRSObj()->EditMode(), adEditNone);
  Type(u"C70", u"new", u"70");
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
  EXPECT_EQ(Stored("Note", "C01"), "other");
  EXPECT_EQ(Stored("Note", "C70"), "new");
  // Many saves later, none fails because of the refused one.
  for (int i = 0; i < 5; ++i) {
    const std::u16string key = u"C8" + FromUtf8(std::to_string(i));
    Type(key.c_str(), u"n", u"1");
    ASSERT_TRUE(form_.Add()) << i << " " << ToUtf8(form_.GetErrMsg());
  }
  ExpectNothingPendingAndKeysAgree(form_);
}

// A duplicate key the database refuses (the row is outside the form's
// standing filter, so the check before saving cannot see it).
TEST_P(RefusedSave, ADuplicateRefusedByTheDatabaseLeavesNothingPending) {
  clsSQLDB part;
  ConnectionRef cn;
  part.WhereClause(u"Qty>1");
  cn = db_->Connect();
  Open(part, cn);
  auto code = MakeTextBox(u"c"), note = MakeTextBox(u"n"), qty = MakeTextBox(u"q");
  Bind(part, code, note, qty);
  code->Put(u"Text", Variant(u"C01"));
  note->Put(u"Text", Variant(u"dup"));
  qty->Put(u"Text", Variant(u"9"));
  EXPECT_FALSE(part.Add());
  EXPECT_EQ(part.GetErrNo(), err::DuplicateKey);
  EXPECT_EQ(part.GetErrMsg(), u"編號已重複,無法再存檔了!");
  EXPECT_EQ(part.GetRSObj()->EditMode(), adEditNone);
  code->Put(u"Text", Variant(u"C90"));
  ASSERT_TRUE(part.Add()) << ToUtf8(part.GetErrMsg());
  EXPECT_EQ(Stored("Note", "C01"), "one");
  EXPECT_EQ(Stored("Note", "C90"), "dup");
  EXPECT_EQ(part.GetRSCount(), 3);  // C02, C03 and C90
}

// The row is stored, and then the fetch of it fails (the standing filter
// cannot be evaluated on the new row): Add fails and says the row is stored.
TEST_P(RefusedSave, ARowStoredButNotFetchedAgainIsReportedAsStored) {
  db_->Exec("CREATE TABLE Big(Code varchar(10) NOT NULL PRIMARY KEY, Amount bigint)");
  db_->Exec("INSERT INTO Big VALUES('B01', 1)");
  clsSQLDB form;
  ConnectionRef cn = db_->Connect();
  form.TableName(u"Big");
  form.IDName(KeyNames({u"Code"}));
  form.WhereClause(u"abs(Amount) >= 0");  // overflows for the smallest bigint
  ASSERT_TRUE(form.OpenRSObj(cn));
  ASSERT_TRUE(form.GetAllID());
  auto code = MakeTextBox(u"c");
  auto amount = controls::MakeCustomControl(u"a");
  form.RelativeObj(u"Code", code, 1);
  form.RelativeObj(u"Amount", amount, 5);
  code->Put(u"Text", Variant(u"B02"));
  amount->Put(u"uservalue", Variant(int64_t{INT64_MIN}));
  EXPECT_FALSE(form.Add());
  EXPECT_EQ(form.GetErrMsg().rfind(u"資料已存檔,", 0), 0u) << ToUtf8(form.GetErrMsg());
  EXPECT_NE(form.GetErrNo(), 0);
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Big WHERE Code='B02'"), "1");
  EXPECT_EQ(form.GetRSCount(), 2);  // the key list holds the stored key
}

// Another program holds a write lock on the table while the form saves.
TEST_P(RefusedSave, ASaveUnderALockIsNotWrittenLater) {
  clsSQLDB form;
  ConnectionRef cn = ConnectWaiting(*db_, 50);
  Open(form, cn);
  auto code = MakeTextBox(u"c"), note = MakeTextBox(u"n"), qty = MakeTextBox(u"q");
  Bind(form, code, note, qty);
  ASSERT_TRUE(form.Show());
  note->Put(u"Text", Variant(u"lockd"));
  // Readers may go on: the check before saving runs, the save waits and fails.
  HoldLock(*db_, "Item", LockKind::Write);
  EXPECT_FALSE(form.Update());
  EXPECT_EQ(form.GetErrNo(), err::DatabaseLocked);  // PostgreSQL's lock timeout as SQLite's busy lock
  code->Put(u"Text", Variant(u"C40"));
  note->Put(u"Text", Variant(u"also"));
  EXPECT_FALSE(form.Add());
  ReleaseLock(*db_);
  EXPECT_EQ(form.GetRSObj()->EditMode(), adEditNone);
  code->Put(u"Text", Variant(u"C41"));
  note->Put(u"Text", Variant(u"after"));
  ASSERT_TRUE(form.Add()) << ToUtf8(form.GetErrMsg()) << " " << form.GetErrNo();
  EXPECT_EQ(Stored("Note", "C01"), "one");
  EXPECT_EQ(Stored("count(*)", "C40"), "0");
  EXPECT_EQ(Stored("Note", "C41"), "after");
  ExpectNothingPendingAndKeysAgree(form);
}

// Another program holds a lock that no reader gets past: the check that no
// other row has the key cannot run. Add and Update return False with the
// lock recorded, as a move under the same lock does, instead of raising out
// of the call; nothing is written and the form stays on its row with the
// user's typing.
TEST_P(RefusedSave, TheKeyCheckUnderALockIsRecorded) {
  clsSQLDB form;
  ConnectionRef cn = ConnectWaiting(*db_, 30);
  Open(form, cn);
  auto code = MakeTextBox(u"c"), note = MakeTextBox(u"n"), qty = MakeTextBox(u"q");
  Bind(form, code, note, qty);
  ASSERT_TRUE(form.Show());
  const RecordsetRef shown = form.GetRSObj();
  struct Save {
    const char* what;
    const char16_t* code;
    std::function<bool()> run;
  } saves[] = {{"Add", u"C40", [&] { return form.Add(); }},
               {"Update", u"C01", [&] { return form.Update(); }}};
  HoldLock(*db_, "Item", LockKind::All);
  for (const Save& save : saves) {
    SCOPED_TRACE(save.what);
    code->Put(u"Text", Variant(save.code));
    note->Put(u"Text", Variant(u"lockd"));
    EXPECT_FALSE(save.run());
    EXPECT_EQ(form.GetErrNo(), err::DatabaseLocked);
    EXPECT_FALSE(form.GetErrMsg().empty());  // the database's description
    EXPECT_EQ(form.GetRSObj(), shown);
    EXPECT_EQ(form.GetRSObj()->EditMode(), adEditNone);
    EXPECT_EQ(form.GetRSPosition(), 1);
    EXPECT_EQ(form.GetRSCount(), 3);
    EXPECT_EQ(note->Get(u"Text").ToText(), u"lockd");
  }
  ReleaseLock(*db_);
  EXPECT_EQ(Stored("Note", "C01"), "one");
  EXPECT_EQ(Stored("count(*)", "C40"), "0");
  ExpectNothingPendingAndKeysAgree(form);
  // The lock gone, the same entry saves.
  ASSERT_TRUE(form.MoveTo(0));
  ASSERT_TRUE(form.Show());
  note->Put(u"Text", Variant(u"after"));
  ASSERT_TRUE(form.Update()) << ToUtf8(form.GetErrMsg()) << " " << form.GetErrNo();
  EXPECT_EQ(Stored("Note", "C01"), "after");
}

// On PostgreSQL a statement that gives up waiting for another session's
// lock fails with the number a locked SQLite database gives, whether the
// lock is on the row or on the table, and the save leaves nothing behind.
TEST_P(RefusedSave, APostgresLockTimeoutIsTheLockedNumber) {
  if (GetParam() != "postgres") GTEST_SKIP() << "PostgreSQL's lock_timeout";
  struct Case {
    const char* what;
    const char* hold;
  };
  const Case cases[] = {
      {"row", "BEGIN; SELECT * FROM Item WHERE Code='C01' FOR UPDATE"},
      {"table", "BEGIN; LOCK TABLE Item IN EXCLUSIVE MODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clsSQLDB form;
    ConnectionRef cn = db_->Connect();
    cn->Execute(u"SET lock_timeout='200ms'");
    Open(form, cn);
    auto code = MakeTextBox(u"c"), note = MakeTextBox(u"n"), qty = MakeTextBox(u"q");
    Bind(form, code, note, qty);
    ASSERT_TRUE(form.Show());
    ASSERT_EQ(form.Value(u"Code").ToText(), u"C01");  // the row the lock holds
    db_->Exec(c.hold);
    note->Put(u"Text", Variant(u"lockd"));
    EXPECT_FALSE(form.Update());
    EXPECT_EQ(form.GetErrNo(), err::DatabaseLocked) << ToUtf8(form.GetErrMsg());
    EXPECT_FALSE(form.Delete());
    EXPECT_EQ(form.GetErrNo(), err::DatabaseLocked) << ToUtf8(form.GetErrMsg());
    ReleaseLock(*db_);
    EXPECT_EQ(Stored("Note", "C01"), "one");
    EXPECT_EQ(Stored("count(*)", "C01"), "1");
    ExpectNothingPendingAndKeysAgree(form);
    // The lock gone, the same form saves.
    ASSERT_TRUE(form.MoveTo(0));
    ASSERT_EQ(form.Value(u"Code").ToText(), u"C01");
    ASSERT_TRUE(form.Show());
    note->Put(u"Text", Variant(u"after"));
    ASSERT_TRUE(form.Update()) << ToUtf8(form.GetErrMsg()) << " " << form.GetErrNo();
    EXPECT_EQ(Stored("Note", "C01"), "after");
    db_->Exec("UPDATE Item SET Note='one' WHERE Code='C01'");
  }
}

SQLDB_ALL_BACKENDS(RefusedSave);

}  // namespace
}  // namespace sqldb::testing
