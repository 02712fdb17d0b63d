// Find and Filter, with and without a local index.
#include <vector>

#include "recordset_test_util.h"

namespace sqldb::testing {
namespace {

// (backend, optimize the searched column)
class FindTest : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase(std::get<0>(GetParam()));
    // ids 1..8; names repeat so that searches have several matches.
    db_->Exec(
        "create table t (id int primary key, name varchar(10), n int);"
        "insert into t values (1, 'ann', 10), (2, 'bob', 20), (3, 'ann', 30), (4, 'Cid', 40),"
        " (5, 'bob', 50), (6, 'Anna', 60), (7, 'dee', null), (8, 'ann', 80);");
    conn_ = db_->Connect();
    rs_ = std::make_shared<Recordset>();
    rs_->CursorLocation(adUseClient);
    rs_->Open(u"Select id, name, n From t Order By id", conn_, adOpenStatic, adLockOptimistic);
    if (std::get<1>(GetParam())) {
      rs_->GetField(u"name").GetProperties().Item(u"Optimize").Value(Variant(true));
      rs_->GetField(u"n").GetProperties().Item(u"optimize").Value(Variant(true));
    }
  }
  int32_t Where() const {
    if (rs_->IsEOF()) return -1;
    if (rs_->IsBOF()) return 0;
    return rs_->GetField(u"id").Value().ToLong();
  }
  std::unique_ptr<TestDatabase> db_;
  ConnectionRef conn_;
  RecordsetRef rs_;
};

TEST_P(FindTest, SearchesInBothDirectionsWithSkipAndStart) {
  struct Case {
    int32_t from;  // id to stand on first; 0 BOF, -1 EOF
    const char16_t* criteria;
    int32_t skip;
    SearchDirectionEnum direction;
    Variant start;
    int32_t expected;  // id; 0 BOF, -1 EOF
  };
  const Variant first(int32_t{adBookmarkFirst}), last(int32_t{adBookmarkLast});
  // Like ignores letter case where the database's own Like does (SQLite),
  // not on PostgreSQL.
  const bool likeFoldsCase = std::get<0>(GetParam()) != "postgres";
  const std::vector<Case> cases = {
      {1, u"name = 'ann'", 0, adSearchForward, {}, 1},  // the current row matches
      {1, u"name = 'ann'", 1, adSearchForward, {}, 3},  // skip the current row
      {3, u"name = 'bob'", 0, adSearchForward, {}, 5},
      {6, u"name = 'bob'", 0, adSearchForward, {}, -1},  // no match ahead: EOF
      {8, u"name = 'bob'", 0, adSearchBackward, {}, 5},
      {5, u"name = 'bob'", 1, adSearchBackward, {}, 2},
      {2, u"name = 'ann'", 1, adSearchBackward, {}, 1},
      {2, u"name = 'ann'", 1, adSearchBackward, {}, 1},
      {1, u"name = 'bob'", 0, adSearchBackward, {}, 0},   // no match behind: BOF
      {0, u"name = 'ann'", 0, adSearchForward, {}, 1},    // from BOF: the first row
      {-1, u"name = 'ann'", 0, adSearchForward, {}, -1},  // from EOF forward: nothing
      {-1, u"name = 'ann'", 0, adSearchBackward, {}, 8},  // from EOF backward: the last row
      {5, u"name = 'ann'", 0, adSearchForward, first, 1},
      {1, u"name = 'ann'", 0, adSearchBackward, last, 8},
      {1, u"name = 'Cid'", 0, adSearchForward, {}, 4},
      // Texts compare exactly, or as MariaDB's default collation compares
      // them: without regard to letter case.
      {1, u"name = 'cid'", 0, adSearchForward, {}, std::get<0>(GetParam()) == "mariadb" ? 4 : -1},
      {1, u"n = 40", 0, adSearchForward, {}, 4},
      {1, u"n = 45", 0, adSearchForward, {}, -1},
      {1, u"n > 45", 0, adSearchForward, {}, 5},
      {8, u"n < 45", 0, adSearchBackward, {}, 4},
      {1, u"n <> 10", 0, adSearchForward, {}, 2},
      {1, u"name Like 'an*'", 1, adSearchForward, {}, 3},
      {1, u"name Like '*NA'", 0, adSearchForward, {}, likeFoldsCase ? 6 : -1},
      {1, u"name Like '*na'", 0, adSearchForward, {}, 6},
      {1, u"name Like '*i*'", 0, adSearchForward, {}, 4},
      {1, u"n = Null", 0, adSearchForward, {}, 7},  // "= Null" asks for a Null
      {1, u"n <> Null", 1, adSearchForward, {}, 2},
  };
  for (const Case& c : cases) {
    if (c.from == 0) {
      rs_->MoveFirst();
      rs_->MovePrevious();
    } else if (c.from == -1) {
      rs_->MoveLast();
      rs_->MoveNext();
    } else {
      rs_->Find(u"id = " + FromUtf8(std::to_string(c.from)), 0, adSearchForward, first);
    }
    rs_->Find(c.criteria, c.skip, c.direction, c.start);
    EXPECT_EQ(Where(), c.expected) << Utf8(c.criteria) << " from " << c.from << " skip " << c.skip
                                   << " direction " << c.direction;
  }
}

