// The soak of concurrent forms, run long: several processes, each with its
// own connection and form, add, update and delete rows of one table, and
// every reported result is checked against the table afterwards.
//
//   sqldb_soak [seconds] [workers]      defaults: 60 seconds, 6 workers
//
// Runs on a fresh SQLite file in $TMPDIR (or /tmp), and on the PostgreSQL
// server that SQLDB_BENCH_PG_ODBC names when it is set. Prints operations,
// saves, refusals by error number and mismatches; exits 1 on any mismatch.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sqldb/failure.h"
#include "support/soak.h"

namespace {

int RunOne(const char* name, const std::u16string& connection, double seconds, int workers) {
  sqldb::soak::Options options;
  options.connection = connection;
  options.seconds = seconds;
  options.workers = workers;
  std::printf("== %s: %d workers, %.0f s\n", name, workers, seconds);
  std::fflush(stdout);
  const sqldb::soak::Report report = sqldb::soak::Run(options);
  std::printf("%s", report.Summary().c_str());
  std::printf("  %.0f operations/s\n", static_cast<double>(report.operations) / seconds);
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
  } catch (const sqldb::Failure& f) {
    std::fprintf(stderr, "soak: %s\n", f.what());
    return 2;
  }
  return status;
}
