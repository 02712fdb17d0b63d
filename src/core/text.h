// Small text helpers shared by the object's members.
#pragma once

#include <string>
#include <string_view>

namespace sqldb::text {

// Removes the space U+0020 at both ends, and nothing else.
std::u16string Trim(std::u16string_view value);

// Position of the first occurrence of needle in haystack, ignoring ASCII
// letter case, or npos.
size_t FindIgnoreCase(std::u16string_view haystack, std::u16string_view needle, size_t from = 0);
inline bool ContainsIgnoreCase(std::u16string_view haystack, std::u16string_view needle) {
  return FindIgnoreCase(haystack, needle) != std::u16string_view::npos;
}
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

// The decimal digits of a number.
std::u16string Digits(long long value);

}  // namespace sqldb::text
