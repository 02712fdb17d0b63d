// Another program holding a lock on a table while a form works, on each
// backend, through the test database's side channel.
//   Write: others may still read, no one else may write (SQLite: BEGIN
//          IMMEDIATE; PostgreSQL: LOCK TABLE ... IN EXCLUSIVE MODE;
//          MariaDB: every row locked with SELECT ... FOR UPDATE).
//   All:   no one else may read either (SQLite: BEGIN EXCLUSIVE, the whole
//          file; PostgreSQL: LOCK TABLE ... IN ACCESS EXCLUSIVE MODE;
//          MariaDB: LOCK TABLES ... WRITE).
#pragma once

#include <string>

#include "support/test_db.h"

namespace sqldb::testing {

enum class LockKind { Write, All };

inline void HoldLock(TestDatabase& db, const std::string& table, LockKind kind) {
  if (db.Backend() == "sqlite") {
    db.Exec(kind == LockKind::Write ? "BEGIN IMMEDIATE" : "BEGIN EXCLUSIVE");
  } else if (db.Backend() == "mariadb") {
    db.Exec(kind == LockKind::Write ? "BEGIN; SELECT * FROM " + table + " FOR UPDATE"
                                    : "LOCK TABLES " + table + " WRITE");
  } else {
    db.Exec("BEGIN; LOCK TABLE " + table +
            (kind == LockKind::Write ? " IN EXCLUSIVE MODE" : " IN ACCESS EXCLUSIVE MODE"));
  }
}

inline void ReleaseLock(TestDatabase& db) {
  db.Exec(db.Backend() == "mariadb" ? "ROLLBACK; UNLOCK TABLES" : "ROLLBACK");
}

// A new connection that waits at most waitMs for another's lock (MariaDB
// counts whole seconds: at least one).
inline ConnectionRef ConnectWaiting(const TestDatabase& db, int waitMs) {
  if (db.Backend() == "sqlite")
    return Connection::Open(db.ConnectionString() + u";Busy Timeout=" +
                            FromUtf8(std::to_string(waitMs)));
  ConnectionRef cn = db.Connect();
  if (db.Backend() == "mariadb") {
    const std::u16string seconds = FromUtf8(std::to_string((waitMs + 999) / 1000));
    cn->Execute(u"SET SESSION innodb_lock_wait_timeout = " + seconds);
    cn->Execute(u"SET SESSION lock_wait_timeout = " + seconds);
  } else {
    cn->Execute(u"SET lock_timeout = " + FromUtf8(std::to_string(waitMs)));
  }
  return cn;
}

}  // namespace sqldb::testing
