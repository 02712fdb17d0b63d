// Readable Variants in test failure messages.
#pragma once

#include <ostream>

#include "sqldb/failure.h"
#include "sqldb/variant.h"

namespace sqldb {

// GoogleTest finds this by argument-dependent lookup, so it must stay in Variant's namespace.
// Values that are not text, number or object show just their type number.
inline void PrintTo(const Variant& value, std::ostream* os) {
  *os << "Variant(type " << static_cast<int>(value.Type());
  if (value.IsText()) {
    *os << ", \"" << ToUtf8(value.Text()) << "\"";
  } else if (value.IsNumber()) {
    *os << ", " << ToUtf8(value.ToText());
  } else if (value.IsObject()) {
    *os << ", object";
  }
  *os << ")";
}

}  // namespace sqldb
