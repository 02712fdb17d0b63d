// Find: comparison modes and directions, the criterion as a plain value,
// agreement with the database's own comparisons, and the miss that loads
// the key list again.
#include "platform/drivers/driver.h"
#include "platform/recordset/core.h"
#include "sqldb/property_control.h"
#include "support/form_fixture.h"
#include "support/object_peer.h"

namespace sqldb::testing {
namespace {

class Finding : public FormTest {
 protected:
  // Keys that a criterion written as criteria syntax would misread, and
  // pairs that tell the databases' comparisons apart (letter case, code
  // point order of a full-width form and a character beyond the BMP).
  void InsertKeys() {
    static const char* const keys[] = {"C01",  "C02", "C03", "C04", "C05", "O'Neil", "o'neil",
                                       "50%",  "500", "A*B", "AxB", "[x]", "ab",     "AB",
                                       "xaby", "É1",  "é2",  "（",  "𠀀"};
    std::string sql;
    for (const char* key : keys) {
      sql +=
          "INSERT INTO Customer(CustNo, Name, Area, Qty) VALUES('" + Quoted(key) + "','n','N',1);";
    }
    db_->Exec(sql);
  }
  static std::string Quoted(std::string_view value) {
    std::string out;
    for (char c : value) {
      out += c;
      if (c == '\'') out += c;
    }
    return out;
  }
  // What the database itself finds: the first (or last) key, in the key
  // list's order, that compares with value, or "<none>". A pattern of mode 8
  // goes to the database's Like with its wildcards in the database's own
  // spelling (* as %, ? as _); sets ([a-z]) it has no spelling for.
  std::string DatabaseFinds(int mode, const std::string& value, bool last,
                            const std::string& column = "CustNo", const std::string& table = "Customer") {
    return db_->QueryOne("SELECT " + column + " FROM " + table + " WHERE " + Condition(mode, value, column) +
                         " ORDER BY " + column + (last ? " DESC" : ""));
  }
  static std::string Condition(int mode, const std::string& value, const std::string& column) {
    static const char* const ops[] = {"=", "<", "=", "<=", ">", "<>", ">=", "="};
    if (mode != 8)
      return column + " " + ops[mode >= 1 && mode <= 7 ? mode : 0] + " '" + Quoted(value) + "'";
    std::string pattern;
    for (char c : value) {
      if (c == '\\') pattern += '\\';
      pattern += c == '*' ? '%' : c == '?' ? '_' : c;
    }
    return column + " LIKE '%" + Quoted(pattern) + "%' ESCAPE '\\'";
  }
};

TEST_P(Finding, EveryModeAndDirectionAgreesWithTheDatabase) {
  InsertKeys();
  OpenCustomers();
  struct Case {
    int16_t mode;
    int16_t direction;
    const char* value;
    const char* expected = nullptr;  // where the database's Like has no spelling: the key
  } cases[] = {
      {2, 1, "C03"}, {2, 0, "C03"},    {1, 1, "C03"},    {1, 0, "C03"}, {3, 0, "C03"},
      {4, 1, "C03"}, {4, 0, "C03"},    {5, 1, "C01"},    {6, 0, "C03"}, {6, 1, "C03"},
      {7, 1, "C04"}, {9, 1, "C05"},    {-1, 1, "C02"},   {6, 7, "C03"}, {8, 1, "C0"},
      {8, 0, "C0"},  {2, 1, "O'Neil"}, {2, 1, "o'neil"}, {8, 1, "'N"},  {8, 1, "50%"},
      {8, 1, "%"},   {2, 1, "50%"},    {8, 1, "A*B"},    {8, 1, "*"},   {2, 1, "A*B"},
      {8, 1, "["},   {2, 1, "[x]"},    {8, 1, "ab"},     {8, 0, "ab"},  {8, 1, "é"},
      {8, 1, "É"},   {1, 0, "é2"},     {4, 1, "（"},     {6, 0, "（"},  {1, 0, "𠀀"},
      {2, 1, "𠀀"},  {2, 1, "none"},   {8, 1, "zz"},     {4, 1, "𠀀"},  {8, 1, ""},
      {2, 1, ""},    {8, 1, "x*B"},    {8, 1, "x%B"},    {8, 1, "0%"},  {8, 1, "O'N"},
      // The host's wildcards: any run, any one character, sets.
      {8, 1, "C0?"}, {8, 0, "C_4"},    {8, 1, "A?B"},    {8, 1, "C?5"}, {8, 0, "?"},
      {8, 1, "[x]", "AxB"},            {8, 1, "C0[3-4]", "C03"},        {8, 0, "C0[3-4]", "C04"},
      {8, 1, "[!C5A]0", "500"},        {8, 1, "[*]", "A*B"},            {8, 1, "50[%]", "50%"},
      {8, 1, "[[]", "[x]"},            {2, 1, "C0?"},    {2, 1, "C0[1-5]"},
  };
  for (const Case& c : cases) {
    const bool last = c.direction == 0 && c.mode != 2;
    const std::string expected = c.expected ? c.expected : DatabaseFinds(c.mode, c.value, last);
    ASSERT_TRUE(form_.Find(u"CustNo", u"C02"));  // current before each search
    const bool found = form_.Find(u"CustNo", FromUtf8(c.value), c.mode, c.direction);
    const std::string where =
        std::to_string(c.mode) + "/" + std::to_string(c.direction) + " " + c.value;
    EXPECT_EQ(found, expected != "<none>") << where << " " << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(ToUtf8(CurrentKey()), found ? expected : "C02") << where;
    EXPECT_EQ(form_.GetErrNo(), 0) << where;
    EXPECT_EQ(form_.GetErrMsg(), u"") << where;
    EXPECT_EQ(form_.GetRSCount(), 19) << where;
  }
}

TEST_P(Finding, StartsAtTheTopAndAsksForAnIndexOnce) {
  InsertCustomers(5);
  OpenCustomers();
  clsSQLDBTestPeer peer(form_);
  ASSERT_TRUE(form_.Move(-2));
  for (bool allCase : {true, false, true}) {
    EXPECT_TRUE(form_.Find(u"CustNo", u"C0", 8, 1, allCase));
    EXPECT_EQ(CurrentKey(), u"C01");
    EXPECT_EQ(peer.Keys()
                  ->GetField(Variant(u"CustNo"))
                  .GetProperties()
                  .Item(Variant(u"Optimize"))
                  .Value(),
              Variant(true));
  }
  EXPECT_TRUE(form_.Find(u"CustNo", u"C0", 6, 0));
  EXPECT_EQ(CurrentKey(), u"C05");
  EXPECT_EQ(form_.GetRSPosition(), 5);
  // The full row of the found key is fetched.
  EXPECT_EQ(form_.Value(u"Name").ToText(), u"客戶5");
}

TEST_P(Finding, FailuresBeforeAndDuringTheSearch) {
  clsSQLDB fresh;
  EXPECT_FALSE(fresh.Find(u"CustNo", u"C01"));  // no key list at all
  EXPECT_EQ(fresh.GetErrMsg(), u"");
  EXPECT_EQ(fresh.GetErrNo(), err::ObjectNotSet);
  // Nothing was opened by it: no key list, no current row.
  EXPECT_EQ(fresh.GetRSObj(), nullptr);
  EXPECT_EQ(fresh.GetRSPosition(), -1);
  EXPECT_EQ(fresh.GetRSCount(), 0);
  EXPECT_TRUE(fresh.IsZeroRecords());

  OpenCustomers();  // no rows
  EXPECT_FALSE(form_.Find(u"CustNo", u"C01"));
  EXPECT_EQ(form_.GetErrMsg(), u"");
  EXPECT_EQ(form_.GetErrNo(), err::NoCurrentRecord);

  InsertCustomers(3);
  ASSERT_TRUE(form_.RecoverRS(u"", u"", false));
  ASSERT_EQ(CurrentKey(), u"C01");
  EXPECT_FALSE(form_.Find(u"Name", u"客戶2"));  // not a column of the key list
  EXPECT_EQ(form_.GetErrMsg(), u"");
  EXPECT_EQ(form_.GetErrNo(), err::ItemNotFound);
  EXPECT_EQ(CurrentKey(), u"C01");
}

// A form keyed by a number column.
class FindingNumbers : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    db_->Exec(
        "CREATE TABLE Item(ItemNo int NOT NULL PRIMARY KEY, Name varchar(20));"
        "INSERT INTO Item VALUES(5,'five');INSERT INTO Item VALUES(100,'hundred');"
        "INSERT INTO Item VALUES(1000,'thousand');INSERT INTO Item VALUES(-7,'minus');");
    cn_ = db_->Connect();
    form_.TableName(u"Item");
    form_.IDName(KeyNames({u"ItemNo"}));
    ASSERT_TRUE(form_.OpenRSObj(cn_));
    ASSERT_TRUE(form_.GetAllID());
  }
  std::u16string Item() { return form_.Value(u"ItemNo").ToText(); }
};

