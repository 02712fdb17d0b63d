// Every key finds its own row: a walk of every key of a table gives, at each
// position, the row the database itself finds for that key with "Where key
// = ?", and Update, Refresh and Delete there touch that row and no other,
// for keys of every kind (texts with quotes, backslashes, blanks, Chinese and
// U+0000; char(n); integers past 2^32; numerics past 2^53 and with ten
// places; dates and date-times with and without fractions; SQLite's several
// texts of one moment; keys of two and four columns mixing these; names that
// are reserved words), on each backend, under a standing filter with Or.
#include <algorithm>
#include <tuple>

#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

struct KeyColumn {
  const char* host;    // as the form's host writes it
  const char* sqlite;  // its declaration, name included
  const char* postgres;
  const char* mariadb = nullptr;  // none: PostgreSQL's
};

struct KeyCase {
  const char* title;
  const char* hostTable;
  const char* sqliteTable;  // as the side channel writes it
  const char* postgresTable;
  std::vector<KeyColumn> keys;
  std::vector<std::vector<const char*>> sqliteRows;    // the key values as SQL
  std::vector<std::vector<const char*>> postgresRows;  // none: the case is SQLite's own
  // MariaDB's, where they differ from PostgreSQL's (its texts ignore
  // trailing blanks; its names quote in backticks). PostgreSQL's rows are
  // written for MariaDB with each backslash doubled, as its literals need.
  const char* mariadbTable = nullptr;
  std::vector<std::vector<const char*>> mariadbRows = {};
  // Whether Find is walked on the first key column by the text each key
  // shows (numbers, whose order is the same to the form and the database).
  bool findByText = false;
};

