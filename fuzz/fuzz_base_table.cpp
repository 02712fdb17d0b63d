// The base-table reader of record-set statements on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/recordset/base_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  (void)sqldb::detail::TableOfStatement(text);
  return 0;
}
