// Variant storage, access and the standard conversions.
#include "sqldb/variant.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "sqldb/failure.h"

namespace sqldb {
namespace {

constexpr char16_t kSource[] = u"sqldb.Variant";

[[noreturn]] void Throw(int32_t number, const char16_t* description) {
  throw Failure(number, kSource, description);
}
[[noreturn]] void TypeMismatch() { Throw(err::TypeMismatch, u"Type mismatch"); }
[[noreturn]] void Overflow() { Throw(err::Overflow, u"Overflow"); }
[[noreturn]] void NullUse() { Throw(err::InvalidUseOfNull, u"Invalid use of Null"); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Parses the numeric text form: blanks, sign, digits with at most one
// decimal point, an optional exponent, blanks. Returns false otherwise.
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

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The shortest round-trip digits of a finite, nonzero double (or of the
// float it holds) with an upper-case exponent, written into buffer; returns
// their end.
char* DoubleChars(double value, bool single, char (&buffer)[64]) {
  char* end = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value)).ptr
                     : std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  for (char* c = buffer; c != end; ++c)
    if (*c == 'e') *c = 'E';
  return end;
}

std::u16string DoubleText(double value, bool single) {
  if (value == 0) return u"0";  // also -0
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
  char buffer[64];
  return std::u16string(buffer, DoubleChars(value, single, buffer));
}

std::u16string IntegerText(int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::u16string(buffer, result.ptr);
}

std::u16string CurrencyText(int64_t scaled) {
  bool negative = scaled < 0;
  uint64_t magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  char buffer[32];
  char* end = buffer;
  if (negative) *end++ = '-';
  end = std::to_chars(end, buffer + sizeof buffer, magnitude / 10000).ptr;
  uint64_t fraction = magnitude % 10000;
  if (fraction) {
    // Four places without their trailing zeros.
    *end++ = '.';
    char digits[4];
    for (int i = 3; i >= 0; --i, fraction /= 10) digits[i] = static_cast<char>('0' + fraction % 10);
    int places = 4;
    while (digits[places - 1] == '0') --places;
    for (int i = 0; i < places; ++i) *end++ = digits[i];
  }
  return std::u16string(buffer, end);
}

// v in at least width characters, zeros after the sign, as "%0<width>d".
void AppendPadded(std::u16string& out, int v, int width) {
  char buffer[16];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, v < 0 ? -static_cast<int64_t>(v) : v).ptr;
  const int digits = static_cast<int>(end - buffer);
  if (v < 0) {
    out += u'-';
    --width;
  }
  for (int i = digits; i < width; ++i) out += u'0';
  out.append(buffer, end);
}

// Days from 1970-01-01 for a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}
constexpr int64_t kEpochOffset = 25569;  // 1970-01-01 is serial 25569

// The platform's dates: 0100-01-01 (serial -657434; before the epoch the
// time of day counts up from the day, so -657434.5 is its noon) to the end
// of 9999-12-31 (serial 2958465).
constexpr double kLastDay = 2958465.0;
bool InDateRange(double serial) { return serial > -657435.0 && serial < kLastDay + 1.0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

std::u16string FormatDate(double serial, const Settings& settings) {
  DateParts p = DatePartsFromSerial(serial);
  const bool hasTime = p.hour || p.minute || p.second;
  const std::u16string& format = hasTime ? settings.dateTimeFormat : settings.dateFormat;
  // The default ISO forms, written straight (every date a form shows).
  if (p.year >= 0 && p.year <= 9999 &&
      (format == u"yyyy-mm-dd" || format == u"yyyy-mm-dd hh:nn:ss")) {
    char16_t text[19];
    const auto put = [&text](size_t at, int v, int width) {
      for (int k = width - 1; k >= 0; --k, v /= 10) text[at + static_cast<size_t>(k)] = static_cast<char16_t>(u'0' + v % 10);
    };
    put(0, p.year, 4);
    text[4] = u'-';
    put(5, p.month, 2);
    text[7] = u'-';
    put(8, p.day, 2);
    if (format.size() == 10) return std::u16string(text, 10);
    text[10] = u' ';
    put(11, p.hour, 2);
    text[13] = u':';
    put(14, p.minute, 2);
    text[16] = u':';
    put(17, p.second, 2);
    return std::u16string(text, 19);
  }
  std::u16string out;
  out.reserve(format.size() + 4);
  auto two = [&out](int v) -> std::u16string& {
    AppendPadded(out, v, 2);
    return out;
  };
  for (size_t i = 0; i < format.size();) {
    std::u16string_view rest(format.data() + i, format.size() - i);
    auto starts = [&](std::u16string_view token) {
      return rest.size() >= token.size() && EqualsIgnoreCase(rest.substr(0, token.size()), token);
    };
    if (starts(u"yyyy")) {
      AppendPadded(out, p.year, 4);
      i += 4;
    } else if (starts(u"mm")) {
      two(p.month);
      i += 2;
    } else if (starts(u"dd")) {
      two(p.day);
      i += 2;
    } else if (starts(u"hh")) {
      two(p.hour);
      i += 2;
    } else if (starts(u"nn")) {
      two(p.minute);
      i += 2;
    } else if (starts(u"ss")) {
      two(p.second);
      i += 2;
    } else {
      out += format[i++];
    }
  }
  return out;
}

// Reads a date by a token pattern (the tokens of FormatDate); true when the
// whole text matched.
bool ParseByPattern(std::u16string_view text, std::u16string_view pattern, DateParts& p) {
  p = DateParts{0, 0, 0, 0, 0, 0};
  size_t t = 0;
  for (size_t i = 0; i < pattern.size();) {
    std::u16string_view rest = pattern.substr(i);
    int* target = nullptr;
    size_t maxDigits = 2;
    auto starts = [&](std::u16string_view token) {
      return rest.size() >= token.size() && EqualsIgnoreCase(rest.substr(0, token.size()), token);
    };
    if (starts(u"yyyy")) target = &p.year, maxDigits = 4, i += 4;
    else if (starts(u"mm")) target = &p.month, i += 2;
    else if (starts(u"dd")) target = &p.day, i += 2;
    else if (starts(u"hh")) target = &p.hour, i += 2;
    else if (starts(u"nn")) target = &p.minute, i += 2;
    else if (starts(u"ss")) target = &p.second, i += 2;
    if (target) {
      size_t digits = 0;
      int value = 0;
      while (t < text.size() && digits < maxDigits && text[t] >= u'0' && text[t] <= u'9') {
        value = value * 10 + (text[t++] - u'0');
        ++digits;
      }
      if (digits == 0) return false;
      *target = value;
    } else {
      if (t >= text.size() || text[t] != pattern[i]) return false;
      ++t;
      ++i;
    }
  }
  return t == text.size();
}

bool ValidParts(const DateParts& p) {
  return p.year >= 100 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour < 24 && p.minute >= 0 &&
         p.minute < 60 && p.second >= 0 && p.second < 60;
}

// ---- exact decimals --------------------------------------------------------

// Digits of a Decimal kept at most: far beyond any column's precision, and
// a bound on what an exponent in a text can ask for.
constexpr size_t kMaxDecimalDigits = 10000;

// The canonical text of the number text writes (see variant.h), exactly;
// false for a text that is not a number. Failure 6 for one whose digits
// would run past kMaxDecimalDigits.
template <class Ch>
bool CanonicalDecimal(std::basic_string_view<Ch> text, std::u16string& out) {
  size_t i = 0, n = text.size();
  const auto blank = [&](size_t k) { return text[k] == Ch(' ') || text[k] == Ch('\t'); };
  const auto digit = [&](size_t k) { return k < n && text[k] >= Ch('0') && text[k] <= Ch('9'); };
  while (i < n && blank(i)) ++i;
  bool negative = false;
  if (i < n && (text[i] == Ch('+') || text[i] == Ch('-'))) negative = text[i++] == Ch('-');
  std::string digits;  // the mantissa without its point
  int64_t point = -1;  // digits before the point
  for (; i < n; ++i) {
    if (digit(i)) {
      digits += static_cast<char>(text[i]);
    } else if (text[i] == Ch('.') && point < 0) {
      point = static_cast<int64_t>(digits.size());
    } else {
      break;
    }
  }
  if (digits.empty()) return false;
  if (point < 0) point = static_cast<int64_t>(digits.size());
  if (i < n && (text[i] == Ch('e') || text[i] == Ch('E'))) {
    ++i;
    bool minus = false;
    if (i < n && (text[i] == Ch('+') || text[i] == Ch('-'))) minus = text[i++] == Ch('-');
    if (!digit(i)) return false;
    int64_t exponent = 0;
    for (; digit(i); ++i) {
      exponent = exponent * 10 + (text[i] - Ch('0'));
      if (exponent > static_cast<int64_t>(kMaxDecimalDigits) * 2)
        exponent = static_cast<int64_t>(kMaxDecimalDigits) * 2;
    }
    point += minus ? -exponent : exponent;
  }
  while (i < n && blank(i)) ++i;
  if (i != n) return false;
  // Leading and trailing zeros say nothing of the value.
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    out = u"0";
    return true;
  }
  size_t last = digits.find_last_not_of('0') + 1;
  point -= static_cast<int64_t>(first);
  const std::string_view significant(digits.data() + first, last - first);
  const int64_t whole = point;  // digits before the point
  const int64_t places = static_cast<int64_t>(significant.size()) - point;  // digits after it
  if (std::max<int64_t>(whole, 1) + std::max<int64_t>(places, 0) >
      static_cast<int64_t>(kMaxDecimalDigits))
    Overflow();
  out.clear();
  if (negative) out += u'-';
  if (whole <= 0) {
    out += u"0.";
    out.append(static_cast<size_t>(-whole), u'0');
    for (char c : significant) out += static_cast<char16_t>(c);
    return true;
  }
  for (int64_t k = 0; k < whole; ++k)
    out += k < static_cast<int64_t>(significant.size())
               ? static_cast<char16_t>(significant[static_cast<size_t>(k)])
               : u'0';
  if (places > 0) {
    out += u'.';
    for (size_t k = static_cast<size_t>(whole); k < significant.size(); ++k)
      out += static_cast<char16_t>(significant[k]);
  }
  return true;
}

// The parts of a canonical decimal text.
struct DecimalParts {
  bool negative;
  std::u16string_view whole;     // "0" for none
  std::u16string_view fraction;  // no trailing zeros
};
DecimalParts PartsOf(std::u16string_view text) {
  DecimalParts p{false, text, {}};
  if (!text.empty() && text.front() == u'-') {
    p.negative = true;
    p.whole.remove_prefix(1);
  }
  const size_t dot = p.whole.find(u'.');
  if (dot != std::u16string_view::npos) {
    p.fraction = p.whole.substr(dot + 1);
    p.whole = p.whole.substr(0, dot);
  }
  return p;
}

// The order of two canonical decimal texts: -1, 0 or 1.
int CompareDecimalTexts(std::u16string_view a, std::u16string_view b) {
  const DecimalParts x = PartsOf(a), y = PartsOf(b);
  const bool xZero = x.whole == u"0" && x.fraction.empty(),
             yZero = y.whole == u"0" && y.fraction.empty();
  const int xSign = xZero ? 0 : x.negative ? -1 : 1, ySign = yZero ? 0 : y.negative ? -1 : 1;
  if (xSign != ySign) return xSign < ySign ? -1 : 1;
  int magnitude = 0;  // of |a| against |b|
  if (x.whole.size() != y.whole.size()) {
    magnitude = x.whole.size() < y.whole.size() ? -1 : 1;
  } else if (const int c = x.whole.compare(y.whole); c != 0) {
    magnitude = c < 0 ? -1 : 1;
  } else if (const int f = x.fraction.compare(y.fraction); f != 0) {
    magnitude =
        f < 0 ? -1 : 1;  // without trailing zeros, a longer fraction that agrees so far is larger
  }
  return xSign < 0 ? -magnitude : magnitude;
}

// The canonical text scaled by 10^places and rounded to an integer, halves
// to the even neighbour; false when it does not fit 64 bits.
bool ScaledDecimal(std::u16string_view text, int places, int64_t& out) {
  const DecimalParts p = PartsOf(text);
  std::u16string digits(p.whole);
  for (int k = 0; k < places; ++k)
    digits +=
        static_cast<size_t>(k) < p.fraction.size() ? p.fraction[static_cast<size_t>(k)] : u'0';
  const std::u16string_view rest = static_cast<size_t>(places) < p.fraction.size()
                                       ? p.fraction.substr(static_cast<size_t>(places))
                                       : std::u16string_view();
  uint64_t magnitude = 0;
  for (char16_t c : digits) {
    const uint64_t d = static_cast<uint64_t>(c - u'0');
    if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) return false;
    magnitude = magnitude * 10 + d;
  }
  if (!rest.empty()) {
    const bool above = rest[0] > u'5' || (rest[0] == u'5' && rest.size() > 1);
    const bool half = rest[0] == u'5' && rest.size() == 1;
    if (above || (half && (magnitude & 1))) {
      if (magnitude == std::numeric_limits<uint64_t>::max()) return false;
      ++magnitude;
    }
  }
  const uint64_t limit = p.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  out = p.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

double DecimalToDouble(std::u16string_view text) {
  std::string ascii(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) ascii[i] = static_cast<char>(text[i]);
  double value = 0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (ec == std::errc::result_out_of_range) return ascii[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  (void)end;
  return value;
}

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

// The order of two doubles, NaN included: NaN equals NaN and is greater
// than every other number, as PostgreSQL (the one database of ours that
// stores it) orders it. So a number is never the same value as a NaN.
Comparison OrderDoubles(double x, double y) {
  const bool xNaN = std::isnan(x), yNaN = std::isnan(y);
  if (xNaN || yNaN) return xNaN == yNaN ? Comparison::Equal : xNaN ? Comparison::Greater : Comparison::Less;
  return x < y ? Comparison::Less : y < x ? Comparison::Greater : Comparison::Equal;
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

}  // namespace

Variant Variant::Null() {
  Variant v;
  v.type_ = VarType::Null;
  return v;
}

Variant::Variant(std::vector<Variant> elements)
    : type_(VarType::Array),
      value_(std::make_shared<std::vector<Variant>>(std::move(elements))) {}

bool Variant::IsNumber() const noexcept {
  switch (type_) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Byte:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Decimal:
    case VarType::Boolean:
      return true;
    default:
      return false;
  }
}

Variant Variant::Decimal(std::u16string_view number) {
  Variant v;
  std::u16string text;
  if (!CanonicalDecimal(number, text)) TypeMismatch();
  v.type_ = VarType::Decimal;
  v.value_ = std::move(text);
  return v;
}

Variant Variant::Decimal(std::string_view number) {
  Variant v;
  std::u16string text;
  if (!CanonicalDecimal(number, text)) TypeMismatch();
  v.type_ = VarType::Decimal;
  v.value_ = std::move(text);
  return v;
}

Variant Variant::ToDecimal() const {
  switch (type_) {
    case VarType::Decimal:
      return *this;
    case VarType::Empty:
      return Decimal(std::string_view("0"));
    case VarType::Null:
      NullUse();
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Byte:
    case VarType::Boolean:
      return Decimal(std::u16string_view(IntegerText(std::get<int64_t>(value_))));
    case VarType::Currency:
      return Decimal(std::u16string_view(CurrencyText(std::get<int64_t>(value_))));
    case VarType::Single:
    case VarType::Double:
    case VarType::Date: {
      const double value = std::get<double>(value_);
      if (!std::isfinite(value)) Overflow();
      if (value == 0) return Decimal(std::string_view("0"));
      char buffer[64];
      char* end = DoubleChars(value, type_ == VarType::Single, buffer);
      return Decimal(std::string_view(buffer, static_cast<size_t>(end - buffer)));
    }
    case VarType::String:
      return Decimal(std::u16string_view(std::get<std::u16string>(value_)));
    default:
      TypeMismatch();
  }
}

const std::u16string& Variant::Text() const {
  if (type_ != VarType::String) TypeMismatch();
  return std::get<std::u16string>(value_);
}

std::u16string& Variant::TextToFill() {
  if (type_ != VarType::String) {
    value_ = std::u16string();
    type_ = VarType::String;
  }
  return std::get<std::u16string>(value_);
}

const ObjectRef& Variant::AsObject() const {
  if (type_ != VarType::Object) TypeMismatch();
  const auto& object = std::get<ObjectRef>(value_);
  if (!object) Throw(err::ObjectNotSet, u"Object variable not set");
  return object;
}

double Variant::DateSerial() const {
  if (type_ != VarType::Date) TypeMismatch();
  return std::get<double>(value_);
}

int64_t Variant::CurrencyScaled() const {
  if (type_ != VarType::Currency) TypeMismatch();
  return std::get<int64_t>(value_);
}

int32_t Variant::UBound() const {
  if (type_ != VarType::Array) TypeMismatch();
  return static_cast<int32_t>(std::get<std::shared_ptr<std::vector<Variant>>>(value_)->size()) - 1;
}

const std::vector<Variant>& Variant::Elements() const {
  if (type_ != VarType::Array) TypeMismatch();
  return *std::get<std::shared_ptr<std::vector<Variant>>>(value_);
}

const Variant& Variant::At(int32_t index) const {
  const auto& elements = Elements();
  if (index < 0 || static_cast<size_t>(index) >= elements.size()) {
    Throw(err::SubscriptOutOfRange, u"Subscript out of range");
  }
  return elements[static_cast<size_t>(index)];
}

Variant& Variant::At(int32_t index) {
  if (type_ != VarType::Array) TypeMismatch();
  auto& shared = std::get<std::shared_ptr<std::vector<Variant>>>(value_);
  if (index < 0 || static_cast<size_t>(index) >= shared->size()) {
    Throw(err::SubscriptOutOfRange, u"Subscript out of range");
  }
  if (shared.use_count() > 1) shared = std::make_shared<std::vector<Variant>>(*shared);  // copy on write
  return (*shared)[static_cast<size_t>(index)];
}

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
      return FormatDate(std::get<double>(value_), settings);
    case VarType::String:
    case VarType::Decimal:
      return std::get<std::u16string>(value_);
    default:
      TypeMismatch();
  }
}