TEST_P(FindTest, FindFromABookmarkStart) {
  rs_->Find(u"id = 5", 0, adSearchForward, Variant(int32_t{adBookmarkFirst}));
  const Variant mark = rs_->Bookmark();
  rs_->MoveFirst();
  rs_->Find(u"name = 'ann'", 0, adSearchForward, Variant(mark.ToLong()));
  EXPECT_EQ(Where(), 8);
  rs_->Find(u"name = 'ann'", 0, adSearchBackward, mark);
  EXPECT_EQ(Where(), 3);
}

TEST_P(FindTest, IndexFollowsChanges) {
  rs_->Find(u"id = 2", 0, adSearchForward, Variant(int32_t{adBookmarkFirst}));
  rs_->GetField(u"name").Value(Variant(u"zed"));
  rs_->Update();
  rs_->MoveFirst();
  rs_->Find(u"name = 'zed'");
  EXPECT_EQ(Where(), 2);
  rs_->MoveFirst();
  rs_->Find(u"name = 'bob'");
  EXPECT_EQ(Where(), 5);
  rs_->Delete();
  rs_->MoveFirst();
  rs_->Find(u"name = 'bob'");
  EXPECT_EQ(Where(), -1);
  rs_->AddNew(Variant(std::vector<Variant>{u"id", u"name", u"n"}),
              Variant(std::vector<Variant>{int32_t{9}, u"bob", int32_t{90}}));
  rs_->MoveFirst();
  rs_->Find(u"name = 'bob'");
  EXPECT_EQ(Where(), 9);
  rs_->MoveFirst();
  rs_->Find(u"n = 90");
  EXPECT_EQ(Where(), 9);
}

TEST_P(FindTest, FindRespectsTheFilter) {
  rs_->Filter(u"n >= 30");
  rs_->Find(u"name = 'ann'");
  EXPECT_EQ(Where(), 3);
  rs_->Find(u"name = 'ann'", 1);
  EXPECT_EQ(Where(), 8);
  rs_->MoveFirst();
  rs_->Find(u"name = 'bob'");
  EXPECT_EQ(Where(), 5);
}

TEST_P(FindTest, BadCriteriaAreFailures) {
  const std::vector<std::pair<const char16_t*, int32_t>> cases = {
      {u"name = 'ann' And n = 10", err::InvalidArgument},  // Find takes one comparison
      {u"name = ", err::InvalidArgument},
      {u"= 3", err::InvalidArgument},
      {u"nothere = 3", err::ItemNotFound},
      {u"n = 'abc'", err::InvalidArgument},
  };
  rs_->MoveFirst();
  for (const auto& [criteria, number] : cases)
    EXPECT_EQ(FailureOf([&] { rs_->Find(criteria); }), number) << Utf8(criteria);
  EXPECT_EQ(Where(), 1);  // a refused Find does not move
}

