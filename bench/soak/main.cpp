// The soak of concurrent forms, run long: several processes, each with its
// own connection and form, add, update and delete rows of one table, and
// every reported result is checked against the table afterwards.
//
//   sqldb_soak [seconds] [workers]      defaults: 60 seconds, 6 workers
//
// Runs on a fresh SQLite file in $TMPDIR (or /tmp), on the PostgreSQL server
// that SQLDB_BENCH_PG_ODBC names and the MariaDB server SQLDB_BENCH_MARIADB_ODBC
// names when they are set, and on the Galera cluster whose nodes
// SQLDB_BENCH_GALERA_ODBC names (one a line), the workers spread over the
// nodes, with node 3 killed by its PID a third of the way in and started
// again at the end (through SQLDB_GALERA_SCRIPT, scripts/galera). Prints
// operations, saves, refusals by error number and mismatches; exits 1 on
// any mismatch.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "sqldb/failure.h"
#include "support/soak.h"

namespace {

int RunOne(const char* name, const std::u16string& connection, double seconds, int workers,
           const std::vector<std::u16string>& nodes = {}) {
  sqldb::soak::Options options;
  options.connection = connection;
  options.connections = nodes;
  options.seconds = seconds;
  options.workers = workers;
  const char* script = std::getenv("SQLDB_GALERA_SCRIPT");
  if (!nodes.empty() && script && *script) {
    options.duringAt = seconds / 3;
    options.during = [script] {
      std::printf("  killing node 3\n");
      if (std::system((std::string(script) + " kill 3").c_str()) != 0) std::printf("  could not kill node 3\n");
    };
  }
  std::printf("== %s: %d workers, %.0f s\n", name, workers, seconds);
  std::fflush(stdout);
  const sqldb::soak::Report report = sqldb::soak::Run(options);
  std::printf("%s", report.Summary().c_str());
  std::printf("  %.0f operations/s\n", static_cast<double>(report.operations) / seconds);
  if (options.during && std::system((std::string(std::getenv("SQLDB_GALERA_SCRIPT")) + " startnode 3").c_str()) != 0)
    std::printf("  node 3 did not rejoin\n");
  return report.mismatches == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
  const int workers = argc > 2 ? std::atoi(argv[2]) : 6;
  const char* dir = std::getenv("TMPDIR");
  const std::string path =
      std::string(dir && *dir ? dir : "/tmp") + "/sqldb-soak-" + std::to_string(getpid()) + ".db";
  int status = 0;
  try {
    status |= RunOne("SQLite", sqldb::FromUtf8("Data Source=" + path + ";Busy Timeout=200"),
                     seconds, workers);
    std::remove(path.c_str());
    if (const char* pg = std::getenv("SQLDB_BENCH_PG_ODBC"); pg && *pg)
      status |= RunOne("PostgreSQL", sqldb::FromUtf8(pg), seconds, workers);
    else
      std::printf("== PostgreSQL: skipped (set SQLDB_BENCH_PG_ODBC)\n");
    if (const char* maria = std::getenv("SQLDB_BENCH_MARIADB_ODBC"); maria && *maria)
      status |= RunOne("MariaDB", sqldb::FromUtf8(maria), seconds, workers);
    else
      std::printf("== MariaDB: skipped (set SQLDB_BENCH_MARIADB_ODBC)\n");
    std::vector<std::u16string> nodes;
    if (const char* galera = std::getenv("SQLDB_BENCH_GALERA_ODBC")) {
      std::istringstream lines(galera);
      std::string line;
      while (std::getline(lines, line))
        if (!line.empty()) nodes.push_back(sqldb::FromUtf8(line));
    }
    if (nodes.size() == 3)
      status |= RunOne("Galera, three nodes", nodes[0], seconds, workers, nodes);
    else
      std::printf("== Galera: skipped (set SQLDB_BENCH_GALERA_ODBC to the three nodes' strings)\n");
  } catch (const sqldb::Failure& f) {
    std::fprintf(stderr, "soak: %s\n", f.what());
    return 2;
  }
  return status;
}
