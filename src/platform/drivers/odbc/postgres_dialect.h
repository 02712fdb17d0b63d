// PostgreSQL's own rules in the ODBC driver (through psqlODBC): the
// statements that read a new row's identity and a table's schema, how a name
// keeps its letter case, which columns psqlODBC hands over as the server's
// UTF-8 bytes, the savepoint a save sets in a transaction block the host
// opened, which statements leave the block as it was, the statement
// timeout's cancel, and the DateStyle dates are read in. What the session
// itself allows is probed at connect
// (OdbcDriver::ProbePostgres, postgres_dialect.cpp).
#pragma once

#include <string>
#include <string_view>

#include "platform/drivers/collation.h"

namespace sqldb::drivers::odbc {

// The savepoint a save sets inside a transaction block the host opened,
// and the statements that keep or undo it.
inline constexpr std::u16string_view kPostgresSaveSavepoint = u"SAVEPOINT sqldb_save";
inline constexpr std::u16string_view kPostgresReleaseSavepoint = u"RELEASE SAVEPOINT sqldb_save";
inline constexpr std::u16string_view kPostgresRollbackToSavepoint = u"ROLLBACK TO SAVEPOINT sqldb_save";
// no_active_sql_transaction: a savepoint outside a transaction block.
inline constexpr std::u16string_view kPostgresNoTransaction = u"25P01";

// Whether a statement leaves the session's transaction block as it was:
// one plain SELECT (which can neither begin nor end a block). Anything else
// may, as far as the driver can tell.
bool PostgresKeepsTransactionState(std::u16string_view statement);

// Whether a diagnostic record is PostgreSQL's cancel of a statement by the
// statement timeout (57014), which psqlODBC also uses for ODBC's query
// timeout. PostgreSQL tells whether the statement was waiting for a lock
// only in the error's context, which psqlODBC does not pass on.
bool PostgresStatementTimeout(std::u16string_view sqlState, std::u16string_view message);

// A name as PostgreSQL must see it to keep its letter case.
std::u16string PostgresQuoted(std::u16string_view name);

// The query of the identity the session last gave table.column.
std::u16string PostgresLastIdentityQuery(std::u16string_view table, std::u16string_view column);

// The query of the schema the search path finds the table name in.
std::u16string PostgresSchemaQuery(std::u16string_view name);

// The query of a column's default as the catalog keeps it, whole (for a
// default too long for SQLColumns). schema may be empty: the table the
// search path finds.
std::u16string PostgresColumnDefaultQuery(std::u16string_view schema, std::u16string_view table,
                                          std::u16string_view column);

// Sets the session's DateStyle output to ISO, the one psqlODBC reads dates
// in, keeping its input order (DMY, MDY) as it was.
inline constexpr std::u16string_view kPostgresIsoDates = u"SET DateStyle = ISO";

// Whether psqlODBC hands the bytes of a column of this concise SQL type
// and type name over unchanged, when the session's texts are UTF-8.
bool PostgresRawUtf8Column(int sqlType, std::u16string_view declaredType);

// How PostgreSQL compares the texts of a column of this type name (as
// psqlODBC reports it): char(n), "char" to psqlODBC, without its trailing
// blanks (bpchar's comparison); text, varchar and the others exactly, as
// they compare in the C and C.UTF-8 collations and in every deterministic
// one. A column under a nondeterministic collation (an ICU collation that
// ignores letter case) is not told apart: it is taken as exact.
Collation PostgresCollation(std::u16string_view typeName);

}  // namespace sqldb::drivers::odbc
