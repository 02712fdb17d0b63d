// Data-type codes of SQLite columns, from their declared types.
//
// SQLite stores any value in any column and takes the declared type as free
// text; schemas written for other databases and loaded into SQLite keep
// their own spellings (INT(11), BIGINT UNSIGNED, DOUBLE PRECISION,
// VARCHAR(255), NVARCHAR, DATETIME, BOOLEAN, NUMERIC(10,2), ...). The rule:
//
// 1. The declared type is read as words, lower case, blanks collapsed; what
//    stands in parentheses is its size, precision and scale ("(10)",
//    "(12, 2)", "(max)"), and any text after the closing parenthesis is one
//    more word ("varchar(10) binary").
// 2. Modifier words that do not change what the column holds are dropped:
//    unsigned, signed, zerofill, binary, ascii, unicode, with time zone,
//    without time zone. An unsigned integer takes the next wider code so that
//    its whole range fits (INT UNSIGNED is a big integer).
// 3. What remains must be one of the spellings listed in type_map.cpp, as a
//    whole: INTEGER, INT, INT(11), SMALLINT, BIGINT, DOUBLE PRECISION, REAL,
//    NUMERIC(10,2), BOOLEAN, DATE, DATETIME, TIMESTAMP, CHAR(n), VARCHAR(n),
//    CHARACTER VARYING(n), NVARCHAR(n), TEXT, CLOB, BLOB and the others
//    there, with SQL Server's codes, except that every floating-point type
//    (REAL, FLOAT4, FLOAT, DOUBLE, DOUBLE PRECISION) is a double: SQLite
//    stores each such value as an 8-byte IEEE double, and a single would
//    round what it holds (1234567.89 would show as 1234568).
// 4. Anything else is text (adLongVarWChar, unbounded), whatever words it
//    contains: a type name never makes a column a number unless it says
//    only that. INTEGER_OR_TEXT, NUMBER_OR_TEXT, POINTS or a domain name such
//    as POSTCODE are text, although SQLite's own affinity rules would store
//    numbers in some of them. What such a column holds is shown as text and
//    written back as text, which SQLite's affinity turns back into the
//    number it was where the text is one.
// 5. A column without a declared type (an expression) takes the type of the
//    storage class of its first value (MapStorageClass).
//
// A value whose storage class does not fit its column's code (a text in an
// INTEGER column, 3.5 in an INT column) is read as it is stored, not forced
// into the code (values.cpp: ReadCell), and is written back only when the
// user changes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "sqldb/recordset.h"

namespace sqldb::drivers::sqlite {

struct MappedType {
  DataTypeEnum type = adVarWChar;
  int32_t definedSize = 255;
  uint8_t precision = 0;
  uint8_t scale = 0;
};

inline constexpr int32_t kUnbounded = 2147483647;

// The code for a declared type as written in CREATE TABLE, by the rule
// above. Empty declared type: *known is false.
MappedType MapDeclaredType(std::string_view declared, bool* known = nullptr);

// The code for an expression column by the storage class of its first
// value (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, ...).
MappedType MapStorageClass(int storageClass);

}  // namespace sqldb::drivers::sqlite
