// Values the form puts into SQL text (key criteria of the fetch and of the
// duplicate-key lookup, Refresh's re-find): dates under a day-first display
// format, keys that try to leave their literal, Null keys, U+0000 and text
// that starts with a byte-order mark.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

class SqlValues : public FormTest {
 protected:
  bool Postgres() const { return GetParam() == "postgres"; }
  bool Maria() const { return GetParam() == "mariadb"; }
  // The stored bytes of a text column, in upper-case hexadecimal UTF-8.
  std::string StoredHex(const std::string& column, const std::string& table, const std::string& where) {
    const std::string expr = Postgres() ? "upper(encode(convert_to(" + column + ", 'UTF8'), 'hex'))"
                                        : "hex(" + column + ")";
    return db_->QueryOne("SELECT " + expr + " FROM " + table + " WHERE " + where);
  }
  std::u16string Shown(const PropertyControlRef& box) { return box->Get(u"Text").ToText(); }
  PropertyControlRef key_ = MakeTextBox(u"txtKey"), name_ = MakeTextBox(u"txtName");
};

// Under dd/mm/yyyy the form shows 01/02/2024 for 2024-02-01; saving must go
// to that row, not to 2024-01-02, and the lookup and re-find must find it.
TEST_P(SqlValues, DayFirstDateKeyEditsTheRowShown) {
  db_->Exec(
      "CREATE TABLE Ev(D date NOT NULL PRIMARY KEY, Name varchar(10));"
      "INSERT INTO Ev VALUES('2024-01-02', 'Jan');"
      "INSERT INTO Ev VALUES('2024-02-01', 'Feb');");
  Settings dayFirst;
  dayFirst.dateFormat = u"dd/mm/yyyy";
  dayFirst.dateTimeFormat = u"dd/mm/yyyy hh:nn:ss";
  clsSQLDB form(dayFirst);
  ConnectionRef cn = db_->Connect(dayFirst);
  form.TableName(u"Ev");
  form.IDName(KeyNames({u"D"}));
  ASSERT_TRUE(form.OpenRSObj(cn)) << ToUtf8(form.GetErrMsg());
  ASSERT_TRUE(form.GetAllID());
  form.RelativeObj(u"D", key_, 1);
  form.RelativeObj(u"Name", name_, 1);
  ASSERT_TRUE(form.Move(-1));
  ASSERT_TRUE(form.Show());
  EXPECT_EQ(Shown(key_), u"01/02/2024");  // the display format stays for the controls
  EXPECT_EQ(Shown(name_), u"Feb");
  EXPECT_NE(form.GetRSObj()->Source().find(testing::Spelled(*cn, u"{D}='2024-02-01'")), std::u16string::npos)
      << ToUtf8(form.GetRSObj()->Source());

  name_->Put(u"Text", Variant(u"Feb2"));
  ASSERT_TRUE(form.Update()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Ev WHERE D='2024-02-01'"), "Feb2");
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Ev WHERE D='2024-01-02'"), "Jan");

  // Refresh finds the row again by its date, not by its display text.
  ASSERT_TRUE(form.Refresh());
  ASSERT_TRUE(form.Show());
  EXPECT_EQ(Shown(name_), u"Feb2");

  // The lookup reads the typed date in the display format: 01/02/2024 is
  // taken, 03/02/2024 is new and stored as 2024-02-03.
  key_->Put(u"Text", Variant(u"01/02/2024"));
  name_->Put(u"Text", Variant(u"again"));
  EXPECT_FALSE(form.Add());
  EXPECT_EQ(form.GetErrNo(), -999);
  key_->Put(u"Text", Variant(u"03/02/2024"));
  ASSERT_TRUE(form.Add()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Ev WHERE D='2024-02-03'"), "again");
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Ev"), "3");
}

// Keys that would end a literal written with only its quotes doubled, on a
// server that reads backslash escapes and on one that does not: PostgreSQL
// with standard_conforming_strings on and off, MariaDB with its default
// sql_mode (backslashes escape) and with NO_BACKSLASH_ESCAPES set by the
// host after connecting.
TEST_P(SqlValues, NoTypedKeyChangesWhatAStatementDoes) {
  const std::u16string keys[] = {
      u"x\\'; DROP TABLE Victim; --",
      u"x\\",
      u"a'b\\",
      u"\\\\'?",
      u"?\\'?;--",
      u"O'Neil",
      u"{fn UCASE('a')}",
      u"$$'$$",
      u"/*'*/",
      u"\\\r\n'",
      u"a\\b",
      u"end\\",
      u"x\\' Or 1=1 -- ",
  };
  struct Session {
    const char* name;
    const char16_t*
        statement;  // run by the host after connecting; none for the server's own setting
  };
  std::vector<Session> sessions{{"as the server starts", nullptr}};
  if (Postgres())
    sessions.push_back(
        {"standard_conforming_strings off", u"SET standard_conforming_strings = off"});
  if (Maria())
    sessions.push_back(
        {"NO_BACKSLASH_ESCAPES",
         u"SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"});
  for (const Session& session : sessions) {
    SCOPED_TRACE(session.name);
    db_->Exec(
        "DROP TABLE IF EXISTS K; DROP TABLE IF EXISTS Victim;"
        "CREATE TABLE Victim(x int); CREATE TABLE K(Code varchar(60) NOT NULL PRIMARY KEY, Name varchar(20));"
        "INSERT INTO K VALUES('A', 'first')");
    clsSQLDB form;
    ConnectionRef cn = db_->Connect();
    if (session.statement) cn->Execute(session.statement);
    form.TableName(u"K");
    form.IDName(KeyNames({u"Code"}));
    ASSERT_TRUE(form.OpenRSObj(cn)) << ToUtf8(form.GetErrMsg());
    ASSERT_TRUE(form.GetAllID());
    form.RelativeObj(u"Code", key_, 1);
    form.RelativeObj(u"Name", name_, 1);
    for (const std::u16string& key : keys) {
      SCOPED_TRACE(ToUtf8(key));
      key_->Put(u"Text", Variant(key));
      name_->Put(u"Text", Variant(u"new"));
      ASSERT_TRUE(form.Add()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
      // The row fetched is the row of that key, and it reads back exactly.
      EXPECT_EQ(form.GetRSObj()->GetField(Variant(u"Code")).Value().Text(), key);
      EXPECT_EQ(form.GetRSObj()->RecordCount(), 1);
      // A second Add of the same key is found by the lookup.
      EXPECT_FALSE(form.Add());
      EXPECT_EQ(form.GetErrNo(), -999);
      name_->Put(u"Text", Variant(u"changed"));
      ASSERT_TRUE(form.Update()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
    }
    EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Victim"), "0");  // still there
    EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM K WHERE Name='changed'"), std::to_string(std::size(keys)));
    EXPECT_EQ(db_->QueryOne("SELECT Name FROM K WHERE Code='A'"), "first");
    // Every key row browses to its own row.
    ASSERT_TRUE(form.Refresh());
    ASSERT_TRUE(form.Move(0));
    for (int32_t i = 0; i <= static_cast<int32_t>(std::size(keys)); ++i) {
      ASSERT_TRUE(form.Show());
      const Variant stored = form.GetRSObj()->GetField(Variant(u"Code")).Value();
      EXPECT_EQ(Shown(key_), stored.Text());
      EXPECT_EQ(form.GetRSObj()->RecordCount(), 1);
      form.Move(-1);
    }
  }
}

// The driver's own lookups of a table (its schema, its serial's sequence)
// quote the name as PostgreSQL reads it under either setting.
TEST_P(SqlValues, TableNamesWithBackslashesAreLookedUpAsWritten) {
  if (!Postgres()) GTEST_SKIP() << "SQLite reads no escapes in literals";
  db_->Exec("CREATE TABLE \"a\\b\"(id serial PRIMARY KEY, Name varchar(10))");
  ConnectionRef cn = db_->Connect();
  cn->Execute(u"SET standard_conforming_strings = off");
  auto rs = std::make_shared<Recordset>();
  rs->Open(u"Select * From \"a\\b\"", cn, adOpenStatic, adLockOptimistic);
  rs->AddNew();
  rs->GetField(Variant(u"Name")).Value(Variant(u"x"));
  rs->Update();
  EXPECT_EQ(rs->GetField(Variant(u"id")).Value().ToLong(), 1);
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM \"a\\b\" WHERE id=1"), "x");
}

// A row whose key holds Null opens, browses and saves.
TEST_P(SqlValues, NullKeysAreReachable) {
  // SQLite accepts Null in a primary key that is not an integer; elsewhere a
  // key field of the form need not be the table's primary key.
  db_->Exec(Postgres() || Maria()
                ? "CREATE TABLE N(Code varchar(10), Branch varchar(4), Name varchar(20))"
                : "CREATE TABLE N(Code text, Branch text, Name text, PRIMARY KEY(Code, Branch))");
  db_->Exec(
      "INSERT INTO N VALUES(NULL, NULL, 'both null');"
      "INSERT INTO N VALUES('A', NULL, 'branch null');"
      "INSERT INTO N VALUES('A', 'x', 'whole');");
  clsSQLDB form;
  ConnectionRef cn = db_->Connect();
  form.TableName(u"N");
  form.IDName(KeyNames({u"Code", u"Branch"}));
  form.OrderClause(u"Name");
  ASSERT_TRUE(form.OpenRSObj(cn)) << ToUtf8(form.GetErrMsg());
  ASSERT_TRUE(form.GetAllID());
  form.RelativeObj(u"Name", name_, 1);
  std::vector<std::u16string> seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(form.Show());
    EXPECT_EQ(form.GetRSObj()->RecordCount(), 1);
    seen.push_back(Shown(name_));
    form.Move(-1);
  }
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"both null", u"branch null", u"whole"}));
  EXPECT_NE(form.GetRSObj()->Source().find(testing::Spelled(*cn, u"{Code}='A' And {Branch}='x'")), std::u16string::npos);

  ASSERT_TRUE(form.Move(0));
  EXPECT_NE(form.GetRSObj()->Source().find(testing::Spelled(*cn, u"{Code} Is Null And {Branch} Is Null")), std::u16string::npos)
      << ToUtf8(form.GetRSObj()->Source());
  name_->Put(u"Text", Variant(u"saved"));
  ASSERT_TRUE(form.Update()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM N WHERE Code IS NULL"), "saved");
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM N WHERE Name='saved'"), "1");
  // Refresh returns to the Null key's row.
  ASSERT_TRUE(form.Refresh());
  ASSERT_TRUE(form.Show());
  EXPECT_EQ(Shown(name_), u"saved");
}