TEST_P(FindingNumbers, NumbersGoInAsWrittenAndAnythingElseAsAValue) {
  struct Case {
    const char16_t* criterion;
    int16_t mode, direction;
    bool found;
    const char16_t* item;  // after the call
    int32_t number;        // of the error record
  } cases[] = {
      {u"100", 2, 1, true, u"100", 0},
      {u"1e2", 2, 1, true, u"100", 0},
      {u"+5", 2, 1, true, u"5", 0},
      {u"-7", 2, 1, true, u"-7", 0},
      {u"99.5", 4, 1, true, u"100", 0},
      {u"100", 4, 0, true, u"1000", 0},
      {u"100", 8, 1, true, u"100", 0},  // the text form equals, no wildcards added
      {u"10", 8, 1, false, u"-7", 0},   // a miss: back on the first row, where it was
      {u"1*", 8, 1, true, u"100", 0},   // a pattern on the text form of the number
      {u"1?0", 8, 0, true, u"100", 0},
      {u"?", 8, 1, true, u"5", 0},
      {u"[!-]*0", 8, 1, true, u"100", 0},
      {u" 5 ", 2, 1, true, u"5", 0},    // a numeric text, quoted, read as a number
      {u"abc", 2, 1, false, u"-7", err::InvalidArgument},
      {u"5 Or ItemNo > 0", 2, 1, false, u"-7", err::InvalidArgument},
      {u"5'", 2, 1, false, u"-7", err::InvalidArgument},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(form_.Move(0));
    EXPECT_EQ(form_.Find(u"ItemNo", c.criterion, c.mode, c.direction), c.found)
        << ToUtf8(c.criterion);
    EXPECT_EQ(Item(), c.item) << ToUtf8(c.criterion);
    EXPECT_EQ(form_.GetErrNo(), c.number) << ToUtf8(c.criterion);
    if (c.number != 0) {
      // A value that is no number of the column is said to be so.
      EXPECT_NE(form_.GetErrMsg().find(u"does not fit"), std::u16string::npos)
          << ToUtf8(form_.GetErrMsg());
    }
  }
}

