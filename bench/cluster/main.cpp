// N clients, each a process with its own connection and form, working on one
// table at once: on a three-node Galera cluster (the clients spread over the
// nodes), on one MariaDB server and on PostgreSQL. Then, on the cluster, one
// node killed by its PID under load: how long the others stall, and how long
// a form of the dead node takes to be reopened on another.
//
//   sqldb_cluster_bench [seconds per run] [clients...]   defaults: 10 s; 1 4 16
//
// The servers come from SQLDB_BENCH_GALERA_ODBC (the nodes' ODBC strings,
// one a line, as scripts/galera start prints them), SQLDB_BENCH_MARIADB_ODBC
// and SQLDB_BENCH_PG_ODBC; a server not given is skipped. The node is killed
// and restarted through SQLDB_GALERA_SCRIPT (scripts/galera).
//
// A client repeats: 60% a move to a random row and Show, 30% an update of one
// of 50 rows every client edits (Qty + 1, a saved change only where nobody
// changed the row since it was read), 10% a new row. Printed per run:
// operations per second, p50 and p99 of each kind of operation in
// milliseconds, and the refusals: another user's change (-2147217864; on the
// cluster, of those, the saves that certification refused twice, the save
// and its retry, as conflicts between nodes), a lock held too long, others.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sqldb/clsSQLDB.h"
#include "sqldb/property_control.h"
#include "sqldb/sqldb.h"

namespace {

using Clock = std::chrono::steady_clock;
using sqldb::FromUtf8;
using sqldb::ToUtf8;

constexpr int kRows = 500;
constexpr int kHotRows = 50;
constexpr int32_t kCertified = 40001;  // a refusal by certification, in the logs

// One operation a client did, as it reports it.
struct Record {
  char kind;          // 'R' read, 'U' update, 'A' add, 'O' reopened
  int32_t number;     // the error number, 0 when done
  double endSeconds;  // since the run's start
  double micros;
};

std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> out;
  if (!text) return out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(line);
  return out;
}

std::string LogPath(pid_t runner, int client) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/sqldb-cluster-" + std::to_string(runner) +
         "-" + std::to_string(client) + ".log";
}

void MakeTable(const std::string& connection) {
  sqldb::ConnectionRef cn = sqldb::Connection::Open(FromUtf8(connection));
  cn->Execute(u"DROP TABLE IF EXISTS BenchC");
  cn->Execute(
      u"CREATE TABLE BenchC(Code varchar(16) NOT NULL PRIMARY KEY, Owner varchar(40), Qty int, "
      u"Note varchar(60))");
  for (int block = 0; block < kRows; block += 100) {
    std::u16string sql = u"INSERT INTO BenchC VALUES ";
    for (int i = block; i < block + 100; ++i) {
      char row[96];
      std::snprintf(row, sizeof row, "%s('R%04d', '客戶%d', 0, 'seed')", i == block ? "" : ",", i,
                    i);
      sql += FromUtf8(row);
    }
    cn->Execute(sql);
  }
  cn->Close();
}

// A client: its form on nodes[first % n], the mix of operations until the
// deadline, each written to its log. With failover, a lost link moves the
// form to the next node that answers (ReopenOn), logged as 'O' with the time
// it took from the failure.
class Client {
 public:
  Client(std::vector<std::string> nodes, size_t first, unsigned seed, double seconds,
         Clock::time_point start, std::FILE* log, bool updatesOnly)
      : nodes_(std::move(nodes)),
        node_(first % nodes_.size()),
        random_(seed),
        seconds_(seconds),
        start_(start),
        log_(log),
        updatesOnly_(updatesOnly) {}

