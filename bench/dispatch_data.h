// The table the late-binding benchmarks move through: 10,000 rows of a
// customer-like table in its own SQLite file, made on first use (a second or
// two) and reused; delete the file to rebuild it.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace sqldb::bench {

constexpr int kDispatchRows = 10'000;

inline const std::string& DispatchDatabasePath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    const std::string p = std::string(dir && *dir ? dir : "/tmp") + "/sqldb-bench-dispatch-v1.db";
    struct stat st;
    if (stat(p.c_str(), &st) == 0) return p;
    const std::string building = p + ".building";
    std::remove(building.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(building.c_str(), &db) != SQLITE_OK)
      throw std::runtime_error("open " + building);
    std::string sql =
        "CREATE TABLE S(ID varchar(10) NOT NULL PRIMARY KEY, Name varchar(30), Area varchar(4),"
        " Qty int, Price numeric(12,2), Since date); BEGIN;";
    for (int i = 0; i < kDispatchRows; ++i) {
      char row[200];
      std::snprintf(row, sizeof row,
                    "INSERT INTO S VALUES('K%07d','Customer %d','N%d',%d,%d.25,'2024-01-%02d');", i,
                    i, i % 7, i % 100, i, 1 + i % 28);
      sql += row;
    }
    sql += "COMMIT;";
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "error";
      sqlite3_free(error);
      sqlite3_close(db);
      throw std::runtime_error("building the dispatch benchmark table: " + message);
    }
    sqlite3_close(db);
    std::rename(building.c_str(), p.c_str());
    return p;
  }();
  return path;
}

}  // namespace sqldb::bench
