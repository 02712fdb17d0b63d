// Failures and value conversions shared by the adapter's files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sqldb/failure.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::qt::detail {

inline constexpr char16_t kSource[] = u"sqldb.Control";

Failure ControlFailure(int32_t number, std::u16string description);
[[noreturn]] void ThrowMissing(std::u16string_view member);
[[noreturn]] void ThrowReadOnly(std::u16string_view member);
[[noreturn]] void ThrowInvalidValue(std::u16string_view member);

// Names equal without regard to ASCII letter case.
bool SameName(std::u16string_view a, std::u16string_view b) noexcept;

// The value an assignment receives: an object given where a value is
// expected stands for its default member (a control's GetDefault()); any
// other object, or a default member that is itself an object, is 13.
Variant ValueOf(const Variant& value);

// Conversions of an assignment; a conversion failure keeps its number and
// description and takes the control service's source.
std::u16string TextOf(const Variant& value, const Settings& settings);
int16_t IntegerOf(const Variant& value);
int32_t LongOf(const Variant& value);
double DoubleOf(const Variant& value);
bool BooleanOf(const Variant& value);

}  // namespace sqldb::qt::detail
