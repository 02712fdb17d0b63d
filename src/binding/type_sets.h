// The field types whose empty value the form shows, writes and prefills as 0.
#pragma once

#include "sqldb/recordset.h"

namespace sqldb::detail {

inline bool IsZeroType(DataTypeEnum type) {
  switch (type) {
    case adSmallInt:
    case adInteger:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adTinyInt:
    case adBigInt:
    case adBinary:
      return true;
    default:
      return false;
  }
}

}  // namespace sqldb::detail
