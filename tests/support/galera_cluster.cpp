#if SQLDB_WITH_ODBC
#include "support/galera_cluster.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "sqldb/failure.h"

namespace sqldb::testing {
namespace {

// The string with its Database= part replaced by database.
std::string WithDatabase(const std::string& text, const std::string& database) {
  std::string out;
  std::istringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ';')) {
    std::string key = part.substr(0, part.find('='));
    for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!part.empty() && key != "database" && key != "db") out += part + ";";
  }
  return out + "Database=" + database + ";";
}

}  // namespace

std::vector<std::string> GaleraNodes() {
  std::vector<std::string> nodes;
  const char* all = std::getenv("SQLDB_TEST_GALERA_ODBC");
  if (!all) return nodes;
  std::istringstream lines(all);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) nodes.push_back(line);
  if (nodes.size() != 3) nodes.clear();
  return nodes;
}

bool GaleraScript(const std::string& verb) {
  const char* script = std::getenv("SQLDB_GALERA_SCRIPT");
  if (!script || !*script) return false;
  return std::system((std::string(script) + " " + verb + " >/dev/null").c_str()) == 0;
}

GaleraDatabase::GaleraDatabase() : nodes_(GaleraNodes()) {
  if (nodes_.empty()) throw std::runtime_error("SQLDB_TEST_GALERA_ODBC does not name three nodes");
  static std::atomic<int> counter{0};
  database_ = "sqldb_g" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  sides_.resize(nodes_.size());
  inDatabase_.assign(nodes_.size(), false);
  Side(1, false).Run("DROP DATABASE IF EXISTS " + database_ + "; CREATE DATABASE " + database_ +
                     " CHARACTER SET utf8mb4");
}

GaleraDatabase::~GaleraDatabase() {
  // Through a node that answers.
  for (int n = 1; n <= static_cast<int>(nodes_.size()); ++n) {
    try {
      Side(n, false).Run("DROP DATABASE IF EXISTS " + database_);
      return;
    } catch (...) {
    }
  }
}

std::u16string GaleraDatabase::Node(int n) const {
  return FromUtf8(WithDatabase(nodes_.at(static_cast<size_t>(n - 1)), database_));
}

OdbcSideChannel& GaleraDatabase::Side(int n, bool inDatabase) {
  const auto i = static_cast<size_t>(n - 1);
  auto& side = sides_.at(i);
  if (!side) {
    side = std::make_unique<OdbcSideChannel>("galera node " + std::to_string(n));
    // Batches (the multi-statement option), and reads that wait for the cluster.
    side->Connect(WithDatabase(nodes_.at(i), "sqldbtest") +
                  "OPTION=67108866;InitStmt={SET SESSION wsrep_sync_wait=1};");
  }
  if (inDatabase && !inDatabase_.at(i)) {
    side->Run("USE " + database_);
    inDatabase_.at(i) = true;
  }
  return *side;
}

void GaleraDatabase::Exec(std::string_view sql) { Side(1, true).Run(sql); }

std::string GaleraDatabase::QueryOne(int n, std::string_view sql) {
  std::string result;
  Side(n, true).Run(sql, &result);
  return result;
}

}  // namespace sqldb::testing
#endif  // SQLDB_WITH_ODBC
