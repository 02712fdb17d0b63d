// SQL Server's own rules in the ODBC driver (FreeTDS or Microsoft's driver):
// the query of a new row's identity and how a name is quoted. Statements
// arrive in SQL Server's dialect and go to it unchanged (RewritesTop,
// odbc_dialect.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/drivers/collation.h"

namespace sqldb::drivers::odbc {

// The query of the identity the current scope last gave a row; it reads
// numeric(38,0), which arrives as text.
std::u16string SqlServerLastIdentityQuery();

// A name in brackets, ']' doubled.
std::u16string SqlServerQuoted(std::u16string_view name);

// How SQL Server compares texts in its usual collations (the installation
// defaults, such as SQL_Latin1_General_CP1_CI_AS and
// Chinese_Taiwan_Stroke_CI_AS): letter case ignored, and trailing blanks
// ignored by = on every text type. A column of a case-sensitive or binary
// collation is not told apart.
Collation SqlServerCollation();

}  // namespace sqldb::drivers::odbc
