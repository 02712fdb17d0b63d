// SQL Server's own rules in the ODBC driver (FreeTDS or Microsoft's driver):
// the query of a new row's identity and how a name is quoted. Statements
// arrive in SQL Server's dialect and go to it unchanged (RewritesTop,
// odbc_dialect.h).
#pragma once

#include <string>
#include <string_view>

namespace sqldb::drivers::odbc {

// The query of the identity the current scope last gave a row; it reads
// numeric(38,0), which arrives as text.
std::u16string SqlServerLastIdentityQuery();

// A name in brackets, ']' doubled.
std::u16string SqlServerQuoted(std::u16string_view name);

}  // namespace sqldb::drivers::odbc
