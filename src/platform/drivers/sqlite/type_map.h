// Data-type codes of SQLite columns, from their declared types.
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

// The code for a declared type as written in CREATE TABLE ("varchar(10)",
// "numeric(12,2)", "nvarchar(max)"); a type this table does not know goes by
// SQLite's affinity rules. Empty declared type: *known is false.
MappedType MapDeclaredType(std::string_view declared, bool* known = nullptr);

// The code for an expression column by the storage class of its first
// value (SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, ...).
MappedType MapStorageClass(int storageClass);

}  // namespace sqldb::drivers::sqlite
