// The embedded SQLite driver.
#pragma once

#include <memory>

#include "platform/drivers/connection_string.h"
#include "platform/drivers/driver.h"

namespace sqldb::drivers::sqlite {

// Busy timeout when the connection string has no "Busy Timeout" key.
inline constexpr int kDefaultBusyTimeoutMs = 5000;

// Opens (creating when absent) the database that "Data Source" or
// "Database" names: a file path or :memory:. "Busy Timeout" (milliseconds)
// sets how long a statement waits for another connection's lock before it
// fails with err::DatabaseLocked.
std::unique_ptr<Driver> Open(const ConnectionString& connection, const Settings& settings);

}  // namespace sqldb::drivers::sqlite
