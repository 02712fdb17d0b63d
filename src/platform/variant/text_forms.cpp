// The text form of a variant: numbers in their shortest round-trip form,
// currency with its places, dates in the format of the settings.
#include "platform/variant/variant_internal.h"

#include <charconv>
#include <cmath>

namespace sqldb {

using namespace variant_detail;

namespace {

std::u16string DoubleText(double value, bool single) {
  if (value == 0) return u"0";  // also -0
  if (std::isnan(value)) return u"NaN";
  // Spelled out here because to_chars would write "inf".
  if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
  char buffer[64];
  // DoubleChars returns the end of what it wrote, and the string widens each character of that
  // range.
  return std::u16string(buffer, DoubleChars(value, single, buffer));
}

}  // namespace

namespace variant_detail {

// Writes no terminator; the returned end is the only mark of the length. A Single is narrowed to
// float first, so that 0.1 held as a Single gives "0.1" and not "0.10000000149011612".
char* DoubleChars(double value, bool single, char (&buffer)[64]) {
  char* end = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value)).ptr
                     : std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  // to_chars writes a small e, so 1e+20 is turned into "1E+20".
  for (char* c = buffer; c != end; ++c)
    if (*c == 'e') *c = 'E';
  return end;
}

std::u16string IntegerText(int64_t value) {
  // The longest value, the smallest 64-bit integer, takes 20 characters with its sign.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::u16string(buffer, result.ptr);
}

std::u16string CurrencyText(int64_t scaled) {
  bool negative = scaled < 0;
  // Negated as unsigned, since the smallest 64-bit integer has no positive counterpart.
  uint64_t magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  char buffer[32];
  char* end = buffer;
  // The sign is written on its own because the whole part may be 0 and would lose it: -5000 is
  // "-0.5".
  if (negative) *end++ = '-';
  end = std::to_chars(end, buffer + sizeof buffer, magnitude / 10000).ptr;
  uint64_t fraction = magnitude % 10000;
  if (fraction) {
    // Four places without their trailing zeros.
    *end++ = '.';
    char digits[4];
    // Filled from the right so that zeros after the point survive: 10050 leaves the fraction 50,
    // digits "0050" and the text "1.005".
    for (int i = 3; i >= 0; --i, fraction /= 10) digits[i] = static_cast<char>('0' + fraction % 10);
    int places = 4;
    while (digits[places - 1] == '0') --places;
    for (int i = 0; i < places; ++i) *end++ = digits[i];
  }
  return std::u16string(buffer, end);
}

}  // namespace variant_detail

std::u16string Variant::ToText(const Settings& settings) const {
  switch (type_) {
    case VarType::Empty:
      return {};
    case VarType::Null:
      NullUse();
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Byte:
      return IntegerText(std::get<int64_t>(value_));
    case VarType::Boolean:
      return std::get<int64_t>(value_) ? u"True" : u"False";
    case VarType::Single:
      return DoubleText(std::get<double>(value_), true);
    case VarType::Double:
      return DoubleText(std::get<double>(value_), false);
    case VarType::Currency:
      return CurrencyText(std::get<int64_t>(value_));
    case VarType::Date:
      // Can fail with an overflow, as FormatDate refuses a serial out of range.
      return FormatDate(std::get<double>(value_), settings);
    case VarType::String:
    case VarType::Decimal:
      return std::get<std::u16string>(value_);
    default:
      TypeMismatch();
  }
}

// Gives the same text as the other ToText but reuses the storage of into where it is large enough.
void Variant::ToText(std::u16string& into, const Settings& settings) const {
  // Numbers are written through a buffer on the stack; the rest as ToText
  // makes them.
  char buffer[64];
  // Stays null for a kind that wasn't written to the buffer, which sends it to the other ToText
  // below.
  const char* end = nullptr;
  switch (type_) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Byte:
      end = std::to_chars(buffer, buffer + sizeof buffer, std::get<int64_t>(value_)).ptr;
      break;
    case VarType::Single:
    case VarType::Double: {
      const double value = std::get<double>(value_);
      if (value == 0 || !std::isfinite(value)) break;  // "0", "NaN", "Infinity" as ToText gives them
      end = DoubleChars(value, type_ == VarType::Single, buffer);
      break;
    }
    case VarType::String:
    case VarType::Decimal:
      into.assign(std::get<std::u16string>(value_));
      return;
    default:
      break;
  }
  if (!end) {
    into.assign(ToText(settings));
    return;
  }
  into.resize(static_cast<size_t>(end - buffer));
  // The buffer holds plain ASCII, so each character widens to its UTF-16 unit unchanged.
  for (size_t i = 0; i < into.size(); ++i) into[i] = static_cast<char16_t>(buffer[i]);
}

}  // namespace sqldb