TEST_P(Finding, AMissLoadsTheKeyListAgainAndStaysPut) {
  InsertCustomers(5);
  OpenCustomers();
  clsSQLDB other;  // another user on another connection
  other.TableName(u"Customer");
  other.IDName(KeyNames({u"CustNo"}));
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(other.OpenRSObj(cn));
  ASSERT_TRUE(other.GetAllID());
  ASSERT_TRUE(other.Execute(u"INSERT INTO Customer(CustNo, Name) VALUES('C07', 'new')"));
  ASSERT_TRUE(other.Execute(u"DELETE FROM Customer WHERE CustNo='C05'"));

  ASSERT_TRUE(form_.Move(3));  // C04
  // The row the other user added is found on the first search.
  EXPECT_TRUE(form_.Find(u"CustNo", u"C07"));
  EXPECT_EQ(CurrentKey(), u"C07");
  EXPECT_EQ(form_.Value(u"Name").ToText(), u"new");
  EXPECT_EQ(form_.GetRSCount(), 5);  // C05 left the list with the reload
  // A key whose row the other user deleted is no match: the search goes on
  // in the reloaded list.
  ASSERT_TRUE(other.Execute(u"DELETE FROM Customer WHERE CustNo='C03'"));
  ASSERT_TRUE(form_.Move(0));
  EXPECT_TRUE(form_.Find(u"CustNo", u"C03", 6));
  EXPECT_EQ(CurrentKey(), u"C04");
  EXPECT_EQ(form_.GetRSCount(), 4);
  // Nothing matches: False with a clear record, on the row the user was on.
  ASSERT_TRUE(form_.Move(-1));
  EXPECT_EQ(CurrentKey(), u"C07");
  EXPECT_FALSE(form_.Find(u"CustNo", u"C99"));
  EXPECT_EQ(form_.GetErrNo(), 0);
  EXPECT_EQ(form_.GetErrMsg(), u"");
  EXPECT_EQ(CurrentKey(), u"C07");
  EXPECT_EQ(form_.GetRSPosition(), 4);
  // When that row is gone too, the first row.
  ASSERT_TRUE(other.Execute(u"DELETE FROM Customer WHERE CustNo='C07'"));
  EXPECT_FALSE(form_.Find(u"CustNo", u"C99"));
  EXPECT_EQ(CurrentKey(), u"C01");
  EXPECT_EQ(form_.GetRSCount(), 3);
}

