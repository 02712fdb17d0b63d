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
template <class F>
auto Converting(F&& convert) -> decltype(convert()) {
  try {
    return convert();
  } catch (const Failure& f) {
    throw ControlFailure(f.Number(), f.Description());
  }
}
}  // namespace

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
