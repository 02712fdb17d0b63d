// What every control service does with member names and assigned values,
// shared by the headless PropertyControl and the Qt adapter (which includes
// this header from the library's source tree; it is not installed): failures
// with the control service's source, names compared without regard to ASCII
// letter case, and the conversions an assignment to a control makes.
//
// Header-only, so that a control library built apart from the core (the Qt
// adapter) reaches only the core's public interface.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sqldb/control.h"
#include "sqldb/failure.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::controls_internal {

inline constexpr char16_t kSource[] = u"sqldb.Control";

inline Failure ControlFailure(int32_t number, std::u16string description) {
  return Failure(number, kSource, std::move(description));
}

inline char16_t FoldAscii(char16_t c) noexcept {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Names equal without regard to ASCII letter case. (Inline: every member
// reached by name on every Show compares a few of them.)
inline bool SameName(std::u16string_view a, std::u16string_view b) noexcept {
  const size_t n = a.size();
  if (n != b.size()) return false;
  // A name of 4 to 8 code units spelled alike (as the object spells the
  // names the controls know) compares as two overlapping 8-byte words.
  if (n >= 4 && n <= 8) {
    uint64_t a0, b0, a1, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&a1, a.data() + n - 4, 8);
    std::memcpy(&b1, b.data() + n - 4, 8);
    if (a0 == b0 && a1 == b1) return true;
  }
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Runs a Variant conversion; its failure keeps its number and description
// and takes the control service's source.
template <class F>
auto Converting(F&& convert) -> decltype(convert()) {
  try {
    return convert();
  } catch (const Failure& f) {
    throw ControlFailure(f.Number(), f.Description());
  }
}

// An object assigned where a value is expected stands for its default member,
// as late binding evaluates it: a control gives GetDefault(). Any other object,
// or a default member that is itself an object, is failure 13.
inline Variant ValueOf(const Variant& value) {
  if (!value.IsObject()) return value;
  auto control = value.ObjectAs<Control>();
  if (!control) throw ControlFailure(err::TypeMismatch, u"Type mismatch");
  Variant inner = control->GetDefault();
  if (inner.IsObject()) throw ControlFailure(err::TypeMismatch, u"Type mismatch");
  return inner;
}

// The conversions of an assignment.
inline std::u16string TextOf(const Variant& value, const Settings& settings) {
  if (!value.IsObject()) return Converting([&] { return value.ToText(settings); });
  const Variant v = ValueOf(value);
  return Converting([&] { return v.ToText(settings); });
}

inline int16_t IntegerOf(const Variant& value) {
  const Variant v = ValueOf(value);
  return Converting([&] { return v.ToInteger(); });
}

inline int32_t LongOf(const Variant& value) {
  const Variant v = ValueOf(value);
  return Converting([&] { return v.ToLong(); });
}

inline double DoubleOf(const Variant& value) {
  const Variant v = ValueOf(value);
  return Converting([&] { return v.ToDouble(); });
}

inline bool BooleanOf(const Variant& value) {
  const Variant v = ValueOf(value);
  return Converting([&] { return v.ToBoolean(); });
}

}  // namespace sqldb::controls_internal