  void Run() {
    Open();
    const auto deadline = start_ + std::chrono::duration<double>(seconds_);
    for (int n = 0; Clock::now() < deadline; ++n) {
      const unsigned r = random_() % 10;
      const auto a = Clock::now();
      char kind = 'R';
      int32_t number = 0;
      try {
        if (updatesOnly_ || (r >= 6 && r < 9)) {
          kind = 'U';
          number = Update();
        } else if (r < 6) {
          number = Read();
        } else {
          kind = 'A';
          number = Add(n);
        }
      } catch (const sqldb::Failure& f) {
        number = f.Number();
      }
      Log(kind, number, a);
      if (number == sqldb::err::ConnectionLost) Failover(a);
    }
  }

 private:
  void Open() {
    cn_ = sqldb::Connection::Open(FromUtf8(nodes_[node_]));
    form_.TableName(u"BenchC");
    form_.IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(u"Code")}));
    if (!form_.OpenRSObj(cn_) || !form_.GetAllID())
      throw sqldb::Failure(form_.GetErrNo(), u"bench", form_.GetErrMsg());
    form_.RelativeObj(u"Code", code_, 1);
    form_.RelativeObj(u"Owner", owner_, 1);
    form_.RelativeObj(u"Qty", qty_, 1);
    form_.RelativeObj(u"Note", note_, 1);
  }
  void Log(char kind, int32_t number, Clock::time_point began) {
    const auto end = Clock::now();
    std::fprintf(log_, "%c %d %.6f %.1f\n", kind, number,
                 std::chrono::duration<double>(end - start_).count(),
                 std::chrono::duration<double, std::micro>(end - began).count());
  }
  int32_t Read() {
    const int32_t count = form_.GetRSCount();
    if (!form_.MoveTo(static_cast<int32_t>(random_() % static_cast<unsigned>(std::max(count, 1)))))
      return form_.GetErrNo();
    form_.Show();
    return 0;
  }
  int32_t Update() {
    // The hot rows come first in key order.
    if (!form_.MoveTo(static_cast<int32_t>(random_() % (updatesOnly_ ? kRows : kHotRows))))
      return form_.GetErrNo();
    if (!form_.Show()) return form_.GetErrNo();
    const int64_t qty = form_.GetRSObj()->GetField(sqldb::Variant(u"Qty")).Value().ToLongLong();
    qty_->Put(u"Text", sqldb::Variant(FromUtf8(std::to_string(qty + 1))));
    if (form_.Update()) return 0;
    // Refused by the cluster's certification twice (the save and its one
    // retry): counted apart from the optimistic check's refusals.
    if (form_.GetErrNo() == sqldb::err::RowNotLocated && cn_->GetErrors().Count() > 0 &&
        cn_->GetErrors().Item(0).sqlState == u"40001")
      return kCertified;
    return form_.GetErrNo();
  }
  int32_t Add(int n) {
    code_->Put(u"Text",
               sqldb::Variant(FromUtf8("c" + std::to_string(getpid()) + "-" + std::to_string(n))));
    owner_->Put(u"Text", sqldb::Variant(u"新客戶"));
    qty_->Put(u"Text", sqldb::Variant(u"1"));
    note_->Put(u"Text", sqldb::Variant(u"added"));
    return form_.Add() ? 0 : form_.GetErrNo();
  }
  // The link is lost: the next node that answers, until one does.
  void Failover(Clock::time_point failed) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      node_ = (node_ + 1) % nodes_.size();
      try {
        sqldb::ConnectionRef cn = sqldb::Connection::Open(FromUtf8(nodes_[node_]));
        if (form_.ReopenOn(cn) || form_.GetErrMsg().rfind(u"資料已重新開啟,", 0) == 0) {
          cn_ = cn;
          Log('O', 0, failed);
          return;
        }
      } catch (const sqldb::Failure&) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::vector<std::string> nodes_;
  size_t node_;
  std::mt19937 random_;
  double seconds_;
  Clock::time_point start_;
  std::FILE* log_;
  bool updatesOnly_;
  sqldb::ConnectionRef cn_;
  sqldb::clsSQLDB form_;
  sqldb::PropertyControlRef code_ = sqldb::controls::MakeTextBox(u"c"),
                            owner_ = sqldb::controls::MakeTextBox(u"o"),
                            qty_ = sqldb::controls::MakeTextBox(u"q"),
                            note_ = sqldb::controls::MakeTextBox(u"n");
};

