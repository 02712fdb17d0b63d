// The embedded SQLite driver.
#pragma once

#include <memory>

#include "platform/drivers/connection_string.h"
#include "platform/drivers/driver.h"

namespace sqldb::drivers::sqlite {

// Busy timeout when the connection string has no "Busy Timeout" key.
inline constexpr int kDefaultBusyTimeoutMs = 5000;

// Opens the database that "Data Source" or "Database" names: a file path or
// :memory:. A missing file is created, as SQLite does, unless
// "FailIfMissing=True" (then opening a missing file fails); "Read Only=True"
// opens an existing file for reading only, and any write through the
// connection then fails. "Busy Timeout" (milliseconds)
// sets how long a statement waits for another connection's lock before it
// fails with err::DatabaseLocked. "Shape Cache=False" turns off the sharing
// of one prepared statement by queries that differ only in the literals of
// their WHERE condition (on by default). Keys match without regard to case
// and to the blanks inside them ("ReadOnly" is "Read Only"); any other key
// is failure 3001, naming it, so that a misspelt key is never ignored.
//
// Query and Execute take several statements separated by ';' and run them
// in turn; Query streams the rows of the last one (the rows of earlier ones
// are read and dropped), Execute binds its values to the placeholders of all
// of them in order and returns the rows they changed together. A NUL
// character ends the text, as it does for SQLite.
std::unique_ptr<Driver> Open(const ConnectionString& connection, const Settings& settings);

}  // namespace sqldb::drivers::sqlite