INSTANTIATE_TEST_SUITE_P(Backends, FindTest,
                         ::testing::Combine(::testing::ValuesIn(AvailableBackends()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param) +
                                  (std::get<1>(info.param) ? "_optimized" : "_plain");
                         });

// Texts searched as the database compares each column: blank padding and
// letter case by the column's collation or type (SQLite's NOCASE and RTRIM,
// PostgreSQL's char(n)), with and without the column's index.
class CollatedFindTest : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase(Backend());
    // The same texts in every column; each column compares them its own way.
    columns_ = Backend() == "sqlite" ? std::vector<std::string>{"b", "n", "r"}
                                     : std::vector<std::string>{"c", "t", "v"};
    // MariaDB: its default collation (letter case ignored, trailing blanks
    // too), a binary one (blanks ignored) and a NO PAD one (exact).
    db_->Exec(Backend() == "sqlite"
                  ? "create table t (id int primary key, b text, n varchar(8) collate nocase,"
                    " r text collate rtrim)"
              : Backend() == "mariadb"
                  ? "create table t (id int primary key, c char(6), t text collate utf8mb4_bin,"
                    " v varchar(8) collate utf8mb4_nopad_bin)"
                  : "create table t (id int primary key, c char(6), t text, v varchar(8))");
    int id = 0;
    for (const char* text : kTexts) {
      const std::string value = text ? "'" + std::string(text) + "'" : "null";
      db_->Exec("insert into t values (" + std::to_string(++id) + ", " + value + ", " + value +
                ", " + value + ")");
    }
    conn_ = db_->Connect();
    rs_ = std::make_shared<Recordset>();
    rs_->CursorLocation(adUseClient);
    rs_->Open(u"Select id, " + FromUtf8(columns_[0] + ", " + columns_[1] + ", " + columns_[2]) +
                  u" From t Order By id",
              conn_, adOpenStatic, adLockOptimistic);
    if (std::get<1>(GetParam()))
      for (const std::string& column : columns_)
        rs_->GetField(FromUtf8(column)).GetProperties().Item(u"Optimize").Value(Variant(true));
  }
  std::string Backend() const { return std::get<0>(GetParam()); }
  // The ids of the rows the database itself finds, in order: "2,5".
  std::string DatabaseFinds(const std::string& condition) {
    const std::string ids = db_->QueryOne(
        Backend() == "sqlite" ? "select group_concat(id, ',') from (select id from t where " +
                                    condition + " order by id)"
        : Backend() == "mariadb"
            ? "select group_concat(id order by id separator ',') from t where " + condition
            : "select string_agg(id::text, ',' order by id) from t where " + condition);
    return ids == "<null>" ? "" : ids;
  }
  std::string Id() const {
    if (rs_->IsEOF() || rs_->IsBOF()) return "";
    return std::to_string(rs_->GetField(u"id").Value().ToLong());
  }

  static constexpr const char* kTexts[] = {"ab", "AB", "ab  ", " ab", "c04",  "C04",
                                           "É1", "é1", "x",    "_y",  nullptr};
  std::unique_ptr<TestDatabase> db_;
  std::vector<std::string> columns_;
  ConnectionRef conn_;
  RecordsetRef rs_;
};