// The first search finds a key whose row another user deleted, or nothing,
// and the reload of the key list fails (the column the list is ordered by
// is gone): the form stays exactly where it was, the key list on the row
// shown and that row current, so that the user's edit saves that row.
TEST_P(Finding, ASearchWhoseReloadFailsLeavesTheFormOnTheRowShown) {
  InsertCustomers(5);
  form_.OrderClause(u"Area, CustNo");
  OpenCustomers();
  auto name = controls::MakeTextBox(u"txtName");
  form_.RelativeObj(u"Name", name, 1);
  ASSERT_TRUE(form_.Move(3));  // N: C01 C03 C05, S: C02 C04
  ASSERT_EQ(CurrentKey(), u"C02");
  db_->Exec("DELETE FROM Customer WHERE CustNo='C04'");
  db_->Exec("ALTER TABLE Customer DROP COLUMN Area");
  for (const char16_t* wanted : {u"C04", u"C99"}) {  // a deleted row's key, a miss
    SCOPED_TRACE(ToUtf8(wanted));
    const RecordsetRef shown = form_.GetRSObj();
    ASSERT_TRUE(form_.Show());
    EXPECT_FALSE(form_.Find(u"CustNo", wanted));
    EXPECT_NE(form_.GetErrNo(), 0);
    EXPECT_NE(form_.GetErrMsg().find(u"rea"), std::u16string::npos) << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(form_.GetRSPosition(), 4);
    EXPECT_EQ(form_.GetRSCount(), 5);  // the list it had
    EXPECT_EQ(form_.GetRSObj(), shown);
    EXPECT_EQ(CurrentKey(), u"C02");
  }
  name->Put(u"Text", Variant(u"改了"));
  ASSERT_TRUE(form_.Update()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C02'"), "改了");
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM Customer WHERE CustNo='C05'"), "客戶5");
}

TEST_P(Finding, AReloadKeepsTheFilterOfRecoverRS) {
  InsertCustomers(6);
  OpenCustomers();
  ASSERT_TRUE(form_.RecoverRS(u"Area='N'", u"", false));
  ASSERT_EQ(form_.GetRSCount(), 3);
  EXPECT_FALSE(form_.Find(u"CustNo", u"C02"));  // in area S
  EXPECT_EQ(form_.GetRSCount(), 3);
  EXPECT_TRUE(form_.Find(u"CustNo", u"C05"));
}

TEST_P(FindingNumbers, ARefusedSearchLeavesTheFormWhereItWas) {
  ASSERT_TRUE(form_.Move(-2));
  ASSERT_EQ(Item(), u"1000");
  EXPECT_FALSE(form_.Find(u"ItemNo", u"abc", 4));
  EXPECT_EQ(form_.GetErrNo(), err::InvalidArgument);
  EXPECT_EQ(form_.GetRSPosition(), 4);  // the key list agrees with the row shown
  EXPECT_EQ(Item(), u"1000");
  ASSERT_TRUE(form_.Move(-3));
  EXPECT_EQ(Item(), u"100");
}

// A form keyed by a text column that the database compares in its own way:
// SQLite's NOCASE and RTRIM collations and plain BINARY, PostgreSQL's
// char(n) and text. Each search finds what the database's own comparison
// of that column finds.
class FindingCollatedKeys : public Finding {
 protected:
  struct KeyColumn {
    const char* type;
    std::vector<const char*> keys;
  };
  std::vector<KeyColumn> Columns() const {
    if (GetParam() == "sqlite")
      return {{"varchar(8) COLLATE NOCASE", {"ab", "Ab1", "C04", "é1", "É2", "_x", "ab ", "x"}},
              {"varchar(8) COLLATE RTRIM", {"ab", "Ab", "c04", "C04", "x  ", "ab1", " ab"}},
              {"varchar(8)", {"ab", "ab ", "AB", "c04", "C04", "x"}}};
    return {{"char(8)", {"ab", "AB", "ab c", "c04", "C04", " ab", "x"}},
            {"text", {"ab", "ab ", "AB", "c04", "C04", "x"}}};
  }
  void OpenCode(const KeyColumn& column) {
    db_->Exec("DROP TABLE IF EXISTS Code");
    db_->Exec(std::string("CREATE TABLE Code(K ") + column.type + " NOT NULL PRIMARY KEY, Name varchar(20))");
    for (const char* key : column.keys)
      db_->Exec("INSERT INTO Code VALUES('" + Quoted(key) + "', 'n')");
    cn_ = db_->Connect();
    form_.TableName(u"Code");
    form_.IDName(KeyNames({u"K"}));
    ASSERT_TRUE(form_.OpenRSObj(cn_));
    ASSERT_TRUE(form_.GetAllID());
  }
  std::string Key() {
    auto rs = form_.GetRSObj();
    if (!rs || rs->IsEOF() || rs->IsBOF()) return "<none>";
    return ToUtf8(rs->GetField(Variant(u"K")).Value().ToText());
  }
};

TEST_P(FindingCollatedKeys, EverySearchFindsWhatTheDatabaseFinds) {
  const char* const values[] = {"ab", "ab ", "AB", "Ab  ", " ab", "c04", "C04", "C04 ", "É1", "é2",
                                "x", "X  ", "_X", "zz", "b", "4"};
  for (const KeyColumn& column : Columns()) {
    SCOPED_TRACE(column.type);
    OpenCode(column);
    for (int16_t mode : {2, 5, 1, 3, 4, 6, 8}) {
      for (int16_t direction : {1, 0}) {
        for (const char* value : values) {
          const bool last = direction == 0 && mode != 2;
          const std::string expected = DatabaseFinds(mode, value, last, "K", "Code");
          const std::string where = std::to_string(mode) + "/" + std::to_string(direction) + " '" + value + "'";
          ASSERT_TRUE(form_.Move(0));
          const std::string before = Key();
          EXPECT_EQ(form_.Find(u"K", FromUtf8(value), mode, direction), expected != "<none>") << where;
          EXPECT_EQ(Key(), expected != "<none>" ? expected : before) << where;
          EXPECT_EQ(form_.GetErrNo(), 0) << where;
        }
      }
    }
  }
}

// Another user rewrites a key in a form the database calls the same key
// ('c04' for C04 under NOCASE, 'ab  ' for 'ab' under RTRIM): Refresh, and a
// search that misses, return to that row.
TEST_P(FindingCollatedKeys, RefreshAndAMissReturnToTheRowTheDatabaseCallsTheSame) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "PostgreSQL stores one form of each char(n) and text key";
  const struct {
    KeyColumn column;
    const char* on;
    const char* rewritten;
    int position;  // of the row in the reloaded list
  } cases[] = {
      {{"varchar(8) COLLATE NOCASE", {"ab", "C04", "x"}}, "C04", "c04", 2},
      {{"varchar(8) COLLATE RTRIM", {"a", "ab", "x"}}, "ab", "ab  ", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column.type);
    OpenCode(c.column);
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(form_.Find(u"K", FromUtf8(c.on)));
      db_->Exec("UPDATE Code SET K = '" + std::string(round ? c.on : c.rewritten) + "' WHERE K = '" + c.on + "'");
      if (round == 0) {
        EXPECT_TRUE(form_.Refresh());
      } else {
        EXPECT_FALSE(form_.Find(u"K", u"zz"));  // a miss: the list is loaded again
        EXPECT_EQ(form_.GetErrNo(), 0);
      }
      EXPECT_EQ(form_.GetRSPosition(), c.position) << round;
      EXPECT_EQ(Key(), round ? c.on : c.rewritten) << round;
    }
  }
}

