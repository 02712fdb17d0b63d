// The exact Decimal kind: a number kept as its canonical text, its order,
// and its value scaled to an integer.
#include "platform/variant/variant_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace sqldb {

using namespace variant_detail;

namespace {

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
  // Checks the bound itself and so may be asked about the end of the text; blank doesn't, and
  // needs i < n tested first.
  const auto digit = [&](size_t k) { return k < n && text[k] >= Ch('0') && text[k] <= Ch('9'); };
  while (i < n && blank(i)) ++i;
  bool negative = false;
  if (i < n && (text[i] == Ch('+') || text[i] == Ch('-'))) negative = text[i++] == Ch('-');
  std::string digits;  // the mantissa without its point
  // -1 stands for no point seen yet. A second point ends the loop and is then refused as leftover
  // text.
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
  // Refuses an empty text, a bare sign and a lone point, but lets "5." and ".5" through.
  if (digits.empty()) return false;
  // Without a point, the whole mantissa stands before it. "12.50" gives digits "1250" and point 2.
  if (point < 0) point = static_cast<int64_t>(digits.size());
  if (i < n && (text[i] == Ch('e') || text[i] == Ch('E'))) {
    ++i;
    bool minus = false;
    if (i < n && (text[i] == Ch('+') || text[i] == Ch('-'))) minus = text[i++] == Ch('-');
    if (!digit(i)) return false;
    int64_t exponent = 0;
    for (; digit(i); ++i) {
      exponent = exponent * 10 + (text[i] - Ch('0'));
      // Clamped at each digit so that a long exponent can't overflow the integer. "1e999999" ends
      // with point 20001, which the length check below refuses.
      if (exponent > static_cast<int64_t>(kMaxDecimalDigits) * 2)
        exponent = static_cast<int64_t>(kMaxDecimalDigits) * 2;
    }
    // The exponent only moves the point; the digits stay untouched, so nothing is rounded.
    point += minus ? -exponent : exponent;
  }
  while (i < n && blank(i)) ++i;
  if (i != n) return false;
  // Leading and trailing zeros say nothing of the value.
  size_t first = digits.find_first_not_of('0');
  // Zero has a single form, without sign or places: "-0.00" becomes "0". It returns before the
  // length check, so "0e99999" is zero as well.
  if (first == std::string::npos) {
    out = u"0";
    return true;
  }
  size_t last = digits.find_last_not_of('0') + 1;
  // Dropping leading zeros moves the point along. "0.05" has digits "005" and point 1; two zeros
  // go, leaving "5" and point -1.
  point -= static_cast<int64_t>(first);
  const std::string_view significant(digits.data() + first, last - first);
  const int64_t whole = point;  // digits before the point
  const int64_t places = static_cast<int64_t>(significant.size()) - point;  // digits after it
  // Checked before any zeros are written out, so a short text with a large exponent can't ask for
  // a huge string. The whole part counts for at least one digit, the "0" that is written for it.
  if (std::max<int64_t>(whole, 1) + std::max<int64_t>(places, 0) >
      static_cast<int64_t>(kMaxDecimalDigits))
    Overflow();
  out.clear();
  if (negative) out += u'-';
  // The value is below 1: with point -1 and digit "5", one zero follows "0." and the result is
  // "0.05".
  if (whole <= 0) {
    out += u"0.";
    out.append(static_cast<size_t>(-whole), u'0');
    for (char c : significant) out += static_cast<char16_t>(c);
    return true;
  }
  // Fills up with zeros where the exponent reaches past the digits: "12e3" has point 5 and becomes
  // "12000".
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

// The parts are views into text and copy nothing, so the text must outlive them.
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

}  // namespace