// clang-format off
const std::vector<KeyCase>& Cases() {
  static const std::vector<KeyCase> cases = {
      {"Texts", "KT", "KT", "KT", {{"K", "K varchar(30)", "K varchar(30)"}},
       {{"'O''Neil'"}, {"'a\\b'"}, {"'end\\'"}, {"'x\\'' Or 1=1 -- '"}, {"'ab '"}, {"'ab'"}, {"'客戶一'"},
        {"'a?b'"}, {"''"}, {"'A' || char(0) || 'B'"}, {"'A'"}},
       {{"'O''Neil'"}, {"'a\\b'"}, {"'end\\'"}, {"'x\\'' Or 1=1 -- '"}, {"'ab '"}, {"'ab'"}, {"'客戶一'"},
        {"'a?b'"}, {"''"}, {"'A'"}},
       nullptr,
       {{"'O''Neil'"}, {"'a\\\\b'"}, {"'end\\\\'"}, {"'x\\\\'' Or 1=1 -- '"}, {"'ab'"}, {"'客戶一'"},
        {"'a?b'"}, {"''"}, {"'A'"}, {"'A\\0B'"}}},
      {"FixedWidth", "KT", "KT", "KT", {{"K", "K char(6)", "K char(6)"}},
       {{"'ab'"}, {"'a'"}, {"'abc'"}, {"'ab''c'"}, {"'客'"}, {"'ab '"}},
       {{"'ab'"}, {"'a'"}, {"'abc'"}, {"'ab''c'"}, {"'客'"}}},
      {"Integers", "KT", "KT", "KT", {{"K", "K int", "K int"}},
       {{"-5"}, {"0"}, {"7"}, {"2147483647"}, {"-2147483648"}},
       {{"-5"}, {"0"}, {"7"}, {"2147483647"}, {"-2147483648"}}, nullptr, {}, true},
      {"BigIntegers", "KT", "KT", "KT", {{"K", "K bigint", "K bigint"}},
       {{"4294967296"}, {"4294967297"}, {"-4294967297"}, {"9007199254740993"}, {"9223372036854775807"}, {"9007199254740992"}},
       {{"4294967296"}, {"4294967297"}, {"-4294967297"}, {"9007199254740993"}, {"9223372036854775807"}, {"9007199254740992"}},
       nullptr, {}, true},
      {"Numerics", "KT", "KT", "KT", {{"K", "K numeric(20,0)", "K numeric(20,0)"}},
       {{"9007199254740992"}, {"9007199254740993"}, {"9007199254740994"}, {"12345678901234567890"}, {"-1"}},
       {{"9007199254740992"}, {"9007199254740993"}, {"9007199254740994"}, {"12345678901234567890"}, {"-1"}},
       nullptr, {}, true},
      {"Decimals", "KT", "KT", "KT", {{"K", "K decimal(30,10)", "K decimal(30,10)"}},
       // SQLite keeps such a number as a real: keys its reals tell apart.
       {{"1.5"}, {"1.25"}, {"-0.0000000001"}, {"12345.6789012345"}, {"0"}},
       {{"12345678901234567.1234567890"}, {"12345678901234567.1234567891"}, {"0.0000000001"}, {"-1.5"},
        {"0"}, {"99999999999999999999.9999999999"}},
       nullptr, {}, true},
      {"Dates", "KT", "KT", "KT", {{"K", "K date", "K date"}},
       {{"'2024-01-01'"}, {"'2024-02-29'"}, {"'1999-12-31'"}, {"'1900-01-01'"}},
       {{"'2024-01-01'"}, {"'2024-02-29'"}, {"'1999-12-31'"}, {"'1900-01-01'"}}},
      {"DateTimes", "KT", "KT", "KT", {{"K", "K datetime", "K timestamp", "K datetime(6)"}},
       {{"'2024-01-01 00:00:00'"}, {"'2024-01-01 10:00:00'"}, {"'2024-01-01 10:00:00.5'"},
        {"'2024-01-01 10:00:00.000100'"}, {"'2024-01-01 10:00:00.999999'"}, {"'2023-12-31 23:59:59'"}},
       {{"'2024-01-01 00:00:00'"}, {"'2024-01-01 10:00:00'"}, {"'2024-01-01 10:00:00.5'"},
        {"'2024-01-01 10:00:00.000100'"}, {"'2024-01-01 10:00:00.999999'"}, {"'2023-12-31 23:59:59'"}}},
      // Six texts of SQLite, five of them of one moment or two: six rows.
      {"SqliteDateTexts", "KT", "KT", "KT", {{"K", "K datetime", ""}},
       {{"'2024-01-01'"}, {"'2024-01-01 00:00:00'"}, {"'2024-01-01 10:00:00.5'"}, {"'2024-01-01 10:00:00.500'"},
        {"'2024-01-01T10:00:00.5'"}, {"'2024-01-01 10:00:00.000100'"}},
       {}},
      {"TwoColumns", "KT", "KT", "KT", {{"Code", "Code varchar(10)", "Code varchar(10)"}, {"D", "D date", "D date"}},
       {{"'A'", "'2024-01-01'"}, {"'A'", "'2024-01-02'"}, {"'B'", "'2024-01-01'"}, {"'O''Neil'", "'2024-01-01'"},
        {"'A'", "'2024-01-01 00:00:00'"}},
       {{"'A'", "'2024-01-01'"}, {"'A'", "'2024-01-02'"}, {"'B'", "'2024-01-01'"}, {"'O''Neil'", "'2024-01-01'"}}},
      {"FourColumns", "KT", "KT", "KT",
       {{"Code", "Code char(4)", "Code char(4)"},
        {"N", "N numeric(20,0)", "N numeric(20,0)"},
        {"At", "At datetime", "At timestamp", "At datetime(6)"},
        {"Seq", "Seq int", "Seq int"}},
       {{"'A'", "9007199254740992", "'2024-01-01 10:00:00'", "1"},
        {"'A'", "9007199254740993", "'2024-01-01 10:00:00'", "1"},
        {"'A'", "9007199254740993", "'2024-01-01 10:00:00.5'", "1"},
        {"'A'", "9007199254740993", "'2024-01-01T10:00:00.5'", "1"},
        {"'A'", "9007199254740993", "'2024-01-01 10:00:00.5'", "2"},
        {"'B\\'", "9007199254740993", "'2024-01-01 10:00:00.5'", "2"}},
       {{"'A'", "9007199254740992", "'2024-01-01 10:00:00'", "1"},
        {"'A'", "9007199254740993", "'2024-01-01 10:00:00'", "1"},
        {"'A'", "9007199254740993", "'2024-01-01 10:00:00.5'", "1"},
        {"'A'", "9007199254740993", "'2024-01-01 10:00:00.000001'", "1"},
        {"'A'", "9007199254740993", "'2024-01-01 10:00:00.5'", "2"},
        {"'B\\'", "9007199254740993", "'2024-01-01 10:00:00.5'", "2"}}},
      // A table and a key named with reserved words, which the form quotes
      // for its database (PostgreSQL's names in lower case).
      {"ReservedNames", "Order", "\"Order\"", "\"order\"", {{"Key", "\"Key\" varchar(10)", "\"key\" varchar(10)", "`Key` varchar(10)"}},
       {{"'K1'"}, {"'K2'"}, {"'K3'"}, {"'K4'"}},
       {{"'K1'"}, {"'K2'"}, {"'K3'"}, {"'K4'"}},
       "`Order`"},
  };
  return cases;
}
// clang-format on