SQLDB_ALL_BACKENDS(FindingCollatedKeys);

// A database whose collation ignores letter case and trailing blanks, as
// SQL Server's usual ones do: SQLite underneath, reporting the broad Like
// rule and, for every text column, the broad padding collation.
class CaseBlindDriver : public drivers::Driver {
 public:
  explicit CaseBlindDriver(std::unique_ptr<drivers::Driver> real) : real_(std::move(real)) {}
  std::u16string DbmsName() const override { return u"Microsoft SQL Server"; }
  drivers::LikeCase TextLikeCase() const override { return drivers::LikeCase::Broad; }
  bool Query(std::u16string_view s, drivers::RowSink& sink) override {
    Relabel relabel(sink);
    return real_->Query(s, relabel);
  }
  bool QueryWith(std::u16string_view s, const std::vector<Variant>& p,
                 drivers::RowSink& sink) override {
    return real_->QueryWith(s, p, sink);
  }
  int64_t Execute(std::u16string_view s, const std::vector<Variant>& p) override {
    return real_->Execute(s, p);
  }
  Variant LastIdentity(std::u16string_view t, std::u16string_view c) override {
    return real_->LastIdentity(t, c);
  }
  void BeginTransaction() override { real_->BeginTransaction(); }
  void Commit() override { real_->Commit(); }
  void Rollback() override { real_->Rollback(); }
  drivers::TableSchema DescribeTable(std::u16string_view t) override {
    return real_->DescribeTable(t);
  }
  std::u16string QuoteIdentifier(std::u16string_view n) const override {
    return real_->QuoteIdentifier(n);
  }
  void Close() override { real_->Close(); }

