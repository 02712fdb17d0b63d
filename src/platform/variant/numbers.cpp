// The numeric conversions of a variant (each width with halves to the even
// neighbour and overflow as a failure), to Boolean, and the numeric test.
#include "platform/variant/variant_internal.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace sqldb {

using namespace variant_detail;

namespace {

// Rounds half to even and checks the range of the target width.
template <class T>
T RoundTo(double value) {
  if (std::isnan(value)) Overflow();
  double rounded = std::nearbyint(value);  // the default rounding mode: ties to even
  if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
      rounded >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0) {
    Overflow();
  }
  return static_cast<T>(rounded);
}

// The integer nearest a decimal text written without an exponent (blanks,
// a sign, digits with at most one point, blanks), halves to the even
// neighbour, read digit by digit so that every 64-bit integer reads exactly
// (a double holds integers exactly only up to 2^53). False for any other
// text, which the caller reads through a double; failure 6 beyond 64 bits.
bool ExactInteger(std::u16string_view text, int64_t& out) {
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // The magnitude may reach 2^63 for a negative number.
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  uint64_t magnitude = 0;
  bool tooLarge = false;
  size_t digits = 0;
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
    const auto d = static_cast<uint64_t>(text[i] - u'0');
    if (magnitude > (kLimit - d) / 10) tooLarge = true;
    else magnitude = magnitude * 10 + d;
  }
  int first = 0;           // the first digit after the point
  bool restNonZero = false;  // any non-zero digit after it
  if (i < n && text[i] == u'.') {
    ++i;
    for (size_t k = 0; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++k, ++digits) {
      if (k == 0) first = text[i] - u'0';
      else if (text[i] != u'0') restNonZero = true;
    }
  }
  if (digits == 0) return false;
  while (i < n && IsBlank(text[i])) ++i;
  if (i != n) return false;  // an exponent, or not a number at all
  if (tooLarge) Overflow();
  if (first > 5 || (first == 5 && (restNonZero || (magnitude & 1)))) {
    if (magnitude == kLimit) Overflow();
    ++magnitude;
  }
  if (negative) {
    out = magnitude == kLimit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
  } else {
    if (magnitude >= kLimit) Overflow();
    out = static_cast<int64_t>(magnitude);
  }
  return true;
}

template <class T>
T IntegerFrom(const Variant& v, int64_t raw, bool isInteger) {
  if (isInteger) {
    if (raw < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        raw > static_cast<int64_t>(std::numeric_limits<T>::max())) {
      Overflow();
    }
    return static_cast<T>(raw);
  }
  return RoundTo<T>(v.ToDouble());
}

// A Decimal's value scaled by 10^places, rounded to an integer with halves to
// the even neighbour; failure 6 past 64 bits.
int64_t ScaledOrOverflow(const std::u16string& text, int places) {
  int64_t value = 0;
  if (!ScaledDecimal(text, places, value)) Overflow();
  return value;
}

}  // namespace

namespace variant_detail {

bool ParseNumber(std::u16string_view text, double& out) {
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  std::string ascii;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ascii += static_cast<char>(text[i++]);
  size_t digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      ascii += static_cast<char>(c);
      ++digits;
    } else if (c == u'.' && !point) {
      ascii += '.';
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < n && (text[j] == u'+' || text[j] == u'-')) exponent += static_cast<char>(text[j++]);
    size_t expDigits = 0;
    while (j < n && text[j] >= u'0' && text[j] <= u'9') {
      exponent += static_cast<char>(text[j++]);
      ++expDigits;
    }
    if (expDigits == 0) return false;
    ascii += exponent;
    i = j;
  }
  while (i < n && IsBlank(text[i])) ++i;
  if (i != n) return false;
  const char* first = ascii.data();
  if (*first == '+') ++first;
  double value = 0;
  auto [end, ec] = std::from_chars(first, ascii.data() + ascii.size(), value);
  if (ec == std::errc::result_out_of_range) Overflow();
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return false;
  out = value;
  return true;
}

}  // namespace variant_detail

