#include "failures.h"

#include "sqldb/control.h"

namespace sqldb::qt::detail {

Failure ControlFailure(int32_t number, std::u16string description) {
  return Failure(number, kSource, std::move(description));
}

void ThrowMissing(std::u16string_view member) {
  throw ControlFailure(err::MemberNotFound, u"Object doesn't support this property or method: " +
                                                std::u16string(member));
}

void ThrowReadOnly(std::u16string_view member) {
  throw ControlFailure(err::PropertyReadOnly,
                       u"Can't set read-only property: " + std::u16string(member));
}

void ThrowInvalidValue(std::u16string_view member) {
  throw ControlFailure(err::InvalidPropertyValue,
                       u"Invalid property value: " + std::u16string(member));
}

namespace {
char16_t FoldAscii(char16_t c) noexcept {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

template <class F>
auto Converting(F&& convert) -> decltype(convert()) {
  try {
    return convert();
  } catch (const Failure& f) {
    throw ControlFailure(f.Number(), f.Description());
  }
}
}  // namespace

bool SameName(std::u16string_view a, std::u16string_view b) noexcept {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // most names come spelled as the maps spell them
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

Variant ValueOf(const Variant& value) {
  if (!value.IsObject()) return value;
  auto control = value.ObjectAs<Control>();
  if (!control) throw ControlFailure(err::TypeMismatch, u"Type mismatch");
  Variant inner = control->GetDefault();
  if (inner.IsObject()) throw ControlFailure(err::TypeMismatch, u"Type mismatch");
  return inner;
}

std::u16string TextOf(const Variant& value, const Settings& settings) {
  const Variant v = ValueOf(value);
  return Converting([&] { return v.ToText(settings); });
}

int16_t IntegerOf(const Variant& value) {
  const Variant v = ValueOf(value);
  return Converting([&] { return v.ToInteger(); });
}

int32_t LongOf(const Variant& value) {
  const Variant v = ValueOf(value);
  return Converting([&] { return v.ToLong(); });
}

double DoubleOf(const Variant& value) {
  const Variant v = ValueOf(value);
  return Converting([&] { return v.ToDouble(); });
}

bool BooleanOf(const Variant& value) {
  const Variant v = ValueOf(value);
  return Converting([&] { return v.ToBoolean(); });
}

}  // namespace sqldb::qt::detail
