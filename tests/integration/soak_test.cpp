// Several processes, each with its own connection and form, add, update
// and delete rows of one table at once for a short time; afterwards every
// reported result is checked against the table (bench/soak runs it long).
#include "support/soak.h"

#include <gtest/gtest.h>

#include "support/test_db.h"

namespace sqldb::testing {
namespace {

class Soak : public ::testing::TestWithParam<std::string> {};

TEST_P(Soak, ConcurrentFormsReportExactlyWhatTheTableHolds) {
  auto db = MakeTestDatabase(GetParam());
  soak::Options options;
  // SQLite: one writer at a time; a short wait so that the workers meet locks.
  options.connection =
      db->ConnectionString() + (GetParam() == "sqlite" ? u";Busy Timeout=100" : u"");
  options.workers = 3;
  options.seconds = 2;
  const soak::Report report = soak::Run(options);
  EXPECT_EQ(report.mismatches, 0) << report.Summary();
  EXPECT_GT(report.saved, 10) << report.Summary();
  std::printf("%s", report.Summary().c_str());
}

INSTANTIATE_TEST_SUITE_P(Backends, Soak, ::testing::ValuesIn(AvailableBackends()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace sqldb::testing
