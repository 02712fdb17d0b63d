// Another program holding a lock on a table while a form works, on each
// backend, through the test database's side channel.
//   Write: others may still read, no one else may write (SQLite: BEGIN
//          IMMEDIATE; PostgreSQL: LOCK TABLE ... IN EXCLUSIVE MODE).
//   All:   no one else may read either (SQLite: BEGIN EXCLUSIVE, the whole
//          file; PostgreSQL: LOCK TABLE ... IN ACCESS EXCLUSIVE MODE).
#pragma once

#include <string>

#include "support/test_db.h"

namespace sqldb::testing {

enum class LockKind { Write, All };

inline void HoldLock(TestDatabase& db, const std::string& table, LockKind kind) {
  if (db.Backend() == "sqlite") {
    db.Exec(kind == LockKind::Write ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE");
  } else {
    db.Exec("BEGIN; LOCK TABLE " + table +
            (kind == LockKind::Write ? " IN EXCLUSIVE MODE" : " IN ACCESS EXCLUSIVE MODE"));
  }
}

inline void ReleaseLock(TestDatabase& db) { db.Exec("ROLLBACK"); }

// A new connection that waits at most waitMs for another's lock.
inline ConnectionRef ConnectWaiting(const TestDatabase& db, int waitMs) {
  if (db.Backend() == "sqlite")
    return Connection::Open(db.ConnectionString() + u";Busy Timeout=" +
                            FromUtf8(std::to_string(waitMs)));
  ConnectionRef cn = db.Connect();
  cn->Execute(u"SET lock_timeout = " + FromUtf8(std::to_string(waitMs)));
  return cn;
}

}  // namespace sqldb::testing
