#include "core/text.h"

namespace sqldb::text {
namespace {
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
}  // namespace

std::u16string Trim(std::u16string_view value) {
  size_t first = value.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  size_t last = value.find_last_not_of(u' ');
  return std::u16string(value.substr(first, last - first + 1));
}

size_t FindIgnoreCase(std::u16string_view haystack, std::u16string_view needle, size_t from) {
  if (needle.size() > haystack.size()) return std::u16string_view::npos;
  for (size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && Fold(haystack[i + k]) == Fold(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::u16string_view::npos;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && FindIgnoreCase(a, b) == 0;
}

std::u16string Digits(long long value) {
  std::string ascii = std::to_string(value);
  return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace sqldb::text
