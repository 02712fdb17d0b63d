/*
 * Builds the SQLite test tables on demand and reads or resets the process's memory figures through
 * /proc. Path is the way in to the data: it remembers each size's file name, and when no such file
 * exists it has Make write one before returning. ConnectionString goes through Path too, so asking
 * for either can start a long build. Row contents depend only on the row number, so a rebuilt file
 * holds the same rows.
 */
#include "scale_data.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "bench_data.h"
#include "sqldb/failure.h"

namespace sqldb::bench::scale {
namespace {

bool On(const char* name) {
  const char* value = std::getenv(name);
  return value && std::strcmp(value, "1") == 0;
}

void Make(const std::string& path, int64_t rows) {
  // Path tests only that the final name exists, so rows go into a side file that is renamed once
  // committed and closed. A build cut short leaves just the side file, which the next attempt
  // deletes.
  const std::string building = path + ".building";
  std::remove(building.c_str());
  sqlite3* db = nullptr;
  Check(sqlite3_open(building.c_str(), &db), db, "open");
  Check(sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144;"
                     "Create Table R (N integer Primary Key, ID varchar(8) Not Null Unique, Name nvarchar(40),"
                     " Amount numeric(12,2), Day date, Code varchar(16) Not Null); BEGIN",
                     nullptr, nullptr, nullptr),
        db, "create");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "Insert Into R Values (?,?,?,?,?,?)", -1, &insert, nullptr), db, "prepare");
  const auto start = std::chrono::steady_clock::now();
  char key[8], text[64];
  for (int64_t i = 0; i < rows; ++i) {
    KeyInto(i, key);
    sqlite3_bind_int64(insert, 1, i);
    // key outlives the step and is bound again for each row, so SQLite may read it in place; text
    // is reused for three columns and must be copied.
    sqlite3_bind_text(insert, 2, key, 8, SQLITE_STATIC);
    std::snprintf(text, sizeof text, "客戶第%lld號", static_cast<long long>(i));
    sqlite3_bind_text(insert, 3, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 4, static_cast<double>(i % 100000) / 100.0);
    // Row 30 gives 2005-07-03; days stop at 28, so the date exists in every month.
    std::snprintf(text, sizeof text, "20%02d-%02d-%02d", static_cast<int>(i % 25), static_cast<int>(1 + i % 12),
                  static_cast<int>(1 + i % 28));
    sqlite3_bind_text(insert, 5, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "CODE%012lld", static_cast<long long>(i));
    sqlite3_bind_text(insert, 6, text, 16, SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
    if ((i + 1) % 1'000'000 == 0 || i + 1 == rows) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::fprintf(stderr, "\rscale_bench: %s: %lld of %lld rows, %.0f s", path.c_str(),
                   static_cast<long long>(i + 1), static_cast<long long>(rows), seconds);
    }
  }
  std::fprintf(stderr, "\n");
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
  if (std::rename(building.c_str(), path.c_str()) != 0) throw std::runtime_error("rename " + building);
}

}  // namespace

std::vector<int64_t> Sizes() {
  if (On("SQLDB_BENCH_100M")) return {k1M, k10M, k100M};
  if (On("SQLDB_BENCH_10M")) return {k1M, k10M};
  return {};
}

std::string SizeName(int64_t rows) {
  return rows == k1M ? "1M" : rows == k10M ? "10M" : rows == k100M ? "100M" : std::to_string(rows);
}

// The reference stays valid for later calls because map nodes do not move. If Make throws, nothing
// is remembered and the next call tries again.
const std::string& Path(int64_t rows) {
  static std::map<int64_t, std::string> paths;
  auto it = paths.find(rows);
  if (it != paths.end()) return it->second;
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/sqldb-bench-rows-" + SizeName(rows) + "-v1.db";
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "scale_bench: making %s once (%lld rows)\n", path.c_str(), static_cast<long long>(rows));
    Make(path, rows);
  }
  return paths.emplace(rows, path).first->second;
}

std::u16string ConnectionString(int64_t rows) { return u"Data Source=" + FromUtf8(Path(rows)); }

// Figures are in bytes, converted from the kernel's kB; one that cannot be read keeps its initial
// value.
Resident ReadResident() {
  Resident r;
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return r;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    const auto kib = [&](const char* name, double& into) {
      const size_t n = std::strlen(name);
      if (std::strncmp(line, name, n) == 0) into = std::atof(line + n) * 1024.0;
    };
    kib("RssAnon:", r.anonymous);
    kib("VmRSS:", r.total);
    kib("VmHWM:", r.peak);
  }
  std::fclose(f);
  return r;
}

// Writing 5 lowers VmHWM to the current resident size, so a later peak covers only what follows.
bool ResetPeak() {
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  // The write is buffered and may fail only on closing, so both results count.
  return std::fclose(f) == 0 && ok;
}

}  // namespace sqldb::bench::scale
