// Converting a call's arguments to the types of the member's parameters, as
// late binding coerces them: the Variant conversions, an object standing for
// its default member where a value is expected, and a value that does not
// convert reported as a type mismatch (or an overflow) of that argument.
#include "dispatch/engine.h"

namespace sqldb::dispatch::detail {
namespace {

std::u16string Where(const CallSite& site) {
  return u": argument " + site.member->parameters[site.index].name + u" of " + site.member->name;
}

[[noreturn]] void Mismatch(const CallSite& site) {
  Fail(sqldb::err::TypeMismatch, u"Type mismatch" + Where(site));
}

// A plain value: an object given for a value stands for its default member
// (a control's value); Nothing, another object or a default member that is
// itself an object does not convert.
Variant Plain(const Variant& value, const CallSite& site) {
  if (!value.IsObject()) {
    if (value.IsNull() || value.IsArray()) Mismatch(site);
    return value;
  }
  if (value == Variant(ObjectRef())) Mismatch(site);
  auto control = value.ObjectAs<Control>();
  if (!control) Mismatch(site);
  Variant inner = control->GetDefault();
  if (inner.IsObject() || inner.IsNull() || inner.IsArray()) Mismatch(site);
  return inner;
}

// Runs a Variant conversion; its failure becomes one of this argument.
template <class F>
auto Converting(const CallSite& site, F&& convert) -> decltype(convert()) {
  try {
    return convert();
  } catch (const Failure& f) {
    if (f.Number() == sqldb::err::Overflow) Fail(sqldb::err::Overflow, u"Overflow" + Where(site));
    Mismatch(site);
  }
}

}  // namespace

std::u16string TextArg(const Variant& value, const CallSite& site) {
  if (value.IsText()) return value.Text();
  const Variant v = Plain(value, site);
  return Converting(site, [&] { return v.ToText(); });
}

bool BooleanArg(const Variant& value, const CallSite& site) {
  const Variant v = Plain(value, site);
  return Converting(site, [&] { return v.ToBoolean(); });
}

int16_t IntegerArg(const Variant& value, const CallSite& site) {
  const Variant v = Plain(value, site);
  return Converting(site, [&] { return v.ToInteger(); });
}

int32_t LongArg(const Variant& value, const CallSite& site) {
  if (value.Type() == VarType::Long) return value.ToLong();
  const Variant v = Plain(value, site);
  return Converting(site, [&] { return v.ToLong(); });
}

ObjectRef ObjectArg(const Variant& value, const CallSite& site) {
  if (!value.IsObject()) Mismatch(site);
  if (value == Variant(ObjectRef())) return nullptr;
  return value.AsObject();
}

void WrongObject(const CallSite& site) { Mismatch(site); }

}  // namespace sqldb::dispatch::detail
