// Moves from Python, each beside its counterpart, in the same process and in
// alternating rounds on the same 10,000 rows:
//  - Move(-1) + fetch through the module's dispatch, beside the direct C++
//    call (target: at most 1.3 times);
//  - the Pythonic layer beside the late-bound calls it wraps (target: at
//    most 1.1 times): walking a form with db.rows() beside the loop of
//    db.Move(0), db.Move(-1) (and Show, with six bound text boxes); a form in
//    raising mode beside a plain one; the package's class beside the native
//    type.
// Prints each figure, its counterpart and their ratio.
//
//   build/release/python/sqldb_python_bench [rounds]
#include <pybind11/embed.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
from sqldb import _native

def open_form(path, cls=sqldb.clsSQLDB, boxes=False, **mode):
    cn = sqldb.connect(path)
    db = cls()
    if mode:
        db.raise_refused = mode["raise_refused"]
    db.TableName = "S"
    db.IDName = ["ID"]
    db.OrderClause = "ID"
    if not db.OpenRSObj(cn) or not db.GetAllID():
        raise RuntimeError(db.GetErrMsg)
    if boxes:
        for field in db.GetRSObj.Fields:
            db.RelativeObj(field.Name, sqldb.MakeTextBox("txt" + field.Name), 1)
    return db

def moves(db, n):
    start = time.perf_counter()
    for _ in range(n):
        if not db.Move(-1):
            db.Move(0)
    return (time.perf_counter() - start) / n

def raising_moves(db, n):
    start = time.perf_counter()
    for _ in range(n):
        try:
            db.Move(-1)
        except sqldb.Refused:
            db.Move(0)
    return (time.perf_counter() - start) / n

def late_bound_walk(db, show):
    start = time.perf_counter()
    n = 0
    moved = db.Move(0)
    while moved:
        if show:
            db.Show()
        n += 1
        moved = db.Move(-1)
    return (time.perf_counter() - start) / n

def rows_walk(db, show):
    start = time.perf_counter()
    n = 0
    for _ in db.rows(show=show):
        n += 1
    return (time.perf_counter() - start) / n
)";

// One line of the table: a figure and its counterpart, measured alternately.
struct Pair {
  const char* label;
  const char* counterpart;
  std::function<double()> measure;
  std::function<double()> plain;
  double target;
};

double Best(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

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
  py::object open = scope["open_form"];
  py::object db = open(path);
  py::object shown = open(path, py::arg("boxes") = true);
  py::object raising = open(path, py::arg("raise_refused") = true);
  py::object native = open(path, py::arg("cls") = py::module_::import("sqldb._native").attr("clsSQLDB"));
  py::object moves = scope["moves"], raisingMoves = scope["raising_moves"];
  py::object lateWalk = scope["late_bound_walk"], rowsWalk = scope["rows_walk"];
  auto seconds = [](py::object f, auto... args) { return [=] { return f(args...).template cast<double>(); }; };

  std::vector<Pair> pairs = {
      {"db.Move(-1) + fetch from Python", "the direct C++ call", seconds(moves, db, kMoves),
       [&] {
         const auto start = Clock::now();
         for (int i = 0; i < kMoves; ++i) {
           if (!form.Move(-1)) form.Move(0);
         }
         return std::chrono::duration<double>(Clock::now() - start).count() / kMoves;
       },
       1.3},
      {"for _ in db.rows(show=False)", "db.Move(0), db.Move(-1) ...", seconds(rowsWalk, db, false),
       seconds(lateWalk, db, false), 1.1},
      {"for _ in db.rows(), 6 boxes", "the same with db.Show()", seconds(rowsWalk, shown, true),
       seconds(lateWalk, shown, true), 1.1},
      {"db.Move(-1), raise_refused=True", "db.Move(-1), plain", seconds(raisingMoves, raising, kMoves),
       seconds(moves, db, kMoves), 1.1},
      {"db.Move(-1), sqldb.clsSQLDB", "the native type", seconds(moves, db, kMoves),
       seconds(moves, native, kMoves), 1.1},
  };
  // Alternating rounds; each side's figure is its best round, the one least
  // disturbed by the other work on a shared machine.
  std::vector<std::vector<double>> figures(pairs.size()), counterparts(pairs.size());
  for (int r = 0; r < rounds; ++r) {
    for (size_t i = 0; i < pairs.size(); ++i) {
      counterparts[i].push_back(pairs[i].plain());
      figures[i].push_back(pairs[i].measure());
    }
  }
  std::printf("Moves on %d rows, %d rounds; per move: best (median)\n", sqldb::bench::kDispatchRows,
              rounds);
  std::printf("  %-34s %16s   %-28s %16s   %-15s %s\n", "measure", "time", "counterpart", "time",
              "ratio", "target");
  for (size_t i = 0; i < pairs.size(); ++i) {
    const Pair& p = pairs[i];
    const std::vector<double>&a = figures[i], &b = counterparts[i];
    const double ratio = Best(a) / Best(b), medianRatio = Median(a) / Median(b);
    std::printf("  %-34s %7.2f (%6.2f) us   %-28s %7.2f (%6.2f) us   %5.3f (%5.3f)   <= %.1f %s\n",
                p.label, Best(a) * 1e6, Median(a) * 1e6, p.counterpart, Best(b) * 1e6,
                Median(b) * 1e6, ratio, medianRatio, p.target, ratio <= p.target ? "met" : "MISSED");
  }
  return 0;
}
