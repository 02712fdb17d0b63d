// The failures that SQLite's result codes are reported as.
#include "platform/drivers/sqlite/sqlite_driver_impl.h"

namespace sqldb::drivers::sqlite {

// Turns a SQLite result code into a thrown ProviderFailure: Fail picks the error number and SQL
// state, and Throw wraps them with one ProviderError record.
[[noreturn]] void Throw(int32_t number, std::u16string description, std::u16string sqlState,
                        int32_t native) {
  // A native of 0 falls back to number; description is copied because the next statement moves it.
  ProviderError record{description, native == 0 ? number : native, std::move(sqlState), kSource, number};
  throw ProviderFailure(number, kSource, std::move(description), {std::move(record)});
}

// The error SQLite reported for rc on this connection.
void SqliteDriver::Fail(int rc) const {
  // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5, SQLITE_BUSY.
  const int primary = rc & 0xff;
  const std::u16string native = u" (native " + Num(rc) + u")";
  if (primary == SQLITE_BUSY) {
    Throw(err::DatabaseLocked,
          u"The database is locked by another user (timed out after " + Num(busyTimeoutMs_) + u" ms)" + native,
          u"HY000", rc);
  }
  const std::u16string message = FromUtf8(sqlite3_errmsg(db_)) + native;
  // These are extended codes, so rc is compared unmasked; other constraints, such as NOT NULL,
  // fall through but keep state 23000.
  if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_ROWID)
    Throw(err::DuplicateKey, message, u"23000", err::DuplicateKey);
  Throw(err::ProviderFailed, message, primary == SQLITE_CONSTRAINT ? u"23000" : u"HY000", rc);
}

}  // namespace sqldb::drivers::sqlite
