// The ODBC driver: PostgreSQL (psqlODBC), SQL Server (FreeTDS) and any other
// database with a unixODBC driver, through the wide (UTF-16) ODBC calls.
//
// Rows are fetched in blocks into column-wise buffers and streamed into the
// RowSink; long columns are read in pieces. On PostgreSQL, varchar and text
// columns arrive as the server's UTF-8 bytes (the form the record set keeps)
// where psqlODBC hands them over unchanged, and on MariaDB every text where
// the session's texts are UTF-8; on both, the current row of the next key
// runs through a kept prepared statement. Statements arrive in SQL Server's
// dialect: they go to SQL Server unchanged and have "Select Top n" rewritten
// for every other server. When the link to the server breaks, the driver
// fails at once on every later call (failure err::ConnectionLost) until it is
// closed; a new driver connects anew.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/drivers/driver.h"
#include "platform/drivers/odbc/sqlserver_mapping.h"

namespace sqldb::drivers::odbc {

struct OdbcOptions {
  // The ODBC driver that ADO-style SQL Server strings are mapped to, unless
  // the string names one with "ODBC Driver=".
  std::u16string sqlServerDriver = std::u16string(kDefaultSqlServerDriver);
  // Seconds to wait for the login, for the server to answer a request on the
  // connection, and for a statement (0: no limit). On PostgreSQL the
  // statement limit is the session's statement_timeout, set when connecting
  // where the session has none.
  int loginTimeoutSeconds = 30;
  int connectionTimeoutSeconds = 30;
  int queryTimeoutSeconds = 30;
  // Rows per block fetch (SQL_ATTR_ROW_ARRAY_SIZE), at most; wide rows get
  // fewer so that a block's buffers stay near a megabyte.
  int maxRowsPerFetch = 512;
  // On PostgreSQL and MariaDB, queries that differ only in the quoted texts
  // of their Where clause (the current row of each key) share one statement
  // that is prepared the second time its shape comes, with the texts bound
  // as parameters (of unknown type on PostgreSQL, as it reads a quoted
  // literal; as the session's UTF-8 text on MariaDB, which compares them as
  // it compares a quoted literal). Other servers run each text as given.
  bool shapeCache = true;
  // On PostgreSQL, varchar and text columns are read as the server's UTF-8
  // bytes (which the record set keeps) instead of as UTF-16, where psqlODBC
  // hands them over unchanged; on MariaDB every text, where the session's
  // texts are UTF-8; checked at connect. (MariaDB's texts are sent as UTF-8
  // whatever this says: its driver stores some UTF-16 texts wrongly.)
  bool rawUtf8Texts = true;
  // Statements kept prepared, at most.
  int preparedStatements = 16;
};

// Connects; a ProviderFailure with the driver's records (and no password)
// when it cannot.
std::unique_ptr<Driver> OpenOdbcDriver(std::u16string_view connectionString,
                                       const OdbcOptions& options = {});

}  // namespace sqldb::drivers::odbc