// Runs clients processes on nodes for seconds; during(), when given, runs in
// this process after duringAt seconds. Returns every client's records, by
// client.
std::vector<std::vector<Record>> RunClients(const std::vector<std::string>& nodes, int clients,
                                            double seconds, bool updatesOnly, double duringAt = 0,
                                            void (*during)() = nullptr) {
  const pid_t runner = getpid();
  const auto start = Clock::now();
  std::vector<pid_t> children;
  for (int c = 0; c < clients; ++c) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      std::FILE* log = std::fopen(LogPath(runner, c).c_str(), "w");
      int status = 0;
      try {
        Client(nodes, static_cast<size_t>(c), 7919u * static_cast<unsigned>(c + 1), seconds, start,
               log, updatesOnly)
            .Run();
      } catch (const sqldb::Failure& f) {
        std::fprintf(stderr, "client %d: %s\n", c, f.what());
        status = 1;
      }
      std::fclose(log);
      _exit(status);
    }
    children.push_back(pid);
  }
  if (during) {
    std::this_thread::sleep_for(std::chrono::duration<double>(duringAt));
    during();
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  std::vector<std::vector<Record>> all;
  for (int c = 0; c < clients; ++c) {
    std::vector<Record> records;
    if (std::FILE* in = std::fopen(LogPath(runner, c).c_str(), "r")) {
      Record r{};
      while (std::fscanf(in, " %c %d %lf %lf", &r.kind, &r.number, &r.endSeconds, &r.micros) == 4)
        records.push_back(r);
      std::fclose(in);
    }
    std::remove(LogPath(runner, c).c_str());
    all.push_back(std::move(records));
  }
  return all;
}

// A cluster's conflicts between nodes so far: on every node, the local
// transactions that failed certification and those aborted for a write set
// of another node (wsrep_local_cert_failures + wsrep_local_bf_aborts).
int64_t ClusterConflicts(const std::vector<std::string>& nodes) {
  int64_t total = 0;
  for (const std::string& node : nodes) {
    try {
      sqldb::ConnectionRef cn = sqldb::Connection::Open(FromUtf8(node));
      for (const char16_t* name : {u"wsrep_local_cert_failures", u"wsrep_local_bf_aborts"}) {
        sqldb::RecordsetRef rs =
            cn->Execute(u"SHOW GLOBAL STATUS LIKE '" + std::u16string(name) + u"'");
        if (!rs->IsEOF()) total += rs->GetField(sqldb::Variant(int32_t{1})).Value().ToLongLong();
      }
      cn->Close();
    } catch (const sqldb::Failure&) {
    }
  }
  return total;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at =
      std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[at];
}

void PrintRun(const char* target, int clients, double seconds,
              const std::vector<std::vector<Record>>& all, int64_t conflicts) {
  std::map<char, std::vector<double>> latency;
  std::map<int32_t, int64_t> refusals;
  int64_t operations = 0;
  for (const auto& records : all)
    for (const Record& r : records) {
      if (r.kind == 'O') continue;
      ++operations;
      if (r.number == 0)
        latency[r.kind].push_back(r.micros / 1000.0);
      else
        ++refusals[r.number];
    }
  std::printf("%-10s %3d clients: %8.0f ops/s", target, clients,
              static_cast<double>(operations) / seconds);
  for (const char kind : {'R', 'U', 'A'}) {
    const auto& v = latency[kind];
    std::printf("  %s p50 %6.2f p99 %7.2f ms",
                kind == 'R'   ? "move+show"
                : kind == 'U' ? "update"
                              : "add",
                Percentile(v, 0.5), Percentile(v, 0.99));
  }
  std::printf("  changed-by-another %lld (certification %lld)",
              static_cast<long long>(refusals[sqldb::err::RowNotLocated] + refusals[kCertified]),
              static_cast<long long>(refusals[kCertified]));
  std::printf("  locked %lld", static_cast<long long>(refusals[sqldb::err::DatabaseLocked]));
  int64_t other = 0;
  for (const auto& [number, count] : refusals)
    if (number != sqldb::err::RowNotLocated && number != sqldb::err::DatabaseLocked &&
        number != kCertified)
      other += count;
  std::printf("  other %lld", static_cast<long long>(other));
  if (conflicts >= 0)
    std::printf("  conflicts between nodes %lld", static_cast<long long>(conflicts));
  std::printf("\n");
  std::fflush(stdout);
}

