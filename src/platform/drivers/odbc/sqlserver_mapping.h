// From the host's connection string to the one handed to unixODBC.
//
// A string with Driver= or DSN= goes to unixODBC as it stands. An ADO-style
// SQL Server string (Provider=SQLOLEDB or Provider=SQLNCLI..., Data Source,
// Initial Catalog, User ID, Password, Integrated Security) is rewritten for
// the SQL Server ODBC driver, FreeTDS unless the string names another with
// "ODBC Driver=". The password is kept aside so that it can be blanked out of
// any message; it never appears in a failure raised here.
#pragma once

#include <string>
#include <string_view>

namespace sqldb::drivers::odbc {

inline constexpr std::u16string_view kDefaultSqlServerDriver = u"FreeTDS";

struct OdbcTarget {
  std::u16string connectionString;  // for SQLDriverConnectW
  std::u16string password;          // empty when none; for blanking messages
  bool sqlServerMapped = false;
};

// A provider whose name begins with SQL (SQLOLEDB, SQLNCLI11) or MSOLEDBSQL,
// without Driver= or DSN=.
bool IsSqlServerProviderString(std::u16string_view connectionString);

// Failure 3709 (with no password in its text) when an ADO string names no server.
OdbcTarget MapConnectionString(std::u16string_view connectionString,
                               std::u16string_view defaultSqlServerDriver = kDefaultSqlServerDriver);

// text with every occurrence of secret replaced by "****".
std::u16string BlankSecret(std::u16string text, std::u16string_view secret);

}  // namespace sqldb::drivers::odbc
