// Field and column names compare without regard to ASCII letter case, as the
// databases do.
#pragma once

#include <string_view>

namespace sqldb::detail {

inline bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  // Names are mostly spelled as defined: the equal units are passed over
  // without folding.
  size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  for (; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace sqldb::detail
