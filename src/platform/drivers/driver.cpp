/*
 * Picks the database driver from the keys of a connection string and defines the constructor of
 * the exception that carries a database's error records. OpenDriver tests the keys in a fixed
 * order: ODBC first, then a refusal of other providers, and SQLite last. A string that fits none
 * of these is reported as naming no database.
 */
#include "platform/drivers/driver.h"

#include "platform/drivers/connection_string.h"
#include "platform/drivers/sqlite/sqlite_driver.h"
#if SQLDB_WITH_ODBC
#include "platform/drivers/odbc/odbc_driver.h"
#endif

namespace sqldb::drivers {
namespace {

// "Provider cannot be found. It may not be properly installed."
constexpr int32_t kProviderNotFound = 3706;

bool StartsWithSql(std::u16string_view provider) {
  while (!provider.empty() && provider.front() == u' ') provider.remove_prefix(1);
  return provider.size() >= 3 && SameKey(provider.substr(0, 3), u"SQL");
}

}  // namespace

ProviderFailure::ProviderFailure(int32_t number, std::u16string source, std::u16string description,
                                 std::vector<ProviderError> records)
    : Failure(number, std::move(source), std::move(description)), records_(std::move(records)) {}

std::unique_ptr<Driver> OpenDriver(std::u16string_view connectionString, const Settings& settings) {
  const ConnectionString cs = ConnectionString::Parse(connectionString);
  const std::optional<std::u16string> provider = cs.Get(u"Provider");
  // Tested before the SQLite keys because an ODBC string may also hold Database:
  // "Driver=x;Database=y" must not open SQLite.
  if (cs.Has(u"Driver") || cs.Has(u"DSN") || (provider && StartsWithSql(*provider))) {
#if SQLDB_WITH_ODBC
    // ODBC receives the original text rather than the parsed parts; in builds that include it, the
    // throw below is not reached.
    return odbc::OpenOdbcDriver(connectionString);
#endif
    throw Failure(kProviderNotFound, u"sqldb.Connection",
                  u"Provider cannot be found: the ODBC driver is not available for \"" +
                      cs.Redacted() + u"\".");
  }
  if (provider) {
    throw Failure(kProviderNotFound, u"sqldb.Connection",
                  u"Provider cannot be found: \"" + *provider + u"\" is not a provider of sqldb.");
  }
  if (cs.Has(u"Data Source") || cs.Has(u"Database")) return sqlite::Open(cs, settings);
  throw Failure(err::InvalidConnection, u"sqldb.Connection",
                u"The connection string names no database (Data Source, Driver or DSN): \"" +
                    cs.Redacted() + u"\".");
}

}  // namespace sqldb::drivers
