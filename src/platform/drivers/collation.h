// How a database compares texts, as far as the client cursor engine follows
// it when it searches, filters and indexes rows locally.
//
// Two things are followed: whether trailing blanks count, and which letters
// match across case. Beyond that, texts compare by code point (SQLite's
// BINARY, NOCASE and RTRIM, PostgreSQL's C and C.UTF-8 collations order
// UTF-8 text so); a linguistic order (accents, a server's sort rules) is not
// followed.
#pragma once

namespace sqldb::drivers {

// Which letters match across case.
enum class LikeCase {
  Exact,  // letter case counts (PostgreSQL, SQLite's BINARY and RTRIM)
  Ascii,  // A-Z match a-z, nothing else is folded (SQLite's NOCASE and Like)
  Broad,  // the letters of ASCII, Latin-1, Greek, Cyrillic and the full-width
          // forms match across case (a case-insensitive SQL Server collation)
};

// How the database compares one column's texts with =, <> and the order
// operators: what its collation (or its type) does with trailing blanks and
// letter case. A driver sets it in the column's description (ColumnInfo);
// the default, exact and blank-sensitive, is a plain code-point comparison.
// Like does not follow it: the database's Like rule is Driver::TextLikeCase.
struct Collation {
  LikeCase letterCase = LikeCase::Exact;
  // Trailing blanks (U+0020) do not count: 'ab' = 'ab  '. SQL's PAD SPACE
  // (SQL Server's = on every text type, MariaDB's PAD SPACE collations),
  // PostgreSQL's char(n) (bpchar) and SQLite's RTRIM collation.
  bool padSpace = false;

  bool IsExact() const { return letterCase == LikeCase::Exact && !padSpace; }
  friend bool operator==(const Collation&, const Collation&) = default;
};

}  // namespace sqldb::drivers
