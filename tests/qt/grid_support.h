// Reading a column of the test table in the database's own order and under
// its own filter, through the side channel, to hold a grid against.
#pragma once

#include <string>
#include <vector>

#include "support/test_db.h"

namespace sqldb::testing {

// expr of every row of a table (Customer by default) where `where` holds
// (SQL, or empty), in the order `order`, as texts.
inline std::vector<std::string> DatabaseColumn(TestDatabase& db, const std::string& expr,
                                               const std::string& where,
                                               const std::string& order,
                                               const std::string& table = "Customer") {
  const std::string filter = where.empty() ? "" : " WHERE " + where;
  std::vector<std::string> out;
  // In slices: the side channel reads at most a few thousand characters.
  constexpr int kSlice = 200;
  for (int offset = 0;; offset += kSlice) {
    const std::string slice = "SELECT " + expr + " AS v FROM " + table + filter + " ORDER BY " +
                              order + " LIMIT " + std::to_string(kSlice) + " OFFSET " +
                              std::to_string(offset);
    const std::string sql =
        db.Backend() == "postgres"
            ? "SELECT string_agg(v::text, chr(30) ORDER BY n) FROM (SELECT v, row_number() OVER () AS n"
              " FROM (" + slice + ") s) t"
            : "SELECT group_concat(v, char(30)) FROM (" + slice + ")";
    const std::string joined = db.QueryOne(sql);
    if (joined == "<null>" || joined == "<none>") break;
    size_t at = 0;
    int got = 0;
    for (;;) {
      const size_t end = joined.find('\x1e', at);
      out.push_back(joined.substr(at, end == std::string::npos ? std::string::npos : end - at));
      ++got;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (got < kSlice) break;
  }
  return out;
}

}  // namespace sqldb::testing
