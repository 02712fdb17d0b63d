// PostgreSQL dates that the platform cannot hold, and dates under another
// DateStyle: a date is read as the date the server holds, or it is a
// failure of its field (6), never another date.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

int FailureOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const Failure& failure) {
    return failure.Number();
  }
  return 0;
}

class PostgresDates : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    if (GetParam() != "postgres") GTEST_SKIP() << "PostgreSQL's dates through psqlODBC";
    db_->Exec(
        "CREATE TABLE Event(ID int NOT NULL PRIMARY KEY, Note varchar(10), Day date, Stamp timestamp);"
        "INSERT INTO Event VALUES (1, 'a', '2024-01-02', '2024-01-02 10:11:12'),"
        " (2, 'b', '10000-01-01', '10000-01-01 00:00:00'), (3, 'c', 'infinity', '-infinity'),"
        " (4, 'd', '5874897-12-31', '4713-01-01 00:00:00 BC'), (5, 'e', '0050-01-01', '0050-01-01 12:00:00')");
  }
  void Open() {
    cn_ = db_->Connect();
    form_.TableName(u"Event");
    form_.IDName(KeyNames({u"ID"}));
    form_.OrderClause(u"ID");
    ASSERT_TRUE(form_.OpenRSObj(cn_));
    ASSERT_TRUE(form_.GetAllID());
    form_.RelativeObj(u"Note", note_, 1);
    form_.RelativeObj(u"Day", day_, 1);
    form_.RelativeObj(u"Stamp", stamp_, 1);
  }
  std::string Stored(const std::string& column, int id) {
    return db_->QueryOne("SELECT " + column + "::text FROM Event WHERE ID = " + std::to_string(id));
  }
  int ReadFailure(const char16_t* field) {
    return FailureOf([&] { form_.GetRSObj()->GetField(Variant(field)).Value().ToText(); });
  }

  PropertyControlRef note_ = MakeTextBox(u"txtNote"), day_ = MakeTextBox(u"txtDay"),
                     stamp_ = MakeTextBox(u"txtStamp");
};

TEST_P(PostgresDates, ADateThePlatformCannotHoldIsAFailureNeverAnotherDate) {
  Open();
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(day_->Get(u"Text").ToText(), u"2024-01-02");
  EXPECT_EQ(stamp_->Get(u"Text").ToText(), u"2024-01-02 10:11:12");
  // 10000-01-01, infinity / -infinity, 5874897-12-31 / 4713 BC, year 50.
  for (int32_t row = 2; row <= 5; ++row) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(form_.MoveTo(row - 1));
    EXPECT_EQ(ReadFailure(u"Day"), err::Overflow);
    EXPECT_EQ(ReadFailure(u"Stamp"), err::Overflow);
    // Shown blank, the failure recorded with its field; the rest is shown.
    EXPECT_FALSE(form_.Show());
    EXPECT_EQ(form_.GetErrNo(), err::Overflow);
    EXPECT_EQ(form_.GetErrField(), u"Day");
    EXPECT_EQ(day_->Get(u"Text").ToText(), u"");
    EXPECT_EQ(stamp_->Get(u"Text").ToText(), u"");
    EXPECT_EQ(note_->Get(u"Text").ToText(), std::u16string(1, static_cast<char16_t>(u'a' + row - 1)));
    ASSERT_TRUE(form_.MoveTo(0));
    ASSERT_TRUE(form_.Show());  // row 1 again, its dates in the boxes
  }
}

