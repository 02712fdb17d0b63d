// What the Qt benchmarks beside their peers share: timing, the C heap in
// use, and the sample databases of the demo's customers.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "sample_data.h"
#include "sqldb/sqldb.h"

namespace sqldb::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The median of `runs` timings of work, each after setup (not timed).
inline double Median(int runs, const std::function<void()>& setup,
                     const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (setup) setup();
    times.push_back(Seconds(work));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The C heap in use (glibc's mallinfo2: Qt's, SQLite's and our allocations
// alike).
inline int64_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<int64_t>(m.uordblks + m.hblkhd);
}

// The sample database of `rows` customers in $TMPDIR (or /tmp), generated
// on the first run with a progress line and reused afterwards.
inline std::string DatabaseFile(int rows) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/sqldb-qt-bench-" +
                     std::to_string(rows) + ".db";
  auto cn = Connection::Open(u"Data Source=" + FromUtf8(path));
  bool printed = false;
  demo::EnsureSampleData(cn, rows, [&](int done, int total) {
    std::fprintf(stderr, "\rgenerating %d customers into %s: %d", total, path.c_str(), done);
    printed = true;
  });
  if (printed) std::fprintf(stderr, "\n");
  return path;
}

}  // namespace sqldb::bench