class KeyIdentity : public ::testing::TestWithParam<std::tuple<std::string, int>> {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase(Backend());
    const KeyCase& c = Case();
    rows_ = MariaDb() && !c.mariadbRows.empty() ? c.mariadbRows
            : Postgres() || MariaDb()           ? c.postgresRows
                                                : c.sqliteRows;
    if (rows_.empty()) GTEST_SKIP() << c.title << " is SQLite's own";
    table_ = MariaDb() && c.mariadbTable ? c.mariadbTable
             : Postgres() || MariaDb()   ? c.postgresTable
                                         : c.sqliteTable;
    std::string columns, primary, names;
    for (const KeyColumn& k : c.keys) {
      const std::string declared = MariaDb() && k.mariadb ? k.mariadb
                                   : Postgres() || MariaDb() ? k.postgres
                                                             : k.sqlite;
      columns += declared + " NOT NULL, ";
      const std::string name = declared.substr(0, declared.find(' '));
      primary += (primary.empty() ? "" : ", ") + name;
      keyColumns_.push_back(name);
    }
    db_->Exec("CREATE TABLE " + table_ + "(" + columns +
              "Tag int NOT NULL UNIQUE, Grp int, Name varchar(20)," + " PRIMARY KEY(" + primary +
              "))");
    for (size_t i = 0; i < rows_.size(); ++i) {
      std::string values;
      for (const char* v : rows_[i]) values += Written(v) + ", ";
      // Every fourth row is left out by the standing filter.
      const int group = i % 4 == 3 ? 3 : static_cast<int>(i % 2) + 1;
      db_->Exec("INSERT INTO " + table_ + " VALUES(" + values + std::to_string(i + 1) + ", " +
                std::to_string(group) + ", 'n" + std::to_string(i + 1) + "')");
    }
  }
  const std::string& Backend() const { return std::get<0>(GetParam()); }
  bool Postgres() const { return Backend() == "postgres"; }
  bool MariaDb() const { return Backend() == "mariadb"; }
  // A value of the rows as this backend's side channel writes it.
  std::string Written(const char* value) const {
    std::string out(value);
    if (!MariaDb() || !Case().mariadbRows.empty()) return out;
    for (size_t i = 0; i < out.size(); ++i)
      if (out[i] == '\\') out.insert(i++, 1, '\\');
    return out;
  }
  const KeyCase& Case() const { return Cases()[static_cast<size_t>(std::get<1>(GetParam()))]; }

  void Open() {
    cn_ = db_->Connect();
    const KeyCase& c = Case();
    form_.TableName(FromUtf8(c.hostTable));
    std::vector<Variant> keys;
    for (const KeyColumn& k : c.keys) keys.emplace_back(FromUtf8(k.host));
    form_.IDName(Variant(std::move(keys)));
    form_.WhereClause(u"Grp=1 Or Grp=2");
    ASSERT_TRUE(form_.OpenRSObj(cn_)) << ToUtf8(form_.GetErrMsg());
    ASSERT_TRUE(form_.GetAllID());
    for (const KeyColumn& k : c.keys) {
      keyBoxes_.push_back(MakeTextBox(u"txt" + FromUtf8(k.host)));
      form_.RelativeObj(FromUtf8(k.host), keyBoxes_.back(), 1);
    }
    form_.RelativeObj(u"Name", name_, 1);
  }
  // The tags of the rows the standing filter keeps, in key order, as the
  // database orders them.
  std::vector<std::string> ExpectedTags() {
    std::string order;
    for (const std::string& k : keyColumns_) order += (order.empty() ? "" : ", ") + k;
    return db_->QueryColumn("SELECT Tag FROM " + table_ + " WHERE Grp=1 Or Grp=2 ORDER BY " +
                            order);
  }
  // What the database finds with "Where key = ?" bound to the key of the
  // row tagged tag.
  std::string FoundByItsKey(const std::string& what, const std::string& tag) {
    std::string where, select;
    for (const std::string& k : keyColumns_) {
      where += (where.empty() ? "" : " AND ") + k + " = ?";
      select += (select.empty() ? "" : ", ") + k;
    }
    return db_->QueryOneWithValuesOf(
        "SELECT " + what + " FROM " + table_ + " WHERE " + where,
        "SELECT " + select + " FROM " + table_ + " WHERE Tag = " + tag);
  }
  std::string CurrentTag() {
    const RecordsetRef rs = form_.GetRSObj();
    if (!rs || rs->IsEOF()) return "<none>";
    return ToUtf8(rs->GetField(Variant(u"Tag")).Value().ToText());
  }

  std::unique_ptr<TestDatabase> db_;
  ConnectionRef cn_;
  clsSQLDB form_;
  std::vector<std::vector<const char*>> rows_;
  std::string table_;
  std::vector<std::string> keyColumns_;
  std::vector<PropertyControlRef> keyBoxes_;
  PropertyControlRef name_ = MakeTextBox(u"txtName");
};