// A key holding U+0000: SQLite and MariaDB keep it, and browsing reaches
// that row; a typed one is refused before anything is looked up or written.
TEST_P(SqlValues, KeysHoldingNulAreReachedAndRefusedWhenTyped) {
  db_->Exec("CREATE TABLE K(Code varchar(10) NOT NULL PRIMARY KEY, Name varchar(20))");
  const std::string nulKey = Maria() ? "CONCAT('B', CHAR(0), 'x')" : "'B' || char(0) || 'x'";
  if (Postgres()) {
    db_->Exec("INSERT INTO K VALUES('A', 'a'); INSERT INTO K VALUES('C', 'c')");
  } else {
    db_->Exec("INSERT INTO K VALUES('A', 'a'), (" + nulKey + ", 'nul'), ('C', 'c')");
  }
  clsSQLDB form;
  ConnectionRef cn = db_->Connect();
  form.TableName(u"K");
  form.IDName(KeyNames({u"Code"}));
  ASSERT_TRUE(form.OpenRSObj(cn));
  ASSERT_TRUE(form.GetAllID());
  form.RelativeObj(u"Code", key_, 1);
  form.RelativeObj(u"Name", name_, 1);
  if (!Postgres()) {
    ASSERT_TRUE(form.Move(-1));
    ASSERT_TRUE(form.Show());
    EXPECT_EQ(Shown(name_), u"nul");
    EXPECT_EQ(Shown(key_), std::u16string(u"B\0x", 3));
    // Its row saves under the key it has.
    name_->Put(u"Text", Variant(u"nul2"));
    ASSERT_TRUE(form.Update()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
    EXPECT_EQ(db_->QueryOne("SELECT Name FROM K WHERE Code = " + nulKey), "nul2");
  }
  const int32_t before = form.GetRSCount();
  key_->Put(u"Text", Variant(std::u16string(u"D\0", 2)));
  name_->Put(u"Text", Variant(u"typed"));
  EXPECT_FALSE(form.Add());
  EXPECT_EQ(form.GetErrNo(), 0);
  EXPECT_NE(form.GetErrMsg().find(u"U+0000"), std::u16string::npos) << ToUtf8(form.GetErrMsg());
  EXPECT_EQ(form.GetRSCount(), before);
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM K WHERE Name='typed'"), "0");
  // Changing a key to one holding U+0000 is refused alike.
  ASSERT_TRUE(form.Move(0));
  ASSERT_TRUE(form.Show());
  key_->Put(u"Text", Variant(std::u16string(u"A\0", 2)));
  EXPECT_FALSE(form.Update());
  EXPECT_NE(form.GetErrMsg().find(u"U+0000"), std::u16string::npos);
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM K WHERE Code='A'"), "1");
}

// Every code unit of a text round-trips, a leading byte-order mark too;
// a lone surrogate, which no UTF-8 store holds, is refused, not replaced.
TEST_P(SqlValues, TextRoundTripsEveryCodeUnit) {
  db_->Exec("CREATE TABLE T(ID int NOT NULL PRIMARY KEY, Name varchar(20))");
  const std::u16string texts[] = {
      u"\uFEFFabc", u"\uFFFEabc", u"\uFEFF", u"a\uFEFF\uFFFE", u"\uFFFF\uFFFD", u"\U00020000\U0010FFFF", u"台北",
  };
  ConnectionRef cn = db_->Connect();
  auto rs = std::make_shared<Recordset>();
  rs->Open(u"Select * From T", cn, adOpenStatic, adLockOptimistic);
  int32_t id = 0;
  for (const std::u16string& text : texts) {
    rs->AddNew();
    rs->GetField(Variant(u"ID")).Value(Variant(++id));
    rs->GetField(Variant(u"Name")).Value(Variant(text));
    rs->Update();
    EXPECT_EQ(StoredHex("Name", "T", "ID=" + std::to_string(id)), Hex(ToUtf8(text))) << ToUtf8(text);
  }
  auto back = std::make_shared<Recordset>();
  back->Open(u"Select ID, Name From T Order By ID", cn);
  for (const std::u16string& text : texts) {
    ASSERT_FALSE(back->IsEOF());
    EXPECT_EQ(back->GetField(Variant(u"Name")).Value().Text(), text);
    back->MoveNext();
  }
  for (const std::u16string& lone : {std::u16string(1, char16_t{0xD800}), std::u16string(u"a") + char16_t{0xDFFF}}) {
    rs->AddNew();
    try {
      rs->GetField(Variant(u"Name")).Value(Variant(lone));
      ADD_FAILURE() << "a lone surrogate was accepted";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::DataConversion);
    }
    rs->CancelUpdate();
  }
}

