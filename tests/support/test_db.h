// Fresh databases for integration tests, one per test, on every backend
// this machine offers: SQLite always, PostgreSQL when SQLDB_TEST_PG_ODBC
// holds an ODBC connection string (scripts/test starts a throwaway server
// and sets it).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sqldb/recordset.h"

namespace sqldb::testing {

class TestDatabase {
 public:
  virtual ~TestDatabase() = default;
  // "sqlite" or "postgres".
  virtual std::string Backend() const = 0;
  // The connection string of this test's database; every Connect opens a
  // new connection (another user) to the same database.
  virtual std::u16string ConnectionString() const = 0;
  ConnectionRef Connect(const Settings& settings = {}) const {
    return Connection::Open(ConnectionString(), settings);
  }
  // Runs SQL (DDL or DML, several statements allowed) on a side channel
  // that does not go through sqldb; failures abort the test.
  virtual void Exec(std::string_view sql) = 0;
  // The text of the first column of the first row of a query, or
  // "<null>" / "<none>", through the same side channel.
  virtual std::string QueryOne(std::string_view sql) = 0;
  // The text of the first column of every row of a query ("<null>" for a
  // Null), through the same side channel.
  virtual std::vector<std::string> QueryColumn(std::string_view sql) = 0;
  // Runs valuesQuery and binds the columns of its first row, in order and
  // as the database gave them, to the '?' placeholders of sql; the text of
  // the first column of sql's first row, or "<null>" / "<none>". What the
  // database itself finds with "Where key = ?" for the key of one row.
  virtual std::string QueryOneWithValuesOf(std::string_view sql, std::string_view valuesQuery) = 0;
};

// "sqlite" always; "postgres" when SQLDB_TEST_PG_ODBC is set.
std::vector<std::string> AvailableBackends();
std::unique_ptr<TestDatabase> MakeTestDatabase(const std::string& backend);

}  // namespace sqldb::testing
