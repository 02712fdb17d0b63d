#include "support/test_db.h"

#include <cstdlib>
#include <stdexcept>

namespace sqldb::testing {

std::unique_ptr<TestDatabase> MakeSqliteTestDatabase();
#if SQLDB_WITH_ODBC
std::unique_ptr<TestDatabase> MakePostgresTestDatabase();
std::unique_ptr<TestDatabase> MakeMariaDbTestDatabase();
#endif

std::vector<std::string> AvailableBackends() {
  std::vector<std::string> backends{"sqlite"};
  const char* pg = std::getenv("SQLDB_TEST_PG_ODBC");
  const char* maria = std::getenv("SQLDB_TEST_MARIADB_ODBC");
#if SQLDB_WITH_ODBC
  if (pg && *pg) backends.push_back("postgres");
  if (maria && *maria) backends.push_back("mariadb");
#else
  (void)pg;
  (void)maria;
#endif
  return backends;
}

std::unique_ptr<TestDatabase> MakeTestDatabase(const std::string& backend) {
  if (backend == "sqlite") return MakeSqliteTestDatabase();
#if SQLDB_WITH_ODBC
  if (backend == "postgres") return MakePostgresTestDatabase();
  if (backend == "mariadb") return MakeMariaDbTestDatabase();
#endif
  throw std::runtime_error("no test database for backend " + backend);
}

}  // namespace sqldb::testing
