#include "support/test_db.h"

#include <cstdlib>
#include <stdexcept>

namespace sqldb::testing {

std::unique_ptr<TestDatabase> MakeSqliteTestDatabase();

std::vector<std::string> AvailableBackends() {
  std::vector<std::string> backends{"sqlite"};
  const char* pg = std::getenv("SQLDB_TEST_PG_ODBC");
  if (pg && *pg) backends.push_back("postgres");
  return backends;
}

std::unique_ptr<TestDatabase> MakeTestDatabase(const std::string& backend) {
  if (backend == "sqlite") return MakeSqliteTestDatabase();
  throw std::runtime_error("no test database for backend " + backend);
}

}  // namespace sqldb::testing
