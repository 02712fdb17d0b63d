// PostgreSQL test databases: one schema per TestDatabase on the server that
// SQLDB_TEST_PG_ODBC names, so that tests in parallel processes never meet.
// Connections find the schema through psqlODBC's ConnSettings (run on
// connect), which sets the search path.
#if SQLDB_WITH_ODBC
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "support/odbc_side_channel.h"
#include "support/test_db.h"

namespace sqldb::testing {
namespace {

class PostgresTestDatabase : public TestDatabase {
 public:
  PostgresTestDatabase() {
    const char* base = std::getenv("SQLDB_TEST_PG_ODBC");
    if (!base || !*base) throw std::runtime_error("SQLDB_TEST_PG_ODBC is not set");
    static std::atomic<int> counter{0};
    schema_ = "sqldb_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    base_ = base;
    side_.Connect(base_);
    Exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_);
    side_.Disconnect();
    side_.Connect(ToUtf8(ConnectionString()));
  }
  ~PostgresTestDatabase() override {
    const std::string drop = "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE";
    try {
      Exec(drop);
    } catch (...) {
      // The side connection was cut (a fault test restarts the server): once
      // more on a new one; if the server is gone, the schema goes with it.
      side_.Disconnect();
      try {
        side_.Connect(base_);
        Exec(drop);
      } catch (...) {
      }
    }
    side_.Disconnect();
  }
  std::string Backend() const override { return "postgres"; }
  std::u16string ConnectionString() const override {
    std::string text = base_;
    if (!text.empty() && text.back() != ';') text += ';';
    return FromUtf8(text + "ConnSettings=SET search_path TO " + schema_);
  }
  const std::string& Schema() const { return schema_; }

  void Exec(std::string_view sql) override { side_.Run(sql); }
  std::string QueryOne(std::string_view sql) override {
    std::string result;
    side_.Run(sql, &result);
    return result;
  }
  std::vector<std::string> QueryColumn(std::string_view sql) override { return side_.Column(sql); }
  // The values are read as the server's text and bound as texts of no
  // declared type, which PostgreSQL reads in the column's own type, as it
  // reads a quoted literal: exactly the stored value.
  std::string QueryOneWithValuesOf(std::string_view sql, std::string_view valuesQuery) override {
    const auto row = side_.FirstRow(valuesQuery);
    if (!row) return "<none>";
    std::vector<std::optional<std::string>> texts;
    for (const auto& value : *row) texts.push_back(value.text);
    return side_.FirstWith(sql, texts, false);
  }

 private:
  std::string base_;
  std::string schema_;
  OdbcSideChannel side_{"postgres"};
};

}  // namespace

std::unique_ptr<TestDatabase> MakePostgresTestDatabase() {
  return std::make_unique<PostgresTestDatabase>();
}

}  // namespace sqldb::testing

#endif  // SQLDB_WITH_ODBC
