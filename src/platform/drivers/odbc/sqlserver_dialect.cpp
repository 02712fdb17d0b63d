// SQL Server's own rules in the ODBC driver: the query of a new row's
// identity and names quoted in brackets.
#include "platform/drivers/odbc/sqlserver_dialect.h"

namespace sqldb::drivers::odbc {

Collation SqlServerCollation() { return Collation{LikeCase::Broad, true}; }

std::u16string SqlServerLastIdentityQuery() { return u"SELECT SCOPE_IDENTITY()"; }

std::u16string SqlServerQuoted(std::u16string_view name) {
  std::u16string out(1, u'[');
  for (char16_t c : name) {
    out += c;
    if (c == u']') out += u']';
  }
  return out + u']';
}

}  // namespace sqldb::drivers::odbc