const char* gScript = nullptr;
void KillNode3() {
  const int rc = std::system((std::string(gScript) + " kill 3").c_str());
  if (rc != 0) std::fprintf(stderr, "could not kill node 3\n");
}

// Three clients, one a node, updating rows of their own (no conflicts) while
// node 3 is killed: the longest commit on nodes 1 and 2 around the kill is
// the stall; the client of node 3 reopens its form on another node.
void KillUnderLoad(const std::vector<std::string>& nodes) {
  if (!gScript) {
    std::printf("node kill: skipped (set SQLDB_GALERA_SCRIPT)\n");
    return;
  }
  const double killAt = 3;
  const auto all = RunClients(nodes, 3, 14, /*updatesOnly=*/true, killAt, KillNode3);
  double stall = 0, normal = 0, reopen = -1;
  std::vector<double> before;
  for (size_t c = 0; c < all.size(); ++c)
    for (const Record& r : all[c]) {
      if (r.kind == 'O') reopen = r.micros / 1e6;
      if (c == 2 || r.kind != 'U') continue;  // the clients of the nodes that stay
      const double began = r.endSeconds - r.micros / 1e6;
      if (r.endSeconds < killAt) before.push_back(r.micros / 1000.0);
      if (began <= killAt + 1 && r.endSeconds >= killAt) stall = std::max(stall, r.micros / 1e6);
    }
  normal = Percentile(before, 0.5);
  std::printf(
      "node 3 killed under load: commits on nodes 1 and 2 stalled %.2f s (p50 before %.2f ms); "
      "the form of node 3 was reopened on another node %.2f s after its link was lost\n",
      stall, normal, reopen);
  const auto a = Clock::now();
  const int rc = std::system((std::string(gScript) + " startnode 3").c_str());
  std::printf("node 3 rejoined (incremental state transfer) in %.1f s%s\n",
              std::chrono::duration<double>(Clock::now() - a).count(), rc == 0 ? "" : " (failed)");
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 4, 16};
  gScript = std::getenv("SQLDB_GALERA_SCRIPT");
  struct Target {
    const char* name;
    std::vector<std::string> nodes;
  };
  std::vector<Target> targets = {{"galera", Lines(std::getenv("SQLDB_BENCH_GALERA_ODBC"))},
                                 {"mariadb", Lines(std::getenv("SQLDB_BENCH_MARIADB_ODBC"))},
                                 {"postgres", Lines(std::getenv("SQLDB_BENCH_PG_ODBC"))}};
  try {
    for (const Target& t : targets) {
      if (t.nodes.empty()) {
        std::printf("%-10s skipped (no connection string)\n", t.name);
        continue;
      }
      const bool cluster = t.nodes.size() > 1;
      for (int clients : counts) {
        MakeTable(t.nodes.front());
        const int64_t before = cluster ? ClusterConflicts(t.nodes) : 0;
        const auto all = RunClients(t.nodes, clients, seconds, false);
        PrintRun(t.name, clients, seconds, all, cluster ? ClusterConflicts(t.nodes) - before : -1);
      }
      if (std::string(t.name) == "galera" && t.nodes.size() == 3) {
        MakeTable(t.nodes.front());
        KillUnderLoad(t.nodes);
      }
    }
  } catch (const sqldb::Failure& f) {
    std::fprintf(stderr, "cluster bench: %s\n", f.what());
    return 2;
  }
  return 0;
}
