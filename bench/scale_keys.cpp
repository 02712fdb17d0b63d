#include "scale_keys.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench_data.h"
#include "scale_data.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb::bench::scale {
namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kChild = "SQLDB_BENCH_SCALE_CHILD";

struct KindText {
  std::vector<std::u16string> fields;
  const char* plainSql;
};
KindText TextOf(KeyKind kind) {
  switch (kind) {
    case KeyKind::Text8: return {{u"ID"}, "Select ID From R Order By ID"};
    case KeyKind::Integer: return {{u"N"}, "Select N From R Order By N"};
    case KeyKind::Text16: return {{u"Code"}, "Select Code From R Order By Code"};
    case KeyKind::Composite: return {{u"ID", u"N"}, "Select ID, N From R Order By ID, N"};
  }
  return {};
}

// What became resident between two readings, the program's file pages
// that came in meanwhile taken out of the peak.
void Grown(const Resident& before, const Resident& after, double& resident, double& peak) {
  resident = after.anonymous - before.anonymous;
  const double filesBefore = before.total - before.anonymous, filesAfter = after.total - after.anonymous;
  peak = after.peak - before.total - std::max(0.0, filesAfter - filesBefore);
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor time of this thread so far.
double Cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The plain loop: every key into a vector of the key's own type.
template <class Row, class Read>
void PlainLoad(sqlite3* db, const char* sql, KeyLoad& load, Read&& read) {
  const int64_t sqliteBefore = sqlite3_memory_used();
  const Resident before = ReadResident();
  const double cpu = Cpu();
  const auto start = Clock::now();
  std::vector<Row> keys;
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, "prepare");
  while (sqlite3_step(stmt) == SQLITE_ROW) keys.push_back(read(stmt));
  sqlite3_finalize(stmt);
  load.seconds = Seconds(start);
  load.cpu = Cpu() - cpu;
  const Resident after = ReadResident();
  Grown(before, after, load.resident, load.peak);
  load.sqlite = static_cast<double>(sqlite3_memory_used() - sqliteBefore);
  load.rows = static_cast<double>(keys.size());
}

std::string TextAt(sqlite3_stmt* stmt, int i) {
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                     static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
}

bool Plain(int64_t rows, KeyKind kind, KeyLoad& load) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(Path(rows).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
  ResetPeak();
  const char* sql = TextOf(kind).plainSql;
  switch (kind) {
    case KeyKind::Text8:
    case KeyKind::Text16:
      PlainLoad<std::string>(db, sql, load, [](sqlite3_stmt* s) { return TextAt(s, 0); });
      break;
    case KeyKind::Integer:
      PlainLoad<int64_t>(db, sql, load, [](sqlite3_stmt* s) { return sqlite3_column_int64(s, 0); });
      break;
    case KeyKind::Composite:
      PlainLoad<std::pair<std::string, int64_t>>(db, sql, load, [](sqlite3_stmt* s) {
        return std::make_pair(TextAt(s, 0), sqlite3_column_int64(s, 1));
      });
      break;
  }
  sqlite3_close(db);
  return static_cast<int64_t>(load.rows) == rows;
}

bool Ours(int64_t rows, KeyKind kind, KeyLoad& load) {
  const KindText text = TextOf(kind);
  ConnectionRef cn = Connection::Open(ConnectionString(rows));
  clsSQLDB form;
  form.TableName(u"R");
  std::vector<Variant> fields;
  std::u16string order;
  for (const std::u16string& f : text.fields) {
    fields.emplace_back(f);
    order += (order.empty() ? u"" : u", ") + f;
  }
  form.IDName(Variant(std::move(fields)));
  form.OrderClause(order);
  if (!form.OpenRSObj(cn)) return false;
  ResetPeak();
  const int64_t sqliteBefore = sqlite3_memory_used();
  const Resident before = ReadResident();
  const double cpu = Cpu();
  const auto start = Clock::now();
  if (!form.GetAllID()) return false;
  load.seconds = Seconds(start);
  load.cpu = Cpu() - cpu;
  const Resident loaded = ReadResident();
  Grown(before, loaded, load.resident, load.peak);
  load.sqlite = static_cast<double>(sqlite3_memory_used() - sqliteBefore);
  load.rows = form.GetRSCount();
  // The first search on the key builds its index.
  const int64_t middle = rows / 2;
  char code[32];
  std::snprintf(code, sizeof code, "CODE%012lld", static_cast<long long>(middle));
  const std::u16string key = kind == KeyKind::Integer ? FromUtf8(std::to_string(middle))
                             : kind == KeyKind::Text16 ? FromUtf8(code)
                                                       : FromUtf8(Key(middle));
  const auto found = Clock::now();
  if (!form.Find(text.fields[0], key)) return false;
  load.indexSeconds = Seconds(found);
  const Resident indexed = ReadResident();
  Grown(before, indexed, load.residentIndexed, load.peakIndexed);
  return static_cast<int64_t>(load.rows) == rows;
}

}  // namespace

const char* KeyKindName(KeyKind kind) {
  switch (kind) {
    case KeyKind::Text8: return "text key of 8 bytes";
    case KeyKind::Integer: return "integer key";
    case KeyKind::Text16: return "text key of 16 bytes";
    case KeyKind::Composite: return "two-column key (text 8 + integer)";
  }
  return "";
}

int RunScaleChildIfAsked() {
  const char* asked = std::getenv(kChild);
  if (!asked) return -1;
  int fd = -1, kind = 0, plain = 0;
  long long rows = 0;
  if (std::sscanf(asked, "%d %lld %d %d", &fd, &rows, &kind, &plain) != 4) return 2;
  KeyLoad load;
  bool ok = false;
  try {
    ok = plain ? Plain(rows, static_cast<KeyKind>(kind), load) : Ours(rows, static_cast<KeyKind>(kind), load);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scale_bench child: %s\n", e.what());
  }
  if (!ok) load.rows = -1;
  return write(fd, &load, sizeof load) == static_cast<ssize_t>(sizeof load) ? 0 : 1;
}

std::optional<KeyLoad> LoadInChild(int64_t rows, KeyKind kind, bool plain) {
  Path(rows);  // made here, not in the child
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    char text[96];
    std::snprintf(text, sizeof text, "%d %lld %d %d", fds[1], static_cast<long long>(rows), static_cast<int>(kind),
                  plain ? 1 : 0);
    setenv(kChild, text, 1);
    execl("/proc/self/exe", "sqldb_bench", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  KeyLoad load;
  const ssize_t got = read(fds[0], &load, sizeof load);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(sizeof load) || load.rows < 0) return std::nullopt;
  return load;
}

}  // namespace sqldb::bench::scale