// An Update that does not touch such a date leaves it as stored; a date the
// user types over it is stored.
TEST_P(PostgresDates, AnUntouchedUpdateKeepsItAndATypedDateReplacesIt) {
  Open();
  ASSERT_TRUE(form_.MoveTo(1));  // row 2
  form_.Show();
  note_->Put(u"Text", Variant(u"changed"));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
  EXPECT_EQ(Stored("Note", 2), "changed");
  EXPECT_EQ(Stored("Day", 2), "10000-01-01");
  EXPECT_EQ(Stored("Stamp", 2), "10000-01-01 00:00:00");
  // Under the older rule too (every control written), the blank shown for
  // it clears nothing.
  Settings older;
  older.writeUntouchedControls = true;
  clsSQLDB all(older);
  ConnectionRef cn = db_->Connect();
  all.TableName(u"Event");
  all.IDName(KeyNames({u"ID"}));
  all.WhereClause(u"ID = 3");
  ASSERT_TRUE(all.OpenRSObj(cn));
  auto day = MakeTextBox(u"d"), note = MakeTextBox(u"n");
  all.RelativeObj(u"Note", note, 1);
  all.RelativeObj(u"Day", day, 1);
  all.Show();
  note->Put(u"Text", Variant(u"older"));
  ASSERT_TRUE(all.Update()) << ToUtf8(all.GetErrMsg()) << " " << all.GetErrNo();
  EXPECT_EQ(Stored("Day", 3), "infinity");
  EXPECT_EQ(Stored("Note", 3), "older");

  day_->Put(u"Text", Variant(u"2024-05-06"));
  stamp_->Put(u"Text", Variant(u"2024-05-06 07:08:09"));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
  EXPECT_EQ(Stored("Day", 2), "2024-05-06");
  EXPECT_EQ(Stored("Stamp", 2), "2024-05-06 07:08:09");
}

// The host sets another DateStyle on the form's own connection: dates still
// read as the dates they are, a form on a date key finds and saves its rows,
// and the host's input order (DMY) stays.
TEST_P(PostgresDates, AnotherDateStyleOfTheHostsChangesNoDate) {
  db_->Exec(
      "CREATE TABLE Diary(Day date NOT NULL PRIMARY KEY, Note varchar(10));"
      "INSERT INTO Diary VALUES ('2024-01-02', 'a'), ('2024-03-04', 'b')");
  cn_ = db_->Connect();
  cn_->Execute(u"set datestyle = 'SQL, DMY'");
  form_.TableName(u"Diary");
  form_.IDName(KeyNames({u"Day"}));
  form_.OrderClause(u"Day");
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  ASSERT_TRUE(form_.GetAllID());
  EXPECT_EQ(form_.GetRSCount(), 2);
  auto day = MakeTextBox(u"txtDay"), note = MakeTextBox(u"txtNote");
  form_.RelativeObj(u"Day", day, 1);
  form_.RelativeObj(u"Note", note, 1);
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(day->Get(u"Text").ToText(), u"2024-01-02");
  EXPECT_EQ(note->Get(u"Text").ToText(), u"a");
  ASSERT_TRUE(form_.Find(u"Day", u"2024-03-04"));
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(note->Get(u"Text").ToText(), u"b");
  note->Put(u"Text", Variant(u"saved"));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg()) << " " << form_.GetErrNo();
  EXPECT_EQ(db_->QueryOne("SELECT Note FROM Diary WHERE Day = '2024-03-04'"), "saved");
  // The host's DMY still reads its own literals: 05/01/2024 is 5 January.
  cn_->Execute(u"insert into Diary values ('05/01/2024', 'dmy')");
  EXPECT_EQ(db_->QueryOne("SELECT Note FROM Diary WHERE Day = '2024-01-05'"), "dmy");
  // Set once more (RESET goes back to what the session started with).
  cn_->Execute(u"set datestyle = 'German'");
  ASSERT_TRUE(form_.ReGetRecords());
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(day->Get(u"Text").ToText(), u"2024-03-04");
}

// A DateStyle set where the driver cannot see it (inside a function): the
// dates of the statement that follows are refused, never read as other
// dates, and the next one reads them again.
TEST_P(PostgresDates, ADateStyleSetOutOfSightIsRefusedOnceThenRead) {
  db_->Exec(
      "CREATE FUNCTION other_style() RETURNS int LANGUAGE plpgsql AS "
      "$$ BEGIN PERFORM set_config('date' || 'style', 'SQL, DMY', false); RETURN 1; END $$");
  Open();
  cn_->Execute(u"select other_style()");
  ASSERT_TRUE(form_.MoveTo(0));
  EXPECT_EQ(ReadFailure(u"Day"), err::Overflow);
  EXPECT_EQ(ReadFailure(u"Stamp"), err::Overflow);
  ASSERT_TRUE(form_.ReGetRecords());
  EXPECT_EQ(form_.GetRSObj()->GetField(Variant(u"Day")).Value().ToText(), u"2024-01-02");
  EXPECT_EQ(form_.GetRSObj()->GetField(Variant(u"Stamp")).Value().ToText(), u"2024-01-02 10:11:12");
}

SQLDB_ALL_BACKENDS(PostgresDates);

}  // namespace
}  // namespace sqldb::testing
