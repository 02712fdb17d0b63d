// MariaDB test databases: one database per TestDatabase on the server that
// SQLDB_TEST_MARIADB_ODBC names (scripts/mariadb start), so that tests in
// parallel processes never meet. Connections name it with Database=.
#if SQLDB_WITH_ODBC
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "support/odbc_side_channel.h"
#include "support/test_db.h"

namespace sqldb::testing {
namespace {

// The string with its Database= part replaced by database.
std::string WithDatabase(std::string text, const std::string& database) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(pos, end - pos);
    std::string key = part.substr(0, part.find('='));
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key != "database" && key != "db" && !part.empty()) out += part + ";";
    pos = end + 1;
  }
  return out + "Database=" + database + ";";
}

bool IsNumberType(short type) {
  switch (type) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_BIT:
      return true;
    default:
      return false;
  }
}

class MariaDbTestDatabase : public TestDatabase {
 public:
  MariaDbTestDatabase() {
    const char* base = std::getenv("SQLDB_TEST_MARIADB_ODBC");
    if (!base || !*base) throw std::runtime_error("SQLDB_TEST_MARIADB_ODBC is not set");
    static std::atomic<int> counter{0};
    database_ = "sqldb_t" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    base_ = base;
    // The side channel runs batches (the driver's multi-statement option).
    side_.Connect(WithDatabase(base_, "sqldbtest") + "OPTION=67108866;");
    Exec("DROP DATABASE IF EXISTS " + database_);
    Exec("CREATE DATABASE " + database_ + " CHARACTER SET utf8mb4");
    Exec("USE " + database_);
  }
  ~MariaDbTestDatabase() override {
    const std::string drop = "DROP DATABASE IF EXISTS " + database_;
    try {
      Exec(drop);
    } catch (...) {
      // The side connection was cut (a fault test stopped the server): once
      // more on a new one; if the server is gone, the folder goes with it.
      side_.Disconnect();
      try {
        side_.Connect(WithDatabase(base_, "sqldbtest"));
        Exec(drop);
      } catch (...) {
      }
    }
    side_.Disconnect();
  }
  std::string Backend() const override { return "mariadb"; }
  std::u16string ConnectionString() const override {
    return FromUtf8(WithDatabase(base_, database_));
  }

  void Exec(std::string_view sql) override { side_.Run(sql); }
  std::string QueryOne(std::string_view sql) override {
    std::string result;
    side_.Run(sql, &result);
    return result;
  }
  std::vector<std::string> QueryColumn(std::string_view sql) override { return side_.Column(sql); }
  // MariaDB compares a text with a number as two doubles (9007199254740993
  // would find 9007199254740992), so numbers go into the statement as the
  // numbers they are; the other values are bound as texts, which MariaDB
  // reads in the column's own type (a date) or compares in its collation.
  std::string QueryOneWithValuesOf(std::string_view sql, std::string_view valuesQuery) override {
    const auto row = side_.FirstRow(valuesQuery);
    if (!row) return "<none>";
    std::string composed;
    std::vector<std::optional<std::string>> texts;
    size_t next = 0;
    char quote = 0;
    for (char c : sql) {
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '`') {
        quote = c;
      } else if (c == '?' && next < row->size()) {
        const OdbcSideChannel::Value& value = (*row)[next++];
        if (value.text && IsNumberType(value.sqlType)) {
          if (value.text->find_first_not_of("0123456789+-.eE") != std::string::npos)
            throw std::runtime_error("mariadb: not a number: " + *value.text);
          composed += *value.text;
        } else {
          composed += '?';
          texts.push_back(value.text);
        }
        continue;
      }
      composed += c;
    }
    return side_.FirstWith(composed, texts, true);
  }

 private:
  std::string base_;
  std::string database_;
  OdbcSideChannel side_{"mariadb"};
};

}  // namespace

std::unique_ptr<TestDatabase> MakeMariaDbTestDatabase() {
  return std::make_unique<MariaDbTestDatabase>();
}

}  // namespace sqldb::testing

#endif  // SQLDB_WITH_ODBC