TEST_P(CollatedFindTest, FindAndFilterFindWhatTheDatabaseFinds) {
  const char* const values[] = {"ab", "ab ", "AB", "Ab  ", " ab", "c04", "C04 ",
                                "é1", "É1",  "x",  "x  ",  "_Y",  "zz",  ""};
  for (const std::string& column : columns_) {
    for (const char* op : {"=", "<>", "<", ">=", ">"}) {
      for (const char* value : values) {
        // Under MariaDB's case-blind collation, order follows its weights
        // (É as E, '_' after the letters), which local searches do not:
        // only = and <> are compared there.
        if (Backend() == "mariadb" && column == "c" && std::string_view(op) != "=" &&
            std::string_view(op) != "<>")
          continue;
        const std::string condition = column + " " + op + " '" + value + "'";
        SCOPED_TRACE(condition);
        const std::string expected = DatabaseFinds(condition);
        const std::u16string criterion = FromUtf8(condition);
        rs_->Filter(criterion);
        std::string seen;
        for (; !rs_->IsEOF(); rs_->MoveNext()) seen += (seen.empty() ? "" : ",") + Id();
        EXPECT_EQ(seen, expected) << "Filter";
        rs_->Filter(u"");
        // Find from the top, and backward from the bottom.
        rs_->Find(criterion, 0, adSearchForward, Variant(int32_t{adBookmarkFirst}));
        EXPECT_EQ(Id(), expected.substr(0, expected.find(','))) << "Find";
        rs_->Find(criterion, 0, adSearchBackward, Variant(int32_t{adBookmarkLast}));
        EXPECT_EQ(Id(), expected.substr(expected.rfind(',') + 1)) << "Find backward";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, CollatedFindTest,
                         ::testing::Combine(::testing::ValuesIn(AvailableBackends()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param) +
                                  (std::get<1>(info.param) ? "_optimized" : "_plain");
                         });

// Numbers of numeric and decimal columns searched exactly, as the database
// compares them: keys past 2^53 that one double stands for, and decimals of
// many places that differ in the last one, with and without the column's
// index.
class ExactNumberFindTest : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase(Backend());
    db_->Exec("create table t (id int primary key, k numeric(20,0), d decimal(30,10))");
    // SQLite keeps a numeric of more than 64 bits, and a decimal of so many
    // places, as a real: it gets the values it holds exactly.
    const std::vector<std::pair<const char*, const char*>> rows =
        Backend() != "sqlite"
            ? std::vector<std::pair<const char*, const char*>>{{"9007199254740992",
                                                                "12345678901234567.1234567890"},
                                                               {"9007199254740993",
                                                                "12345678901234567.1234567891"},
                                                               {"9007199254740994", "1.5"},
                                                               {"12345678901234567890", "1.50"},
                                                               {"12345678901234567891",
                                                                "0.0000000001"},
                                                               {"-9007199254740993",
                                                                "-12345678901234567.1234567891"},
                                                               {"7", "7"},
                                                               {"null", "null"}}
            : std::vector<std::pair<const char*, const char*>>{{"9007199254740992", "1.5"},
                                                               {"9007199254740993", "1.25"},
                                                               {"9007199254740994", "1.50"},
                                                               {"9223372036854775807", "0.5"},
                                                               {"-9007199254740993", "-1.5"},
                                                               {"7", "7"},
                                                               {"null", "null"}};
    int id = 0;
    for (const auto& [k, d] : rows)
      db_->Exec("insert into t values (" + std::to_string(++id) + ", " + k + ", " + d + ")");
    conn_ = db_->Connect();
    rs_ = std::make_shared<Recordset>();
    rs_->CursorLocation(adUseClient);
    rs_->Open(u"Select id, k, d From t Order By id", conn_, adOpenStatic, adLockOptimistic);
    if (std::get<1>(GetParam())) {
      rs_->GetField(u"k").GetProperties().Item(u"Optimize").Value(Variant(true));
      rs_->GetField(u"d").GetProperties().Item(u"Optimize").Value(Variant(true));
    }
  }
  std::string Backend() const { return std::get<0>(GetParam()); }
  bool Postgres() const { return Backend() == "postgres"; }
  std::string DatabaseFinds(const std::string& condition) {
    const std::string ids = db_->QueryOne(
        Postgres() ? "select string_agg(id::text, ',' order by id) from t where " + condition
        : Backend() == "mariadb"
            ? "select group_concat(id order by id separator ',') from t where " + condition
            : "select group_concat(id, ',') from (select id from t where " + condition +
                  " order by id)");
    return ids == "<null>" ? "" : ids;
  }
  std::string Id() const {
    if (rs_->IsEOF() || rs_->IsBOF()) return "";
    return std::to_string(rs_->GetField(u"id").Value().ToLong());
  }

  std::unique_ptr<TestDatabase> db_;
  ConnectionRef conn_;
  RecordsetRef rs_;
};

TEST_P(ExactNumberFindTest, FindAndFilterFindWhatTheDatabaseFinds) {
  std::vector<std::pair<std::string, std::vector<std::string>>> searches = {
      {"k",
       {"9007199254740992", "9007199254740993", "9007199254740994", "-9007199254740993", "7", "7.0",
        "6.5"}},
      {"d", {"1.5", "1.50", "1.25", "7", "0.5"}},
  };
  if (Backend() != "sqlite") {
    // SQLite reads a number written with a point or an exponent as a real.
    for (const char* v : {"9007199254740993.0", "12345678901234567890", "12345678901234567891",
                          "12345678901234567889"})
      searches[0].second.push_back(v);
    // MariaDB reads a number with an exponent as a double and compares the
    // column as one there; local searches take the number exactly.
    if (Postgres()) searches[0].second.push_back("9.007199254740993e15");
    for (const char* v : {"12345678901234567.1234567890", "12345678901234567.123456789",
                          "12345678901234567.1234567891", "12345678901234567.12345678905",
                          "-12345678901234567.1234567891", "0.0000000001", "1e-10"})
      searches[1].second.push_back(v);
  } else {
    searches[0].second.push_back("9223372036854775807");
  }
  for (const auto& [column, values] : searches) {
    for (const char* op : {"=", "<>", "<", ">=", ">"}) {
      for (const std::string& value : values) {
        // Quoted too, as a form writes a value of a column it does not
        // count as a number.
        for (const bool quoted : {false, true}) {
          const std::string written = quoted ? "'" + value + "'" : value;
          const std::string condition = column + " " + op + " " + written;
          SCOPED_TRACE(condition);
          const std::string expected =
              DatabaseFinds(column + " " + op + " " + (Postgres() ? value + "::numeric" : value));
          const std::u16string criterion = FromUtf8(condition);
          rs_->Filter(criterion);
          std::string seen;
          for (; !rs_->IsEOF(); rs_->MoveNext()) seen += (seen.empty() ? "" : ",") + Id();
          EXPECT_EQ(seen, expected) << "Filter";
          rs_->Filter(u"");
          rs_->Find(criterion, 0, adSearchForward, Variant(int32_t{adBookmarkFirst}));
          EXPECT_EQ(Id(), expected.substr(0, expected.find(','))) << "Find";
          rs_->Find(criterion, 0, adSearchBackward, Variant(int32_t{adBookmarkLast}));
          EXPECT_EQ(Id(), expected.substr(expected.rfind(',') + 1)) << "Find backward";
        }
      }
    }
  }
}

// Rows added on the client hold their exact values as a Decimal, a
// LongLong or a Double gives them: the index finds each beside the rows read
// from the database holding the same value (7 and 7, 1.5 and 1.50) and no
// other.
TEST_P(ExactNumberFindTest, AddedRowsAreFoundByTheirExactValues) {
  rs_->ActiveConnection(nullptr);
  const Variant names(std::vector<Variant>{u"id", u"k", u"d"});
  rs_->AddNew(names, Variant(std::vector<Variant>{int32_t{100}, Variant::Decimal(u"7"),
                                                  Variant::Decimal(u"1.500")}));
  rs_->AddNew(names, Variant(std::vector<Variant>{int32_t{101}, int64_t{9007199254740993}, 1.5}));
  rs_->AddNew(names, Variant(std::vector<Variant>{int32_t{102}, int64_t{9007199254740995}, 7.0}));
  const struct {
    std::string condition;  // of the database
    const char* added;      // the rows added that it finds too
  } cases[] = {
      {"k = 7", ",100"},
      {"k = 9007199254740993", ",101"},
      {"k = 9007199254740995", "102"},
      {"k = 9007199254740994", ""},
      {"d = 1.5", ",100,101"},
      {"d = 7", ",102"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    std::string expected = DatabaseFinds(c.condition) + c.added;
    if (!expected.empty() && expected[0] == ',') expected.erase(0, 1);
    const std::u16string criterion = FromUtf8(c.condition);
    rs_->Filter(criterion);
    std::string seen;
    for (; !rs_->IsEOF(); rs_->MoveNext()) seen += (seen.empty() ? "" : ",") + Id();
    EXPECT_EQ(seen, expected) << "Filter";
    rs_->Filter(u"");
    std::string found;
    rs_->Find(criterion, 0, adSearchForward, Variant(int32_t{adBookmarkFirst}));
    for (; !rs_->IsEOF(); rs_->Find(criterion, 1, adSearchForward))
      found += (found.empty() ? "" : ",") + Id();
    EXPECT_EQ(found, expected) << "Find";
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, ExactNumberFindTest,
                         ::testing::Combine(::testing::ValuesIn(AvailableBackends()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param) +
                                  (std::get<1>(info.param) ? "_optimized" : "_plain");
                         });

using FilterTest = PeopleTest;

TEST_P(FilterTest, FilterShowsMatchingRowsAndClearsToTheFirstRow) {
  auto rs = OpenPeople();
  struct Case {
    const char16_t* criteria;
    std::vector<int32_t> ids;
  };
  const std::vector<Case> cases = {
      {u"amount = 20", {2, 4}},
      {u"amount > 6 And amount < 20", {1}},
      {u"name = 'Ann' Or name = 'Eve'", {1, 5}},
      {u"(amount = 20 Or amount = 5.25) And id > 2", {4, 5}},
      {u"born >= #2001-01-01#", {1, 4, 5}},
      {u"name Like 'd*'",
       GetParam() == "postgres" ? std::vector<int32_t>{} : std::vector<int32_t>{4}},
      {u"name Like 'D*'", {4}},
      {u"amount = Null", {3}},
      {u"amount = 99", {}},
      {u"", {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    rs->MoveLast();
    rs->Filter(c.criteria);
    EXPECT_EQ(rs->Filter(), c.criteria);
    EXPECT_EQ(rs->RecordCount(), static_cast<int32_t>(c.ids.size())) << Utf8(c.criteria);
    std::vector<int32_t> seen;
    if (!c.ids.empty()) {
      EXPECT_EQ(rs->AbsolutePosition(), 1);
    }
    for (; !rs->IsEOF(); rs->MoveNext()) seen.push_back(Id(rs));
    EXPECT_EQ(seen, c.ids) << Utf8(c.criteria);
  }
}

TEST_P(FilterTest, BadFilterIsAFailureAndKeepsTheRows) {
  auto rs = OpenPeople();
  try {
    rs->Filter(u"amount = = 3");
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), err::InvalidArgument);
    EXPECT_FALSE(failure.Description().empty());
  }
  EXPECT_EQ(FailureOf([&] { rs->Filter(u"nothere = 3"); }), err::ItemNotFound);
  EXPECT_EQ(rs->RecordCount(), 5);
}

TEST_P(FilterTest, DisconnectedRecordsetIsSearchable) {
  auto rs = OpenPeople();
  rs->ActiveConnection(nullptr);
  rs->GetField(u"name").GetProperties().Item(u"Optimize").Value(Variant(true));
  EXPECT_EQ(rs->GetField(u"name").GetProperties().Item(u"Optimize").Value(), Variant(true));
  rs->Find(u"name = 'Dee'");
  EXPECT_EQ(Id(rs), 4);
  rs->Filter(u"id < 3");
  EXPECT_EQ(rs->RecordCount(), 2);
  rs->GetField(u"name").GetProperties().Item(u"Optimize").Value(Variant(false));
  EXPECT_EQ(rs->GetField(u"name").GetProperties().Item(u"Optimize").Value(), Variant(false));
}

INSTANTIATE_TEST_SUITE_P(Backends, FilterTest, ::testing::ValuesIn(AvailableBackends()),
                         BackendName);

}  // namespace
}  // namespace sqldb::testing