 private:
  // Passes the rows on, the text columns described as case-blind.
  class Relabel : public drivers::RowSink {
   public:
    explicit Relabel(drivers::RowSink& to) : to_(to) {}
    void Columns(std::vector<drivers::ColumnInfo> columns) override {
      for (drivers::ColumnInfo& c : columns)
        if (c.type == adVarChar || c.type == adVarWChar || c.type == adChar || c.type == adWChar)
          c.collation = drivers::Collation{drivers::LikeCase::Broad, true};
      to_.Columns(std::move(columns));
    }
    void SharedColumns(const std::shared_ptr<const std::vector<drivers::ColumnInfo>>& columns) override {
      Columns(*columns);
    }
    void Null(size_t c) override { to_.Null(c); }
    void Integer(size_t c, int64_t v) override { to_.Integer(c, v); }
    void Real(size_t c, double v) override { to_.Real(c, v); }
    void Text(size_t c, std::string_view v) override { to_.Text(c, v); }
    void Text16(size_t c, std::u16string_view v) override { to_.Text16(c, v); }
    void Blob(size_t c, const void* d, size_t n) override { to_.Blob(c, d, n); }
    void EndRow() override { to_.EndRow(); }

   private:
    drivers::RowSink& to_;
  };
  std::unique_ptr<drivers::Driver> real_;
};

TEST(FindingCaseBlind, EveryComparisonIgnoresCaseAndTrailingBlanksAsTheDatabaseDoes) {
  auto db = MakeTestDatabase("sqlite");
  db->Exec(
      "CREATE TABLE Customer(CustNo varchar(10) NOT NULL PRIMARY KEY, Name varchar(20));"
      "INSERT INTO Customer VALUES('AB1', 'x');INSERT INTO Customer VALUES('É2', 'y');"
      "INSERT INTO Customer VALUES('ｘ3', 'z')");
  ConnectionRef cn = db->Connect();
  cn->Core().Attach(
      std::make_unique<CaseBlindDriver>(drivers::OpenDriver(db->ConnectionString(), Settings{})));
  clsSQLDB form;
  form.TableName(u"Customer");
  form.IDName(KeyNames({u"CustNo"}));
  ASSERT_TRUE(form.OpenRSObj(cn));
  ASSERT_TRUE(form.GetAllID());
  auto key = [&] { return form.Value(u"CustNo").ToText(); };
  EXPECT_TRUE(form.Find(u"CustNo", u"é", 8));
  EXPECT_EQ(key(), u"É2");
  EXPECT_TRUE(form.Find(u"CustNo", u"Ｘ", 8));  // full-width Latin
  EXPECT_EQ(key(), u"ｘ3");
  EXPECT_TRUE(form.Find(u"CustNo", u"ab", 8));
  EXPECT_EQ(key(), u"AB1");
  // = and the order modes compare as the server: 'ab1' = 'AB1 ' there.
  struct Case {
    const char16_t* value;
    int16_t mode;
    const char16_t* found;  // nullptr: no match
  } cases[] = {
      {u"ab1", 2, u"AB1"},  {u"AB1  ", 2, u"AB1"}, {u"é2", 2, u"É2"}, {u"Ｘ3", 2, u"ｘ3"},
      {u"ab1 ", 5, u"É2"},  {u"ab1", 4, u"É2"},    {u"é2", 3, u"AB1"}, {u"É2 ", 6, u"É2"},
      {u"ab", 2, nullptr},  {u" ab1", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.value));
    ASSERT_TRUE(form.Move(-2));
    EXPECT_EQ(form.Find(u"CustNo", c.value, c.mode), c.found != nullptr);
    EXPECT_EQ(key(), c.found ? c.found : u"ｘ3");  // a miss stays on the last row
  }
}

SQLDB_ALL_BACKENDS(Finding);
SQLDB_ALL_BACKENDS(FindingNumbers);

}  // namespace
}  // namespace sqldb::testing