double Variant::ToDouble() const {
  switch (type_) {
    case VarType::Empty:
      return 0;
    case VarType::Null:
      NullUse();
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Byte:
    case VarType::Boolean:
      return static_cast<double>(std::get<int64_t>(value_));
    case VarType::Currency:
      return static_cast<double>(std::get<int64_t>(value_)) / 10000.0;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      return std::get<double>(value_);
    case VarType::String: {
      double value = 0;
      if (!ParseNumber(std::get<std::u16string>(value_), value)) TypeMismatch();
      return value;
    }
    case VarType::Decimal:
      return DecimalToDouble(std::get<std::u16string>(value_));
    default:
      TypeMismatch();
  }
}

int16_t Variant::ToInteger() const {
  if (type_ == VarType::Decimal) return IntegerFrom<int16_t>(*this, ToLongLong(), true);
  bool integral = IntegralStorage(type_);
  return IntegerFrom<int16_t>(*this, integral ? std::get<int64_t>(value_) : 0, integral);
}

int32_t Variant::ToLong() const {
  if (type_ == VarType::Decimal) return IntegerFrom<int32_t>(*this, ToLongLong(), true);
  bool integral = IntegralStorage(type_);
  return IntegerFrom<int32_t>(*this, integral ? std::get<int64_t>(value_) : 0, integral);
}

int64_t Variant::ToLongLong() const {
  if (IntegralStorage(type_)) return std::get<int64_t>(value_);
  if (type_ == VarType::String) {
    int64_t exact = 0;
    if (ExactInteger(std::get<std::u16string>(value_), exact)) return exact;
  }
  if (type_ == VarType::Currency) {
    // Exact: divide the scaled value, halves to the even neighbour.
    int64_t scaled = std::get<int64_t>(value_);
    int64_t whole = scaled / 10000, rest = scaled % 10000;
    if (rest > 5000 || (rest == 5000 && (whole & 1))) ++whole;
    if (rest < -5000 || (rest == -5000 && (whole & 1))) --whole;
    return whole;
  }
  if (type_ == VarType::Decimal) return ScaledOrOverflow(std::get<std::u16string>(value_), 0);
  return RoundTo<int64_t>(ToDouble());
}

uint8_t Variant::ToByte() const {
  if (type_ == VarType::Decimal) return IntegerFrom<uint8_t>(*this, ToLongLong(), true);
  bool integral = IntegralStorage(type_);
  return IntegerFrom<uint8_t>(*this, integral ? std::get<int64_t>(value_) : 0, integral);
}

float Variant::ToSingle() const {
  double value = ToDouble();
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) Overflow();
  return static_cast<float>(value);
}

CurrencyValue Variant::ToCurrency() const {
  if (type_ == VarType::Currency) return CurrencyValue{std::get<int64_t>(value_)};
  if (IntegralStorage(type_)) {
    int64_t raw = std::get<int64_t>(value_);
    if (raw > std::numeric_limits<int64_t>::max() / 10000 ||
        raw < std::numeric_limits<int64_t>::min() / 10000) {
      Overflow();
    }
    return CurrencyValue{raw * 10000};
  }
  if (type_ == VarType::Decimal)
    return CurrencyValue{ScaledOrOverflow(std::get<std::u16string>(value_), 4)};
  return CurrencyValue{RoundTo<int64_t>(ToDouble() * 10000.0)};
}

bool Variant::ToBoolean() const {
  switch (type_) {
    case VarType::Empty:
      return false;
    case VarType::Null:
      NullUse();
    case VarType::String: {
      std::u16string_view text = TrimBlanks(std::get<std::u16string>(value_));
      if (EqualsIgnoreCase(text, u"True")) return true;
      if (EqualsIgnoreCase(text, u"False")) return false;
      double value = 0;
      if (!ParseNumber(text, value)) TypeMismatch();
      return value != 0;
    }
    case VarType::Object:
    case VarType::Array:
      TypeMismatch();
    default:
      return ToDouble() != 0;
  }
}

bool IsNumeric(const Variant& value) {
  if (value.IsNumber() || value.IsEmpty()) return true;
  if (!value.IsText()) return false;
  double parsed = 0;
  try {
    return ParseNumber(value.Text(), parsed);
  } catch (const Failure&) {
    return true;  // a number too large for a double is still a number
  }
}

}  // namespace sqldb
