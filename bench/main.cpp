#include <benchmark/benchmark.h>

#include "scale_keys.h"

// odbc_bench.cpp: runs the key-load measurement when this program was
// started as its fresh child process; -1 otherwise.
int RunKeysPeakChildIfAsked();

int main(int argc, char** argv) {
  if (const int rc = RunKeysPeakChildIfAsked(); rc >= 0) return rc;
  if (const int rc = sqldb::bench::scale::RunScaleChildIfAsked(); rc >= 0) return rc;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
