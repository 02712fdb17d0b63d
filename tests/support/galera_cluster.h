// The three-node Galera cluster of the tests (scripts/galera start): the
// nodes' ODBC strings come from SQLDB_TEST_GALERA_ODBC (one a line), and
// SQLDB_GALERA_SCRIPT kills and restarts nodes. Each GaleraDatabase is a
// database of its own on the cluster, made through node 1 and dropped at
// the end.
#pragma once

#if SQLDB_WITH_ODBC
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/odbc_side_channel.h"

namespace sqldb::testing {

// The nodes' connection strings; empty when no cluster is offered.
std::vector<std::string> GaleraNodes();

// Runs scripts/galera with a verb ("kill 3", "startnode 3"); false when it
// failed or no script is offered.
bool GaleraScript(const std::string& verb);

class GaleraDatabase {
 public:
  GaleraDatabase();
  ~GaleraDatabase();
  GaleraDatabase(const GaleraDatabase&) = delete;
  GaleraDatabase& operator=(const GaleraDatabase&) = delete;

  // The connection string of node n (1-3) for this database.
  std::u16string Node(int n) const;
  // Runs SQL through node 1 (several statements allowed).
  void Exec(std::string_view sql);
  // The first column of the first row through node n, read after the
  // node applied every write the cluster committed before it.
  std::string QueryOne(int n, std::string_view sql);

 private:
  OdbcSideChannel& Side(int n, bool inDatabase);

  std::vector<std::string> nodes_;
  std::string database_;
  std::vector<std::unique_ptr<OdbcSideChannel>> sides_;  // one per node, opened when first used
  std::vector<bool> inDatabase_;
};

}  // namespace sqldb::testing
#endif  // SQLDB_WITH_ODBC