TEST_P(KeyIdentity, EachPositionShowsUpdatesAndRefreshesTheRowOfItsKey) {
  Open();
  const std::vector<std::string> tags = ExpectedTags();
  ASSERT_EQ(form_.GetRSCount(), static_cast<int32_t>(tags.size()));
  ASSERT_TRUE(form_.Move(0));
  for (size_t p = 0; p < tags.size(); ++p) {
    SCOPED_TRACE("position " + std::to_string(p + 1) + ", tag " + tags[p]);
    if (p > 0) {
      ASSERT_TRUE(form_.Move(-1)) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
    }
    // The database's own lookup by the key finds that row alone, and so
    // does the form.
    ASSERT_EQ(FoundByItsKey("count(*)", tags[p]), "1");
    ASSERT_EQ(FoundByItsKey("Tag", tags[p]), tags[p]);
    EXPECT_EQ(form_.GetRSObj()->RecordCount(), 1);
    EXPECT_EQ(CurrentTag(), tags[p]);
    ASSERT_TRUE(form_.Show()) << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(ToUtf8(name_->Get(u"Text").ToText()), "n" + tags[p]);

    const std::string edited = "u" + tags[p];
    name_->Put(u"Text", Variant(FromUtf8(edited)));
    ASSERT_TRUE(form_.Update()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(db_->QueryOne("SELECT Name FROM " + table_ + " WHERE Tag = " + tags[p]), edited);
    EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM " + table_ + " WHERE Name LIKE 'u%'"),
              std::to_string(p + 1));

    ASSERT_TRUE(form_.Refresh());
    EXPECT_EQ(CurrentTag(), tags[p]);
    EXPECT_EQ(form_.GetRSPosition(), static_cast<int32_t>(p + 1));
  }
}

TEST_P(KeyIdentity, EachDeleteRemovesTheRowOfItsKeyAlone) {
  Open();
  const std::vector<std::string> tags = ExpectedTags();
  const int total = std::stoi(db_->QueryOne("SELECT count(*) FROM " + table_));
  ASSERT_TRUE(form_.Move(0));
  for (size_t p = 0; p < tags.size(); ++p) {
    SCOPED_TRACE("tag " + tags[p]);
    ASSERT_EQ(CurrentTag(), tags[p]);
    ASSERT_TRUE(form_.Delete()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM " + table_ + " WHERE Tag = " + tags[p]), "0");
    EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM " + table_),
              std::to_string(total - static_cast<int>(p) - 1));
    EXPECT_EQ(form_.GetRSCount(), static_cast<int32_t>(tags.size() - p - 1));
  }
  EXPECT_TRUE(form_.IsZeroRecords());
}

