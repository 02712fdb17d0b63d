// PostgreSQL's own rules in the ODBC driver (through psqlODBC): the
// statements that read a new row's identity and a table's schema, how a name
// keeps its letter case, and which columns psqlODBC hands over as the
// server's UTF-8 bytes. What the session itself allows is probed at connect
// (OdbcDriver::ProbePostgres, postgres_dialect.cpp).
#pragma once

#include <string>
#include <string_view>

#include "platform/drivers/collation.h"

namespace sqldb::drivers::odbc {

// A name as PostgreSQL must see it to keep its letter case.
std::u16string PostgresQuoted(std::u16string_view name);

// The query of the identity the session last gave table.column.
std::u16string PostgresLastIdentityQuery(std::u16string_view table, std::u16string_view column);

// The query of the schema the search path finds the table name in.
std::u16string PostgresSchemaQuery(std::u16string_view name);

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
