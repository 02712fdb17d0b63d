// Late binding beside the direct call, in the same run: Move(-1) and its
// current-row fetch through Invoke and through the C++ member, in alternating
// batches so that both see the same machine; and the name lookup of
// GetIDsOfNames. A summary on stderr holds each figure to its target.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dispatch_data.h"
#include "sqldb/clsSQLDB.h"
#include "sqldb/dispatch.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<sqldb::clsSQLDB> OpenForm() {
  static sqldb::ConnectionRef connection = sqldb::Connection::Open(
      u"Data Source=" + sqldb::FromUtf8(sqldb::bench::DispatchDatabasePath()));
  auto form = std::make_unique<sqldb::clsSQLDB>();
  form->TableName(u"S");
  form->IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(u"ID")}));
  form->OrderClause(u"ID");
  if (!form->OpenRSObj(connection) || !form->GetAllID()) {
    std::fprintf(stderr, "opening the form failed: %s\n", sqldb::ToUtf8(form->GetErrMsg()).c_str());
  }
  return form;
}

struct Summary {
  double direct = 0, invoke = 0, lookup = 0;
  ~Summary() {
    if (direct <= 0 && lookup <= 0) return;
    std::fprintf(stderr, "\nLate binding beside the direct call:\n");
    if (direct > 0) {
      const double ratio = invoke / direct;
      std::fprintf(
          stderr,
          "  Invoke Move(-1) + fetch %8.2f us   direct %8.2f us   %.3fx  target <= 1.05x  %s\n",
          invoke * 1e6, direct * 1e6, ratio, ratio <= 1.05 ? "met" : "MISSED");
    }
    if (lookup > 0) {
      std::fprintf(stderr,
                   "  GetIDsOfNames          %8.1f ns                        target < 100 ns  %s\n",
                   lookup * 1e9, lookup < 100e-9 ? "met" : "MISSED");
    }
  }
};
Summary& Figures() {
  static Summary summary;
  return summary;
}

// One Move(-1) (or back to the first row at the end) either way.
void DirectMove(sqldb::clsSQLDB& form) {
  if (!form.Move(-1)) form.Move(0);
}
void InvokedMove(sqldb::clsSQLDB& form, sqldb::dispatch::DispId move) {
  std::vector<sqldb::dispatch::Arg> args{int32_t{-1}};
  if (!sqldb::dispatch::Invoke(form, move, sqldb::dispatch::Method, args).ToBoolean()) {
    std::vector<sqldb::dispatch::Arg> first{int32_t{0}};
    sqldb::dispatch::Invoke(form, move, sqldb::dispatch::Method, first);
  }
}

// Each iteration is a batch of direct moves and a batch of invoked ones on
// two forms over the same rows; the figures are the two totals per move.
void BM_Dispatch_MoveNext(benchmark::State& state) {
  auto direct = OpenForm(), invoked = OpenForm();
  const sqldb::dispatch::DispId move = sqldb::dispatch::ClassInterface().GetIDsOfNames(u"Move");
  constexpr int kBatch = 200;
  double directSeconds = 0, invokeSeconds = 0;
  int64_t moves = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) DirectMove(*direct);
    directSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    for (int i = 0; i < kBatch; ++i) InvokedMove(*invoked, move);
    invokeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    moves += kBatch;
  }
  if (direct->GetRSPosition() != invoked->GetRSPosition()) {
    state.SkipWithError("the two forms did not move alike");
  }
  const double d = directSeconds / static_cast<double>(moves);
  const double v = invokeSeconds / static_cast<double>(moves);
  state.counters["direct_us"] = d * 1e6;
  state.counters["invoke_us"] = v * 1e6;
  state.counters["ratio"] = v / d;
  Figures().direct = d;
  Figures().invoke = v;
}
BENCHMARK(BM_Dispatch_MoveNext)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Names of several lengths, in mixed letter case, as hosts write them.
void BM_Dispatch_GetIDsOfNames(benchmark::State& state) {
  const sqldb::dispatch::Interface& table = sqldb::dispatch::ClassInterface();
  const std::u16string names[] = {u"Move",      u"GetRSCount", u"openrsobj",   u"WhereClause",
                                  u"GETERRMSG", u"Value",      u"RelativeObj", u"LenC"};
  int64_t found = 0, lookups = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    for (const auto& n : names) found += table.GetIDsOfNames(n);
    lookups += std::size(names);
  }
  benchmark::DoNotOptimize(found);
  const double per =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(lookups);
  state.counters["ns_per_lookup"] = per * 1e9;
  Figures().lookup = per;
}
BENCHMARK(BM_Dispatch_GetIDsOfNames);

}  // namespace
