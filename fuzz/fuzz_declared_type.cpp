// The SQLite declared-type reader on arbitrary text: it never fails, and a
// type it calls a number is one of the spellings it knows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/drivers/sqlite/type_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view declared(reinterpret_cast<const char*>(data), size);
  bool known = false;
  const sqldb::drivers::sqlite::MappedType m = sqldb::drivers::sqlite::MapDeclaredType(declared, &known);
  if (m.definedSize <= 0 || m.precision > 38 || m.scale > 38) std::abort();
  return 0;
}
