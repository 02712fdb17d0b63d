// A save's transaction: the connection's own, or a savepoint in the host's.
#include "platform/drivers/sqlite/sqlite_driver_impl.h"

namespace sqldb::drivers::sqlite {

// A save's transaction: the connection's own (taking the write lock at
// once) when none is open; inside a transaction the host began on this
// connection, a savepoint that joins it: released or rolled back with the
// save, never committing what the host began.
void SqliteDriver::BeginTransaction() {
  if (sqlite3_get_autocommit(Db()) == 0) {
    Exec("SAVEPOINT sqldb_save");
    joined_ = true;
    return;
  }
  Exec("BEGIN IMMEDIATE");
  joined_ = false;
}

void SqliteDriver::Commit() {
  if (!joined_) return Exec("COMMIT");
  joined_ = false;
  Exec("RELEASE sqldb_save");
}

void SqliteDriver::Rollback() {
  if (!joined_) return Exec("ROLLBACK");
  joined_ = false;
  Exec("ROLLBACK TO sqldb_save");
  Exec("RELEASE sqldb_save");
}

void SqliteDriver::Exec(const char* sql) {
  Statement stmt = Prepare(sql);
  RunToEnd(stmt.get());
}

}  // namespace sqldb::drivers::sqlite