// Find by the text a key shows lands on the row of that key in every mode
// and direction, a miss returns to the row the form was on, and Refresh
// stays there: numbers compare exactly, past 2^53 and to the last place.
TEST_P(KeyIdentity, FindByTheTextOfEachKeyLandsOnItsRow) {
  if (!Case().findByText) GTEST_SKIP() << "searched by value elsewhere";
  Open();
  const std::vector<std::string> tags = ExpectedTags();
  const std::u16string key = FromUtf8(Case().keys[0].host);
  std::vector<std::u16string> texts;
  ASSERT_TRUE(form_.Move(0));
  for (size_t p = 0; p < tags.size(); ++p) {
    if (p > 0) {
      ASSERT_TRUE(form_.Move(-1));
    }
    texts.push_back(form_.GetRSObj()->GetField(Variant(key)).Value().ToText());
  }
  const size_t n = tags.size();
  for (size_t p = 0; p < n; ++p) {
    const std::u16string& text = texts[p];
    SCOPED_TRACE("position " + std::to_string(p + 1) + ", key " + ToUtf8(text));
    struct Search {
      int16_t mode, direction;
      std::string expected;  // the tag found; empty for a miss
    };
    const Search searches[] = {
        {2, 1, tags[p]},                       // =
        {2, 0, tags[p]},                       // = ignores the direction
        {6, 1, tags[p]},                       // the first at least the key
        {3, 0, tags[p]},                       // the last at most the key
        {4, 1, p + 1 < n ? tags[p + 1] : ""},  // the first above it
        {1, 0, p > 0 ? tags[p - 1] : ""},      // the last below it
        {6, 0, tags[n - 1]},                   // the last at least the key
        {1, 1, p > 0 ? tags[0] : ""},          // the first below it
    };
    for (const Search& s : searches) {
      SCOPED_TRACE("mode " + std::to_string(s.mode) + ", direction " + std::to_string(s.direction));
      // Start from the row of the key, so that a miss shows where it returns.
      ASSERT_TRUE(form_.Find(key, text));
      ASSERT_EQ(CurrentTag(), tags[p]);
      const bool found = form_.Find(key, text, s.mode, s.direction);
      EXPECT_EQ(found, !s.expected.empty()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
      EXPECT_EQ(CurrentTag(), s.expected.empty() ? tags[p] : s.expected);
      EXPECT_EQ(form_.GetRSPosition(),
                static_cast<int32_t>(s.expected.empty()
                                         ? p + 1
                                         : std::find(tags.begin(), tags.end(), s.expected) -
                                               tags.begin() + 1));
    }
    // A value no key has, next to this one: a miss, back on this row.
    ASSERT_TRUE(form_.Find(key, text));
    EXPECT_FALSE(form_.Find(key, text + u"9"));
    EXPECT_EQ(CurrentTag(), tags[p]);
    EXPECT_EQ(form_.GetRSPosition(), static_cast<int32_t>(p + 1));
    ASSERT_TRUE(form_.Refresh());
    EXPECT_EQ(CurrentTag(), tags[p]);
  }
}

// The key typed into a new row is looked up as the database compares it
// with the keys it holds: exactly for numbers past 2^53 and ten places, as
// PostgreSQL's char(n) ignores trailing blanks, and never through the text
// of a statement (a backslash, a quote).
using EnteredKey = FormTest;

TEST_P(EnteredKey, AddFindsADuplicateExactlyWhereTheDatabaseDoes) {
  const bool pg = GetParam() == "postgres", maria = GetParam() == "mariadb";
  const bool server = pg || maria;
  // MariaDB reads a backslash in a literal as an escape: its side channel
  // writes one as two.
  const char* backslashB = maria ? "'a\\\\b'" : "'a\\b'";
  const char* endBackslash = maria ? "'end\\\\'" : "'end\\'";
  const char* dateTime = pg ? "K timestamp" : maria ? "K datetime(6)" : "K datetime";
  struct Case {
    const char* column;  // declaration of K
    const char* existing;
    const char16_t* typed;
    bool duplicate;
  } cases[] = {
      {"K numeric(20,0)", "9007199254740992", u"9007199254740993", false},
      {"K numeric(20,0)", "9007199254740993", u"9007199254740993", true},
      {"K numeric(20,0)", "9007199254740993", u"12345678901234567890", false},
      {"K decimal(30,10)", "12345678901234567.1234567890", u"12345678901234567.1234567891",
       !server},  // one real to SQLite
      {"K decimal(30,10)", "1.5", u"1.50", true},
      {"K bigint", "4294967297", u"4294967296", false},
      {"K bigint", "4294967297", u"4294967297", true},
      {"K char(6)", "'ab'", u"ab ", server},  // PostgreSQL and MariaDB pad char(n)
      // MariaDB's collations pad every text and ignore letter case.
      {"K varchar(10)", "'ab'", u"ab ", maria},
      {"K varchar(10)", "'ab'", u"AB", maria},
      {"K varchar(10)", backslashB, u"a\\b", true},
      {"K varchar(10)", endBackslash, u"end\\", true},
      {"K varchar(20)", "'x'", u"x\\' Or 1=1 -- ", false},
      {dateTime, "'2024-01-01 10:00:00.5'", u"2024-01-01 10:00:00.5", true},
      {dateTime, "'2024-01-01 10:00:00.5'", u"2024-01-01 10:00:00", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.existing + " / " + ToUtf8(c.typed));
    const std::string table = "E" + std::to_string(++n);
    db_->Exec("CREATE TABLE " + table + "(" + c.column +
              " NOT NULL PRIMARY KEY, Name varchar(10));"
              "INSERT INTO " +
              table + " VALUES(" + c.existing + ", 'old')");
    clsSQLDB form;
    ConnectionRef cn = db_->Connect();
    form.TableName(FromUtf8(table));
    form.IDName(KeyNames({u"K"}));
    ASSERT_TRUE(form.OpenRSObj(cn)) << ToUtf8(form.GetErrMsg());
    ASSERT_TRUE(form.GetAllID());
    auto key = MakeTextBox(u"txtK"), name = MakeTextBox(u"txtName");
    form.RelativeObj(u"K", key, 1);
    form.RelativeObj(u"Name", name, 1);
    key->Put(u"Text", Variant(c.typed));
    name->Put(u"Text", Variant(u"new"));
    const bool added = form.Add();
    if (c.duplicate) {
      EXPECT_FALSE(added);
      EXPECT_EQ(form.GetErrNo(), -999) << ToUtf8(form.GetErrMsg());
      EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM " + table), "1");
    } else {
      ASSERT_TRUE(added) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
      EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM " + table), "2");
      // The form stands on the new row, found again by its key.
      EXPECT_EQ(form.GetRSObj()->RecordCount(), 1);
      EXPECT_EQ(form.GetRSObj()->GetField(Variant(u"Name")).Value().ToText(), u"new");
      EXPECT_EQ(form.GetRSCount(), 2);
    }
  }
}

// A numeric key and a decimal value of the current row are shown in full,
// and what the user types into them is stored digit for digit.
TEST_P(EnteredKey, NumericsAreShownAndWrittenInFull) {
  const bool pg = GetParam() == "postgres";
  // SQLite keeps a decimal of so many digits as a real: a value it holds exactly.
  const std::string amount = pg ? "12345678901234567.1234567891" : "1234.5";
  db_->Exec(
      "CREATE TABLE M(K numeric(20,0) NOT NULL PRIMARY KEY, Amount decimal(30,10));"
      "INSERT INTO M VALUES(9007199254740992, 1);"
      "INSERT INTO M VALUES(9007199254740993, " +
      amount + ")");
  clsSQLDB form;
  ConnectionRef cn = db_->Connect();
  form.TableName(u"M");
  form.IDName(KeyNames({u"K"}));
  ASSERT_TRUE(form.OpenRSObj(cn));
  ASSERT_TRUE(form.GetAllID());
  auto key = MakeTextBox(u"txtK"), value = MakeTextBox(u"txtAmount");
  form.RelativeObj(u"K", key, 1);
  form.RelativeObj(u"Amount", value, 0);
  ASSERT_TRUE(form.Move(-1));
  ASSERT_TRUE(form.Show());
  EXPECT_EQ(key->Get(u"Text").ToText(), u"9007199254740993");
  EXPECT_EQ(ToUtf8(value->Get(u"Text").ToText()), amount);
  EXPECT_EQ(form.GetRSObj()->GetField(Variant(u"K")).Value(),
            Variant::Decimal(u"9007199254740993"));
  const std::u16string typed = pg ? u"12345678901234567.1234567892" : u"1234.75";
  value->Put(u"Text", Variant(typed));
  ASSERT_TRUE(form.Update()) << form.GetErrNo() << " " << ToUtf8(form.GetErrMsg());
  const std::string stored = db_->QueryOne(
      pg ? "SELECT Amount = 12345678901234567.1234567892 FROM M WHERE K = 9007199254740993"
         : "SELECT Amount = 1234.75 FROM M WHERE K = 9007199254740993");
  EXPECT_TRUE(stored == "1" || stored == "t")
      << db_->QueryOne("SELECT Amount FROM M WHERE K = 9007199254740993");
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM M WHERE Amount = 1"),
            "1");  // the other row as it was
}

SQLDB_ALL_BACKENDS(EnteredKey);

INSTANTIATE_TEST_SUITE_P(Backends, KeyIdentity,
                         ::testing::Combine(::testing::ValuesIn(AvailableBackends()),
                                            ::testing::Range(0, static_cast<int>(Cases().size()))),
                         [](const auto& info) {
                           return std::get<0>(info.param) + "_" +
                                  Cases()[static_cast<size_t>(std::get<1>(info.param))].title;
                         });

}  // namespace
}  // namespace sqldb::testing
