// What the files of Variant share (one job each):
//
//   variant.cpp      construction and access to what a variant holds
//   text_forms.cpp   the text form of every kind (numbers shortest, currency)
//   numbers.cpp      the numeric conversions, to Boolean, and the numeric test
//   decimal.cpp      the exact Decimal kind: its canonical text, order and scaling
//   compare.cpp      the same value, and the order of two variants
//   dates.cpp        date serials, their parts, and dates as text and from text
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sqldb/failure.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::variant_detail {

inline constexpr char16_t kSource[] = u"sqldb.Variant";

[[noreturn]] inline void Throw(int32_t number, const char16_t* description) {
  throw Failure(number, kSource, description);
}
[[noreturn]] inline void TypeMismatch() { Throw(err::TypeMismatch, u"Type mismatch"); }
[[noreturn]] inline void Overflow() { Throw(err::Overflow, u"Overflow"); }
[[noreturn]] inline void NullUse() { Throw(err::InvalidUseOfNull, u"Invalid use of Null"); }

inline bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

inline bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

inline std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

inline bool IntegralStorage(VarType t) {
  return t == VarType::Integer || t == VarType::Long || t == VarType::LongLong ||
         t == VarType::Byte || t == VarType::Boolean;
}

// ---- numbers.cpp

// Parses the numeric text form: blanks, sign, digits with at most one
// decimal point, an optional exponent, blanks. Returns false otherwise.
bool ParseNumber(std::u16string_view text, double& out);

// ---- text_forms.cpp

// The shortest round-trip digits of a finite, nonzero double (or of the
// float it holds) with an upper-case exponent, written into buffer; returns
// their end.
char* DoubleChars(double value, bool single, char (&buffer)[64]);
std::u16string IntegerText(int64_t value);
std::u16string CurrencyText(int64_t scaled);

// ---- decimal.cpp

// The order of two canonical decimal texts: -1, 0 or 1.
int CompareDecimalTexts(std::u16string_view a, std::u16string_view b);

// The canonical text scaled by 10^places and rounded to an integer, halves
// to the even neighbour; false when it does not fit 64 bits.
bool ScaledDecimal(std::u16string_view text, int places, int64_t& out);

double DecimalToDouble(std::u16string_view text);

// ---- dates.cpp

std::u16string FormatDate(double serial, const Settings& settings);

}  // namespace sqldb::variant_detail
