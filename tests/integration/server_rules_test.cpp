// What the servers do differently, as a form meets it on each backend:
// columns named with reserved words, an update that stores what the row
// already holds, keys the database numbers itself (skipping values, as a
// Galera cluster's auto_increment_increment makes them), and a duplicate
// that only the database can find.
#include <cctype>

#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

class ServerRules : public FormTest {
 protected:
  bool Sqlite() const { return GetParam() == "sqlite"; }
  bool Maria() const { return GetParam() == "mariadb"; }
  // A reserved word as the backend's own DDL must quote it to keep it
  // (in lower case on PostgreSQL, which folds the names the form's own
  // statements do not quote).
  std::string Quoted(std::string name) const {
    if (Maria()) return "`" + name + "`";
    if (GetParam() == "postgres")
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "\"" + name + "\"";
  }
  void Open(clsSQLDB& form, const char16_t* table, const char16_t* key) {
    cn_ = db_->Connect();
    form.TableName(table);
    form.IDName(KeyNames({key}));
    ASSERT_TRUE(form.OpenRSObj(cn_)) << ToUtf8(form.GetErrMsg());
    ASSERT_TRUE(form.GetAllID()) << ToUtf8(form.GetErrMsg());
  }
};

TEST_P(ServerRules, ColumnsNamedWithReservedWordsAreSaved) {
  db_->Exec("CREATE TABLE Note(Code varchar(10) NOT NULL PRIMARY KEY, " + Quoted("Desc") +
            " varchar(20), " + Quoted("Option") + " int, " + Quoted("Order") + " varchar(5))");
  db_->Exec("INSERT INTO Note VALUES('N1', 'first', 1, 'a')");
  Open(form_, u"Note", u"Code");
  auto code = MakeTextBox(u"c"), desc = MakeTextBox(u"d"), option = MakeTextBox(u"o"),
       order = MakeTextBox(u"r");
  form_.RelativeObj(u"Code", code, 1);
  form_.RelativeObj(u"Desc", desc, 1);
  form_.RelativeObj(u"Option", option, 1);
  form_.RelativeObj(u"Order", order, 1);
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(desc->Get(u"Text").ToText(), u"first");
  desc->Put(u"Text", Variant(u"changed"));
  option->Put(u"Text", Variant(u"2"));
  ASSERT_TRUE(form_.Update()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT " + Quoted("Desc") + " FROM Note WHERE Code='N1'"), "changed");
  EXPECT_EQ(db_->QueryOne("SELECT " + Quoted("Option") + " FROM Note WHERE Code='N1'"), "2");
  code->Put(u"Text", Variant(u"N2"));
  desc->Put(u"Text", Variant(u"second"));
  order->Put(u"Text", Variant(u"b"));
  ASSERT_TRUE(form_.Add()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT " + Quoted("Order") + " FROM Note WHERE Code='N2'"), "b");
  ASSERT_TRUE(form_.Delete()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Note"), "1");
}

// 20.004 typed into a numeric(12,2) holding 20.00: the server stores what
// it held, and the save is no refusal for another user's change.
TEST_P(ServerRules, AnUpdateThatStoresWhatTheRowHoldsIsSaved) {
  db_->Exec(
      "CREATE TABLE Price(Code varchar(10) NOT NULL PRIMARY KEY, Amount numeric(12,2), Name "
      "varchar(10))");
  db_->Exec("INSERT INTO Price VALUES('P1', 20.00, 'x')");
  Open(form_, u"Price", u"Code");
  auto amount = MakeTextBox(u"a"), name = MakeTextBox(u"n");
  form_.RelativeObj(u"Amount", amount, 1);
  form_.RelativeObj(u"Name", name, 1);
  // Each time as the row is read (a save keeps what was typed in the form's
  // row, not what the server rounded it to).
  for (const char16_t* typed : {u"20.004", u"20.001", u"20"}) {
    SCOPED_TRACE(ToUtf8(typed));
    ASSERT_TRUE(form_.ReGetRecords());
    ASSERT_TRUE(form_.Show());
    amount->Put(u"Text", Variant(typed));
    ASSERT_TRUE(form_.Update()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(form_.GetErrNo(), 0);
  }
  if (!Sqlite()) {
    EXPECT_EQ(db_->QueryOne("SELECT Amount FROM Price WHERE Code='P1'"), "20.00");
  }
  // Another user's change is still refused.
  ASSERT_TRUE(form_.ReGetRecords());
  ASSERT_TRUE(form_.Show());
  db_->Exec("UPDATE Price SET Amount = 30 WHERE Code='P1'");
  amount->Put(u"Text", Variant(u"21"));
  EXPECT_FALSE(form_.Update());
  EXPECT_EQ(form_.GetErrNo(), err::RowNotLocated);
}

// A key the database gives: the form shows the row that was stored, its key
// as the database numbered it, also where the numbers skip. With the key's
// box left empty (written as 0), MariaDB numbers the row itself, as it does
// for 0; the others store the 0.
TEST_P(ServerRules, ANewRowShowsTheKeyTheDatabaseGaveIt) {
  db_->Exec(Sqlite() ? "CREATE TABLE Ticket(ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(10))"
            : Maria() ? "CREATE TABLE Ticket(ID int AUTO_INCREMENT PRIMARY KEY, Name varchar(10))"
                      : "CREATE TABLE Ticket(ID serial PRIMARY KEY, Name varchar(10))");
  db_->Exec("INSERT INTO Ticket(Name) VALUES('first')");
  for (const bool boundKey : {false, true}) {
    SCOPED_TRACE(boundKey ? "the key in an empty box" : "the key not bound");
    clsSQLDB form;
    Open(form, u"Ticket", u"ID");
    if (Maria())
      cn_->Execute(u"SET SESSION auto_increment_increment = 3");  // as on a three-node cluster
    auto id = MakeTextBox(u"i"), name = MakeTextBox(u"n");
    if (boundKey) form.RelativeObj(u"ID", id, 1);
    form.RelativeObj(u"Name", name, 1);
    const bool numbered = !boundKey || Maria();
    std::vector<int64_t> ids;
    for (const char16_t* typed : {u"second", u"third"}) {
      SCOPED_TRACE(ToUtf8(typed));
      form.ClearRelative();
      name->Put(u"Text", Variant(std::u16string(typed) + (boundKey ? u"+" : u"")));
      ASSERT_TRUE(form.Add()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
      ASSERT_TRUE(form.Show());
      EXPECT_EQ(name->Get(u"Text").ToText(), std::u16string(typed) + (boundKey ? u"+" : u""));
      const std::string stored = db_->QueryOne("SELECT ID FROM Ticket WHERE Name='" +
                                               ToUtf8(name->Get(u"Text").ToText()) + "'");
      EXPECT_EQ(ToUtf8(form.GetRSObj()->GetField(Variant(u"ID")).Value().ToText()), stored);
      if (boundKey) {
        EXPECT_EQ(ToUtf8(id->Get(u"Text").ToText()), stored);
      }
      ids.push_back(std::stoll(stored));
      if (!numbered) break;  // a second 0 is a duplicate
    }
    if (numbered) {
      EXPECT_EQ(ids[1] - ids[0], Maria() ? 3 : 1);
    } else {
      EXPECT_EQ(ids[0], 0);
    }
    // The key list reaches the rows stored.
    ASSERT_TRUE(form.Move(0));
    ASSERT_TRUE(form.Show());
    EXPECT_NE(name->Get(u"Text").ToText(), u"");
    ASSERT_TRUE(form.Move(-1));
    ASSERT_TRUE(form.Show());
    EXPECT_NE(name->Get(u"Text").ToText(), u"");
  }
}

// A unique column the key lookup does not cover: the database refuses the
// duplicate, and the form reports it as one, with nothing stored or pending.
TEST_P(ServerRules, ADuplicateOnlyTheDatabaseFindsIsReportedAsOne) {
  db_->Exec(
      "CREATE TABLE Member(Code varchar(10) NOT NULL PRIMARY KEY, Mail varchar(40) NOT NULL "
      "UNIQUE)");
  db_->Exec("INSERT INTO Member VALUES('M1', 'a@x'), ('M2', 'b@x')");
  Open(form_, u"Member", u"Code");
  auto code = MakeTextBox(u"c"), mail = MakeTextBox(u"m");
  form_.RelativeObj(u"Code", code, 1);
  form_.RelativeObj(u"Mail", mail, 1);
  code->Put(u"Text", Variant(u"M3"));
  mail->Put(u"Text", Variant(u"a@x"));
  EXPECT_FALSE(form_.Add());
  EXPECT_EQ(form_.GetErrNo(), err::DuplicateKey);
  EXPECT_EQ(form_.GetErrMsg(), u"編號已重複,無法再存檔了!");
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Member"), "2");
  EXPECT_EQ(form_.GetRSObj()->EditMode(), adEditNone);
  EXPECT_EQ(form_.GetRSCount(), 2);
  // The same on an update of another row.
  ASSERT_TRUE(form_.Move(0));
  ASSERT_TRUE(form_.Show());
  mail->Put(u"Text", Variant(u"b@x"));
  EXPECT_FALSE(form_.Update());
  EXPECT_EQ(form_.GetErrNo(), err::DuplicateKey);
  EXPECT_EQ(db_->QueryOne("SELECT Mail FROM Member WHERE Code='M1'"), "a@x");
}

// A key the database calls the same as another (MariaDB's default
// collation ignores letter case and trailing blanks): the key check refuses
// it before saving, a row takes another spelling of its own key, and Find
// finds the row by either spelling; elsewhere they are other keys.
TEST_P(ServerRules, KeysTheDatabaseCallsTheSameAreTheSameKey) {
  db_->Exec("CREATE TABLE Code(K varchar(10) NOT NULL PRIMARY KEY, Name varchar(10))");
  db_->Exec("INSERT INTO Code VALUES('C04', 'x'), ('C05', 'y')");
  Open(form_, u"Code", u"K");
  auto key = MakeTextBox(u"k"), name = MakeTextBox(u"n");
  form_.RelativeObj(u"K", key, 1);
  form_.RelativeObj(u"Name", name, 1);
  for (const char16_t* typed : {u"c04", u"C04  "}) {
    SCOPED_TRACE(ToUtf8(typed));
    key->Put(u"Text", Variant(typed));
    name->Put(u"Text", Variant(u"new"));
    const bool added = form_.Add();
    if (Maria()) {
      EXPECT_FALSE(added);
      EXPECT_EQ(form_.GetErrNo(), -999);
    } else {
      EXPECT_TRUE(added) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
    }
  }
  if (!Maria()) return;
  ASSERT_TRUE(form_.Find(u"K", u"c04"));
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(name->Get(u"Text").ToText(), u"x");
  key->Put(u"Text", Variant(u"c04"));  // the same key, spelled otherwise
  ASSERT_TRUE(form_.Update()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT K FROM Code WHERE Name='x'"), "c04");
  ASSERT_TRUE(form_.Find(u"K", u"C04 "));
  EXPECT_EQ(form_.GetRSObj()->GetField(Variant(u"K")).Value().ToText(), u"c04");
  EXPECT_EQ(form_.GetRSCount(), 2);
}

SQLDB_ALL_BACKENDS(ServerRules);

}  // namespace
}  // namespace sqldb::testing