namespace variant_detail {

// Gives -1, 0 or 1 without converting to a number, so no precision is lost. Both texts must be
// canonical, since the comparisons by length and by character depend on there being no extra
// zeros.
int CompareDecimalTexts(std::u16string_view a, std::u16string_view b) {
  const DecimalParts x = PartsOf(a), y = PartsOf(b);
  const bool xZero = x.whole == u"0" && x.fraction.empty(),
             yZero = y.whole == u"0" && y.fraction.empty();
  const int xSign = xZero ? 0 : x.negative ? -1 : 1, ySign = yZero ? 0 : y.negative ? -1 : 1;
  if (xSign != ySign) return xSign < ySign ? -1 : 1;
  int magnitude = 0;  // of |a| against |b|
  // Without leading zeros, the longer whole part is the larger: 100 beats 99, though as text it
  // sorts first.
  if (x.whole.size() != y.whole.size()) {
    magnitude = x.whole.size() < y.whole.size() ? -1 : 1;
  } else if (const int c = x.whole.compare(y.whole); c != 0) {
    magnitude = c < 0 ? -1 : 1;
  } else if (const int f = x.fraction.compare(y.fraction); f != 0) {
    magnitude =
        f < 0 ? -1 : 1;  // without trailing zeros, a longer fraction that agrees so far is larger
  }
  // Between two negatives the larger magnitude is the smaller number: for -2 against -10 the
  // magnitude is -1 and the result 1.
  return xSign < 0 ? -magnitude : magnitude;
}

// Scales by moving digits, with halves to the even neighbour: "1.23455" at 4 places gives digits
// "12345" and rest "5", and the odd 12345 goes up to 12346. Returns false and leaves out alone
// when the result doesn't fit; places must not be negative.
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
    // Tests before multiplying, as unsigned arithmetic would wrap around without a sign of it.
    if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) return false;
    magnitude = magnitude * 10 + d;
  }
  if (!rest.empty()) {
    // The fraction has no trailing zeros, so any digit after a leading 5 means more than half.
    const bool above = rest[0] > u'5' || (rest[0] == u'5' && rest.size() > 1);
    const bool half = rest[0] == u'5' && rest.size() == 1;
    if (above || (half && (magnitude & 1))) {
      if (magnitude == std::numeric_limits<uint64_t>::max()) return false;
      ++magnitude;
    }
  }
  // The negative side reaches one further, to 2^63, so the smallest 64-bit integer is accepted.
  const uint64_t limit = p.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  // Negated while unsigned: for 2^63 a signed negation would overflow.
  out = p.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

double DecimalToDouble(std::u16string_view text) {
  std::string ascii(text.size(), '\0');
  // Narrowing loses nothing, as a canonical text holds only digits, a minus and a point.
  for (size_t i = 0; i < text.size(); ++i) ascii[i] = static_cast<char>(text[i]);
  double value = 0;
  // from_chars ignores the locale, so the point is the decimal separator on every system.
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (ec == std::errc::result_out_of_range) return ascii[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  (void)end;
  return value;
}

}  // namespace variant_detail

Variant Variant::Decimal(std::u16string_view number) {
  Variant v;
  std::u16string text;
  if (!CanonicalDecimal(number, text)) TypeMismatch();
  // The kind is set only once the text is canonical; CompareDecimalTexts and ScaledDecimal build
  // on that form.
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
      // The view refers to a temporary string, which lives until the end of this full expression
      // and so outlasts the call.
      return Decimal(std::u16string_view(IntegerText(std::get<int64_t>(value_))));
    case VarType::Currency:
      return Decimal(std::u16string_view(CurrencyText(std::get<int64_t>(value_))));
    case VarType::Single:
    case VarType::Double:
    case VarType::Date: {
      const double value = std::get<double>(value_);
      // Checked first so that an infinity or NaN is an overflow; its text would otherwise be
      // refused as not a number.
      if (!std::isfinite(value)) Overflow();
      if (value == 0) return Decimal(std::string_view("0"));
      char buffer[64];
      // Goes through the shortest text that reads back to the same value, so a Double of 0.1
      // becomes exactly "0.1" and not its long binary expansion. An exponent in that text is
      // resolved by CanonicalDecimal.
      char* end = DoubleChars(value, type_ == VarType::Single, buffer);
      return Decimal(std::string_view(buffer, static_cast<size_t>(end - buffer)));
    }
    case VarType::String:
      return Decimal(std::u16string_view(std::get<std::u16string>(value_)));
    default:
      TypeMismatch();
  }
}

}  // namespace sqldb
