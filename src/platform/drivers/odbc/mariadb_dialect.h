// MariaDB's own rules in the ODBC driver (MariaDB Connector/ODBC; MySQL
// servers read the same): how texts are written as literals, how names are
// quoted, what its error numbers mean, the query of a new row's identity,
// and the connection option that makes an UPDATE count the rows it matched.
// What the session does with backslashes is probed at connect
// (OdbcDriver::ProbeMariaDb, mariadb_dialect.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/drivers/odbc/odbc_dialect.h"
#include "sqldb/variant.h"

namespace sqldb::drivers::odbc {

// The value as a literal MariaDB reads back as that value. Texts are quoted
// with ' and their quotes doubled; while the session reads '\' as an escape
// (sql_mode without NO_BACKSLASH_ESCAPES, the default) each backslash is
// doubled too and U+0000 is written \0; with NO_BACKSLASH_ESCAPES a
// backslash stands as itself and U+0000 is refused (failure 3001). Numbers,
// Booleans, dates and Null as the standard rules write them (sql_literal.h),
// which hold no backslash.
std::u16string MariaDbLiteral(const Variant& value, bool backslashEscapes);

// Whether sql_mode, as @@sql_mode reads it, lets '\' escape in literals.
bool MariaDbBackslashEscapes(std::u16string_view sqlMode);

// Whether sql_mode lets an INSERT of 0 into an AUTO_INCREMENT column number
// the row (unless it holds NO_AUTO_VALUE_ON_ZERO); Null always does.
bool MariaDbZeroNumbersIdentity(std::u16string_view sqlMode);

// How names go into MariaDB's statements: in backticks, '`' doubled, every
// name. MariaDB's reserved words differ between versions (Key, Desc,
// Option, Rank, ...), some names that look plain are not read as names ('#'
// begins a comment, '@' a variable), and a quoted name keeps the letter-case
// rules of a plain one, so none is left bare. A '"' quotes a text in MariaDB
// unless sql_mode holds ANSI_QUOTES; backticks quote names in every mode.
NameRules MariaDbNameRules();

// What a MariaDB error means for the caller, by its number (the native
// error) and SQL state; nothing for one it has no rule of its own for.
//   1062, 1586, 1022  a duplicate key
//   1205              lock wait timeout: only the statement was undone
//   1213, state 40001 a deadlock, or on a Galera cluster a certification
//                     failure at commit: the whole transaction was undone
//   2002, 2003, 2006, 2013, 2055, 1927, 1053, 1047
//                     the server cannot be reached, went away, killed the
//                     connection, is shutting down, or (Galera) the node is
//                     not part of the primary component
std::optional<DiagKind> ClassifyMariaDbDiagnostic(std::u16string_view sqlState,
                                                  int32_t nativeError);

// A column's declared default as MariaDB's catalog writes it (COLUMN_DEF):
// 'text' with '' for a quote and backslash escapes (\\ for a backslash),
// numbers, expressions such as current_timestamp(), and NULL, which it
// shows for every nullable column without a default of its own, so NULL
// reads as no default (the type's default then applies, as on other
// servers for a column without one).
ParsedDefault ParseMariaDbDefault(std::optional<std::u16string_view> columnDef);

// How MariaDB compares texts under a collation it names: letter case
// ignored for the _ci collations (utf8mb4_general_ci, the default, and the
// others; accents, which some of them also ignore, are not followed),
// counted for _bin and _cs ones; trailing blanks ignored (PAD SPACE) except
// by the NO PAD collations (_nopad_, and MySQL's _0900_ ones). Its Like
// follows the same letter case.
Collation MariaDbCollation(std::u16string_view collationName);

// The query of the collations of a table's text columns: COLUMN_NAME,
// COLLATION_NAME, for a table of database (empty: the current one).
std::u16string MariaDbCollationsQuery(std::u16string_view database, std::u16string_view table,
                                      bool backslashEscapes);

// The SQL type a result column of MariaDB is read as, from what the driver
// reports (concise type, and whether SQL_DESC_UNSIGNED says unsigned):
// char, varchar and text count characters in every character set, as the
// wide types do (their sizes are not bytes of a code page); a signed
// tinyint holds -128 to 127, as a smallint; an unsigned int or smallint
// needs the next wider integer.
int MariaDbColumnType(int sqlType, bool isUnsigned);

// Whether a column of this concise SQL type is a text the driver hands over
// as the session's bytes (read as UTF-8 where the session's results are).
bool MariaDbTextColumn(int sqlType);

// Whether an error running a kept statement says that the table changed
// under it (2057: the result's columns are no longer the ones bound).
inline bool MariaDbResultChanged(int32_t nativeError) { return nativeError == 2057; }

// The query of the identity the session last gave a row (the first value
// of the last INSERT that filled an AUTO_INCREMENT column). On a Galera
// cluster values skip (auto_increment_increment is the cluster's size).
std::u16string MariaDbLastIdentityQuery();

// The query of a table's AUTO_INCREMENT columns (the catalog's SQLColumns
// does not say which they are), for a table of schema (empty: the current
// database), with the names written as literals of the session.
std::u16string MariaDbIdentityColumnsQuery(std::u16string_view schema, std::u16string_view table,
                                           bool backslashEscapes);

// Whether a connection string names MariaDB's or MySQL's ODBC driver
// (Driver=... with "maria", "maodbc", "mysql" or "myodbc" in it).
bool NamesMariaDbDriver(std::u16string_view connectionString);

// Whether the string's last OPTION (or OPTIONS) value has the found-rows
// flag (2): an UPDATE then counts the rows it matched, not only those it
// changed, as the save's check of another user's change needs.
bool HasFoundRowsOption(std::u16string_view connectionString);

// The connection string with OPTION=<its value | 2> appended (the driver
// reads the last OPTION given), so that every other flag the host chose
// stays as it was.
std::u16string WithFoundRowsOption(std::u16string_view connectionString);

}  // namespace sqldb::drivers::odbc