void Variant::ToText(std::u16string& into, const Settings& settings) const {
  // Numbers are written through a buffer on the stack; the rest as ToText
  // makes them.
  char buffer[64];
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
  for (size_t i = 0; i < into.size(); ++i) into[i] = static_cast<char16_t>(buffer[i]);
}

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

namespace {
bool IntegralStorage(VarType t) {
  return t == VarType::Integer || t == VarType::Long || t == VarType::LongLong ||
         t == VarType::Byte || t == VarType::Boolean;
}
}  // namespace

namespace {
// A Decimal's value scaled by 10^places, rounded to an integer with halves to
// the even neighbour; failure 6 past 64 bits.
int64_t ScaledOrOverflow(const std::u16string& text, int places) {
  int64_t value = 0;
  if (!ScaledDecimal(text, places, value)) Overflow();
  return value;
}
}  // namespace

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

DateValue Variant::ToDate(const Settings& settings) const {
  switch (type_) {
    case VarType::Date:
      if (!InDateRange(std::get<double>(value_))) Overflow();
      return DateValue{std::get<double>(value_)};
    case VarType::String:
      return DateValue{ParseDateText(std::get<std::u16string>(value_), settings)};
    case VarType::Null:
      NullUse();
    case VarType::Object:
    case VarType::Array:
      TypeMismatch();
    default: {
      double serial = ToDouble();
      // Years 100 to 9999, as the platform's dates allow.
      if (!InDateRange(serial)) Overflow();
      return DateValue{serial};
    }
  }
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

bool operator==(const Variant& a, const Variant& b) {
  if (a.type_ != b.type_) return false;
  if (a.type_ == VarType::Array) return a.Elements() == b.Elements();
  // The common cases first, without a visit.
  if (const auto* text = std::get_if<std::u16string>(&a.value_)) {
    const auto* other = std::get_if<std::u16string>(&b.value_);
    return other && text->size() == other->size() &&
           std::memcmp(text->data(), other->data(), text->size() * sizeof(char16_t)) == 0;
  }
  if (const auto* n = std::get_if<int64_t>(&a.value_)) {
    const auto* other = std::get_if<int64_t>(&b.value_);
    return other && *n == *other;
  }
  if (const auto* d = std::get_if<double>(&a.value_)) {
    // A NaN is the same value as a NaN.
    const auto* other = std::get_if<double>(&b.value_);
    return other && (*d == *other || (std::isnan(*d) && std::isnan(*other)));
  }
  return a.value_ == b.value_;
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

Comparison Compare(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Comparison::NullSide;
  auto order = [](auto x, auto y) {
    return x < y ? Comparison::Less : y < x ? Comparison::Greater : Comparison::Equal;
  };
  const bool aText = a.IsText() || (a.IsEmpty() && b.IsText());
  const bool bText = b.IsText() || (b.IsEmpty() && a.IsText());
  if (aText && bText) {
    std::u16string_view x = a.IsText() ? std::u16string_view(a.Text()) : std::u16string_view();
    std::u16string_view y = b.IsText() ? std::u16string_view(b.Text()) : std::u16string_view();
    int c = x.compare(y);
    return c < 0 ? Comparison::Less : c > 0 ? Comparison::Greater : Comparison::Equal;
  }
  auto numeric = [](const Variant& v) {
    return v.IsNumber() || v.IsEmpty() || v.Type() == VarType::Date;
  };
  if (numeric(a) && numeric(b)) {
    if (a.Type() == VarType::Decimal || b.Type() == VarType::Decimal) {
      // Exactly, unless the other side is a floating-point value.
      auto floating = [](const Variant& v) {
        return v.Type() == VarType::Single || v.Type() == VarType::Double ||
               v.Type() == VarType::Date;
      };
      if (!floating(a) && !floating(b)) {
        const int c = CompareDecimalTexts(a.ToDecimal().ToText(), b.ToDecimal().ToText());
        return c < 0 ? Comparison::Less : c > 0 ? Comparison::Greater : Comparison::Equal;
      }
      return OrderDoubles(a.ToDouble(), b.ToDouble());
    }
    if (IntegralStorage(a.Type()) && IntegralStorage(b.Type())) {
      return order(a.ToLongLong(), b.ToLongLong());
    }
    if (a.Type() == VarType::Currency && b.Type() == VarType::Currency) {
      return order(a.CurrencyScaled(), b.CurrencyScaled());
    }
    return OrderDoubles(a.ToDouble(), b.ToDouble());
  }
  if (a.IsObject() && b.IsObject()) {
    return a.AsObject() == b.AsObject() ? Comparison::Equal : Comparison::Unequal;
  }
  return Comparison::Unequal;
}

double DateSerialFromParts(int year, int month, int day, int hour, int minute, double second) {
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
  const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before the epoch the day counts down while the time of day still counts up.
  return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

DateParts DatePartsFromSerial(double serial) {
  if (!InDateRange(serial)) Overflow();
  double whole = std::trunc(serial);
  double fraction = std::fabs(serial - whole);
  int64_t seconds = std::llround(fraction * 86400.0);
  int64_t days = static_cast<int64_t>(whole);
  if (seconds >= 86400) {
    // Rounded up to midnight: the next calendar day, on either side of the
    // epoch, except after the last second of the last day.
    if (days == static_cast<int64_t>(kLastDay)) {
      seconds = 86399;
    } else {
      seconds -= 86400;
      days += 1;
    }
  }
  DateParts p{};
  CivilFromDays(days - kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

double ParseDateText(std::u16string_view text, const Settings& settings) {
  text = TrimBlanks(text);
  // ISO forms first, then the settings' own formats.
  static constexpr std::u16string_view kPatterns[] = {
      u"yyyy-mm-dd", u"yyyy-mm-dd hh:nn:ss", u"yyyy-mm-dd hh:nn", u"yyyy-mm-ddThh:nn:ss",
      u"yyyy/mm/dd", u"yyyy/mm/dd hh:nn:ss", u"yyyy/mm/dd hh:nn"};
  std::u16string_view withoutFraction = text;
  // A timestamp with fractional seconds ("2026-12-21 23:04:49.039328").
  size_t dot = text.rfind(u'.');
  double fraction = 0;
  if (dot != std::u16string_view::npos && dot > 10 && text.find(u':') != std::u16string_view::npos) {
    double parsed = 0;
    std::u16string digits = u"0" + std::u16string(text.substr(dot));
    if (ParseNumber(digits, parsed)) {
      withoutFraction = text.substr(0, dot);
      fraction = parsed;
    }
  }
  DateParts p{};
  auto tryPattern = [&](std::u16string_view pattern) {
    return ParseByPattern(withoutFraction, pattern, p) && ValidParts(p);
  };
  bool ok = false;
  for (auto pattern : kPatterns) {
    if (tryPattern(pattern)) {
      ok = true;
      break;
    }
  }
  if (!ok) ok = tryPattern(settings.dateTimeFormat) || tryPattern(settings.dateFormat);
  if (!ok) TypeMismatch();
  return DateSerialFromParts(p.year, p.month, p.day, p.hour, p.minute, p.second + fraction);
}

}  // namespace sqldb
