// The grid finds the row of every kind of key: each row of the key list
// shows the row the database holds for that key (none shows as deleted),
// in the key list's order, for texts with quotes, backslashes and blanks,
// char(n), integers and numerics past 2^53, decimals, date-times with
// fractions and SQLite's several texts of one moment, keys of two columns
// and names that are reserved words.
#include <QApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "qt/grid_support.h"
#include "sqldb/qt/key_list_model.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

struct KeyKind {
  const char* title;
  const char* table;     // as the host names it
  const char* sqlite;    // the key columns declared, SQLite
  const char* postgres;  // and PostgreSQL; empty: SQLite's own case
  std::vector<const char*> keys;  // the key fields, as the host names them
  std::vector<const char*> rows;  // each row's key values as SQL
  // The table and its key as the side channel writes them (the host's
  // names where empty): PostgreSQL keeps quoted names in the case given.
  const char* sqliteTable = "";
  const char* postgresTable = "";
  const char* sqliteKey = "";
  const char* postgresKey = "";
};

const std::vector<KeyKind>& Kinds() {
  static const std::vector<KeyKind> kinds = {
      {"Texts", "KT", "K varchar(30)", "K varchar(30)", {"K"},
       {"'O''Neil'", "'a\\b'", "'end\\'", "'x'' Or 1=1 -- '", "'ab '", "'ab'", "'客戶一'", "'a?b'", "''"}},
      {"FixedWidth", "KT", "K char(6)", "K char(6)", {"K"}, {"'ab'", "'a'", "'abc'", "'ab''c'", "'客'"}},
      {"BigIntegers", "KT", "K bigint", "K bigint", {"K"},
       {"9007199254740993", "9007199254740992", "-4294967297", "9223372036854775807"}},
      {"Numerics", "KT", "K numeric(20,0)", "K numeric(20,0)", {"K"},
       {"9007199254740992", "9007199254740993", "12345678901234567890", "-1"}},
      {"Decimals", "KT", "K decimal(30,10)", "K decimal(30,10)", {"K"},
       {"1.5", "1.25", "-0.0000000001", "12345.6789012345", "0"}},
      {"DateTimes", "KT", "K datetime", "K timestamp", {"K"},
       {"'2024-01-01 00:00:00'", "'2024-01-01 10:00:00'", "'2024-01-01 10:00:00.5'",
        "'2024-01-01 10:00:00.000100'", "'2023-12-31 23:59:59'"}},
      {"SqliteDateTexts", "KT", "K datetime", "", {"K"},
       {"'2024-01-01'", "'2024-01-01 00:00:00'", "'2024-01-01 10:00:00.5'",
        "'2024-01-01 10:00:00.500'", "'2024-01-01T10:00:00.5'"}},
      {"TwoColumns", "KT", "Code varchar(10), D date", "Code varchar(10), D date", {"Code", "D"},
       {"'A', '2024-01-01'", "'A', '2024-01-02'", "'B', '2024-01-01'", "'O''Neil', '2024-01-01'"}},
      {"ReservedNames", "Order", "\"Key\" varchar(10)", "\"key\" varchar(10)", {"Key"},
       {"'K1'", "'K2'", "'K3'"}, "\"Order\"", "\"order\"", "\"Key\"", "\"key\""},
  };
  return kinds;
}

class GridKeyKinds : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(GridKeyKinds, EveryRowShowsTheRowOfItsKeyInTheKeyListsOrder) {
  const std::string backend = std::get<0>(GetParam());
  const KeyKind& kind = Kinds()[static_cast<size_t>(std::get<1>(GetParam()))];
  const bool postgres = backend == "postgres";
  if (postgres && !*kind.postgres) GTEST_SKIP() << kind.title << " is SQLite's own";
  auto db = MakeTestDatabase(backend);
  const char* tableAs = postgres ? kind.postgresTable : kind.sqliteTable;
  const std::string table = *tableAs ? tableAs : kind.table;
  const char* keyAs = postgres ? kind.postgresKey : kind.sqliteKey;
  std::string primary = keyAs;
  for (const char* k : kind.keys) {
    if (*keyAs) break;
    primary += (primary.empty() ? "" : ", ") + std::string(k);
  }
  std::string declared = postgres ? kind.postgres : kind.sqlite;
  db->Exec("CREATE TABLE " + table + "(" + declared + ", V int, PRIMARY KEY(" + primary + "))");
  std::string sql;
  for (size_t i = 0; i < kind.rows.size(); ++i) {
    sql += "INSERT INTO " + table + " VALUES(" + kind.rows[i] + ", " + std::to_string(i + 1) + ");";
  }
  db->Exec(postgres ? "SET standard_conforming_strings = on;" + sql : sql);

  ConnectionRef cn = db->Connect();
  clsSQLDB form;
  form.TableName(FromUtf8(kind.table));
  std::vector<Variant> keys;
  for (const char* k : kind.keys) keys.emplace_back(FromUtf8(k));
  form.IDName(Variant(keys));
  ASSERT_TRUE(form.OpenRSObj(cn)) << ToUtf8(form.GetErrMsg());
  ASSERT_TRUE(form.GetAllID());
  qt::KeyListModel model(form, {QStringLiteral("V")});
  ASSERT_EQ(model.rowCount(), static_cast<int>(kind.rows.size()));
  std::vector<std::string> shown;
  for (int r = 0; r < model.rowCount(); ++r) {
    shown.push_back(model.data(model.index(r, 0)).toString().toStdString());
  }
  // The values the key list's order gives, read by the form itself.
  std::vector<std::string> walked;
  ASSERT_TRUE(form.Move(0));
  for (int r = 0; r < model.rowCount(); ++r) {
    walked.push_back(ToUtf8(form.GetRSObj()->GetField(Variant(u"V")).Value().ToText()));
    form.Move(-1);
  }
  EXPECT_EQ(shown, walked) << kind.title;
  std::vector<std::string> sorted = shown;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> all;
  for (size_t i = 0; i < kind.rows.size(); ++i) all.push_back(std::to_string(i + 1));
  std::sort(all.begin(), all.end());
  EXPECT_EQ(sorted, all) << kind.title;  // every row found once: none shows as deleted
}

std::vector<std::tuple<std::string, int>> Params() {
  std::vector<std::tuple<std::string, int>> params;
  for (const std::string& backend : AvailableBackends()) {
    for (size_t i = 0; i < Kinds().size(); ++i) params.emplace_back(backend, static_cast<int>(i));
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Backends, GridKeyKinds, ::testing::ValuesIn(Params()), [](const auto& info) {
  return std::get<0>(info.param) + "_" + Kinds()[static_cast<size_t>(std::get<1>(info.param))].title;
});

}  // namespace
}  // namespace sqldb::testing
