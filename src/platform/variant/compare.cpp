// Comparing variants: the same value (operator==), and the order of two
// variants.
#include "platform/variant/variant_internal.h"

#include <cmath>
#include <cstring>

namespace sqldb {

using namespace variant_detail;

namespace {

// The order of two doubles, NaN included: NaN equals NaN and is greater
// than every other number, as PostgreSQL (the one database of ours that
// stores it) orders it. So a number is never the same value as a NaN.
Comparison OrderDoubles(double x, double y) {
  const bool xNaN = std::isnan(x), yNaN = std::isnan(y);
  if (xNaN || yNaN) return xNaN == yNaN ? Comparison::Equal : xNaN ? Comparison::Greater : Comparison::Less;
  return x < y ? Comparison::Less : y < x ? Comparison::Greater : Comparison::Equal;
}

}  // namespace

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

}  // namespace sqldb
