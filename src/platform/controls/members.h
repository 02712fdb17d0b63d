// Helpers shared by PropertyControl and its presets: failures with the
// control service's source, ASCII case-insensitive names, and the conversions
// an assignment to a control makes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sqldb/failure.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::controls_internal {

inline constexpr char16_t kSource[] = u"sqldb.Control";

Failure ControlFailure(int32_t number, std::u16string description);

// Names equal without regard to ASCII letter case.
bool SameName(std::u16string_view a, std::u16string_view b) noexcept;

// An object assigned where a value is expected stands for its default member,
// as late binding evaluates it: a control gives GetDefault(). Any other object,
// or a default member that is itself an object, is failure 13.
Variant ValueOf(const Variant& value);

// The conversions of an assignment; a conversion failure keeps its number and
// description and takes the control service's source.
std::u16string TextOf(const Variant& value, const Settings& settings);
int16_t IntegerOf(const Variant& value);
int32_t LongOf(const Variant& value);
bool BooleanOf(const Variant& value);

}  // namespace sqldb::controls_internal
