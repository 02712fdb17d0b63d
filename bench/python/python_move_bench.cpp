// Move(-1) and its current-row fetch from Python (the sqldb module, through
// its dispatch table) beside the direct C++ call, in the same process and in
// alternating rounds on the same rows. Prints both figures and their ratio
// against the target (at most 1.3 times the direct call).
//
//   build/release/python/sqldb_python_bench [rounds]
#include <pybind11/embed.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../dispatch_data.h"
#include "sqldb/clsSQLDB.h"

namespace py = pybind11;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMoves = 2000;

const char* kPython = R"(
import time
import sqldb

def open_form(path):
    cn = sqldb.Connection.Open("Data Source=" + path)
    db = sqldb.clsSQLDB()
    db.TableName = "S"
    db.IDName = ["ID"]
    db.OrderClause = "ID"
    if not db.OpenRSObj(cn) or not db.GetAllID():
        raise RuntimeError(db.GetErrMsg)
    return db

def moves(db, n):
    start = time.perf_counter()
    for _ in range(n):
        if not db.Move(-1):
            db.Move(0)
    return (time.perf_counter() - start) / n
)";

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string path = sqldb::bench::DispatchDatabasePath();

  sqldb::ConnectionRef cn = sqldb::Connection::Open(u"Data Source=" + sqldb::FromUtf8(path));
  sqldb::clsSQLDB form;
  form.TableName(u"S");
  form.IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(u"ID")}));
  form.OrderClause(u"ID");
  if (!form.OpenRSObj(cn) || !form.GetAllID()) {
    std::fprintf(stderr, "opening the form failed: %s\n", sqldb::ToUtf8(form.GetErrMsg()).c_str());
    return 1;
  }

  py::scoped_interpreter python;
  py::module_::import("sys").attr("path").attr("insert")(0, SQLDB_PYTHON_DIR);
  py::dict scope;
  py::exec(kPython, scope);
  py::object db = scope["open_form"](path);
  py::object moves = scope["moves"];

  // Alternating rounds; each side's figure is its best round, which is the
  // one least disturbed by the other work on a shared machine.
  std::vector<double> direct, fromPython;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < kMoves; ++i) {
      if (!form.Move(-1)) form.Move(0);
    }
    direct.push_back(std::chrono::duration<double>(Clock::now() - start).count() / kMoves);
    fromPython.push_back(moves(db, kMoves).cast<double>());
  }
  std::sort(direct.begin(), direct.end());
  std::sort(fromPython.begin(), fromPython.end());
  const double d = direct.front(), p = fromPython.front();
  const double dMedian = direct[direct.size() / 2], pMedian = fromPython[fromPython.size() / 2];
  std::printf("Move(-1) + fetch, %d rows, %d rounds of %d moves\n", sqldb::bench::kDispatchRows,
              rounds, kMoves);
  std::printf("  direct C++     best %8.2f us   median %8.2f us\n", d * 1e6, dMedian * 1e6);
  std::printf("  from Python    best %8.2f us   median %8.2f us\n", p * 1e6, pMedian * 1e6);
  std::printf("  ratio          best %8.3fx    median %8.3fx   target <= 1.3x  %s\n", p / d,
              pMedian / dMedian, p / d <= 1.3 ? "met" : "MISSED");
  return 0;
}
