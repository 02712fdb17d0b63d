// Failures and value conversions shared by the adapter's files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sqldb/failure.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::qt::detail {

inline constexpr char16_t kSource[] = u"sqldb.Control";

Failure ControlFailure(int32_t number, std::u16string description);
[[noreturn]] void ThrowMissing(std::u16string_view member);
[[noreturn]] void ThrowReadOnly(std::u16string_view member);
[[noreturn]] void ThrowInvalidValue(std::u16string_view member);

inline char16_t FoldAscii(char16_t c) noexcept {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Names equal without regard to ASCII letter case. (Inline: every member
// reached by name on every Show compares a few of them.)
inline bool SameName(std::u16string_view a, std::u16string_view b) noexcept {
  const size_t n = a.size();
  if (n != b.size()) return false;
  // A name of 4 to 8 code units spelled alike (as the object spells the
  // names the maps know) compares as two overlapping 8-byte words.
  if (n >= 4 && n <= 8) {
    uint64_t a0, b0, a1, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&a1, a.data() + n - 4, 8);
    std::memcpy(&b1, b.data() + n - 4, 8);
    if (a0 == b0 && a1 == b1) return true;
  }
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The value an assignment receives: an object given where a value is
// expected stands for its default member (a control's GetDefault()); any
// other object, or a default member that is itself an object, is 13.
Variant ValueOf(const Variant& value);

// Conversions of an assignment; a conversion failure keeps its number and
// description and takes the control service's source.
std::u16string TextOf(const Variant& value, const Settings& settings);
int16_t IntegerOf(const Variant& value);
int32_t LongOf(const Variant& value);
double DoubleOf(const Variant& value);
bool BooleanOf(const Variant& value);

}  // namespace sqldb::qt::detail
