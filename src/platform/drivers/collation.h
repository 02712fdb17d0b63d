// How a database compares texts in its default collation, as far as the
// client cursor engine follows it when it searches and filters rows locally.
//
// Order and equality are by code point on every supported database here
// (SQLite's BINARY, PostgreSQL's C and C.UTF-8 collations); what differs is
// whether Like ignores letter case.
#pragma once

namespace sqldb::drivers {

enum class LikeCase {
  Exact,  // letter case counts (PostgreSQL)
  Ascii,  // A-Z match a-z, nothing else is folded (SQLite)
  Broad,  // the letters of ASCII, Latin-1, Greek, Cyrillic and the full-width
          // forms match across case (a case-insensitive SQL Server collation)
};

}  // namespace sqldb::drivers