// Dates and times round-trip on either side of 1899-12-30 (where serials
// count days down and the time of day up) and to the ends of the range.
TEST_P(SqlValues, DateTimesRoundTripAcrossTheEpoch) {
  db_->Exec(Postgres() ? "CREATE TABLE Dt(ID int NOT NULL PRIMARY KEY, At timestamp)"
                       : "CREATE TABLE Dt(ID int NOT NULL PRIMARY KEY, At datetime)");
  const struct {
    double serial;
    const char* stored;
  } cases[] = {
      {DateSerialFromParts(1850, 6, 1, 6, 0, 0), "1850-06-01 06:00:00"},
      {DateSerialFromParts(1899, 12, 29, 18, 30, 0), "1899-12-29 18:30:00"},
      {DateSerialFromParts(1899, 12, 30, 0, 0, 1), "1899-12-30 00:00:01"},
      {DateSerialFromParts(100, 1, 1, 12, 0, 0), "0100-01-01 12:00:00"},
      {DateSerialFromParts(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
  };
  ConnectionRef cn = db_->Connect();
  auto rs = std::make_shared<Recordset>();
  rs->Open(u"Select * From Dt", cn, adOpenStatic, adLockOptimistic);
  int32_t id = 0;
  for (const auto& c : cases) {
    rs->AddNew();
    rs->GetField(Variant(u"ID")).Value(Variant(++id));
    rs->GetField(Variant(u"At")).Value(Variant(DateValue{c.serial}));
    rs->Update();
    const std::string stored = db_->QueryOne(Postgres() ? "SELECT to_char(At, 'YYYY-MM-DD HH24:MI:SS') FROM Dt WHERE ID=" + std::to_string(id)
                                                        : "SELECT At FROM Dt WHERE ID=" + std::to_string(id));
    EXPECT_EQ(stored, c.stored);
  }
  rs->AddNew();
  EXPECT_THROW(rs->GetField(Variant(u"At")).Value(Variant(DateValue{1e300})), Failure);
  rs->CancelUpdate();
}

SQLDB_ALL_BACKENDS(SqlValues);

}  // namespace
}  // namespace sqldb::testing
