// The demo's sample database: a Customer table of generated rows, made once.
#pragma once

#include <functional>

#include "sqldb/recordset.h"

namespace sqldb::demo {

inline constexpr int kSampleRows = 1'000'000;

// Makes the Customer table with `rows` customers unless it is already there
// with that many (a table of another shape or size is made again), in
// SQLite's write-ahead-log journal mode. progress
// is called with the rows written so far and the total while it works.
void EnsureSampleData(const ConnectionRef& cn, int rows = kSampleRows,
                      const std::function<void(int done, int total)>& progress = {});

// The customer form on the table: Customer, key CustNo, ordered by CustNo.
inline constexpr char16_t kTable[] = u"Customer";
inline constexpr char16_t kKey[] = u"CustNo";

}  // namespace sqldb::demo
