// Values written into SQL text as literals.
//
// Where a statement is composed as text (the current-row fetch, the
// duplicate-key lookup), each value goes in as a literal that its database
// reads back as that same value whatever the server's settings and the
// host's display settings, and that can never end the literal early: a
// typed value never changes what a statement does.
//
//  - Texts are quoted with ' and their quotes doubled. PostgreSQL reads a
//    backslash in '...' as an escape when standard_conforming_strings is
//    off (a server, database, role or session setting), so a text holding
//    a backslash is written E'...' with backslashes doubled too, which it
//    reads the same under either setting. SQL Server joins a line that ends
//    in a backslash to the next one inside a literal, so such a text is cut
//    after the backslash and joined with +. SQLite stops reading a statement
//    at U+0000, so that character is written char(0) and joined with ||.
//  - Numbers are quoted decimal text with a '.' ('7', '-1.5', '1E+20', a
//    Decimal in all its digits),
//    Booleans '1' and '0', so that a text key column compares them as text
//    and a number column converts them (the form SQL Server hosts rely on).
//  - Dates are ISO text: 'yyyy-mm-dd', or 'yyyy-mm-dd hh:nn:ss' with up to
//    six digits of the second's fraction, read the same by SQLite (the form
//    its driver stores), PostgreSQL (whatever its DateStyle) and other
//    servers; for SQL Server, whose datetime reads 'yyyy-mm-dd' by its
//    DATEFORMAT, 'yyyymmdd' and 'yyyy-mm-ddThh:nn:ss[.fff]'.
//  - Null is the word Null (the caller writes "Is Null" for a criterion).
//
// Refused (failure 3001, "cannot be written in ..."): U+0000 for a database
// whose text cannot hold it here (PostgreSQL, SQL Server, others), a lone
// surrogate (no database of ours stores it as text), and, for a server
// whose quoting rules are not known (Standard), a backslash, which some
// servers (MariaDB, MySQL) read as an escape. Objects and arrays are
// failure 13; a date outside years 100 to 9999 failure 6.
//
// The object itself composes no literals: the values it puts into its own
// statements are bound as parameters (Driver::QueryWith, Execute).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sqldb/variant.h"

namespace sqldb::drivers {

enum class LiteralDialect {
  Standard,    // SQL's own rules: '' for a quote, nothing else special
  SQLite,
  PostgreSQL,
  SqlServer,
};

// The value as a literal of the dialect (see above).
std::u16string SqlLiteral(const Variant& value, LiteralDialect dialect);

// The statement with each '?' placeholder (outside quotes, quoted names and
// comments) replaced by the literal of the value at its place, for reading
// what a statement with parameters asked for (Recordset::Source): the
// dialect's literal, or, for a value the dialect cannot write (U+0000 on
// PostgreSQL, a backslash for a server whose quoting is not known), its
// text between quotes with the quotes doubled. Placeholders beyond the
// values stay as they are. Never fails.
std::u16string WithLiterals(std::u16string_view statement, const std::vector<Variant>& values,
                            LiteralDialect dialect);

// The text of a date serial in ISO form: "yyyy-mm-dd" at midnight, else
// "yyyy-mm-dd hh:nn:ss" (separator ' ' or 'T') with the fraction of the
// second in at most fractionDigits digits (trailing zeros dropped). The
// serial's own rounding error never shows as a fraction. Failure 6 outside
// years 100 to 9999.
std::u16string IsoDateText(double serial, char16_t separator = u' ', int fractionDigits = 6);

}  // namespace sqldb::drivers
