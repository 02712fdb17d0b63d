// Failures and value conversions shared by the adapter's files: the control
// service's own (names, assigned values) and the adapter's failures of a
// member it cannot reach.
#pragma once

#include <string_view>

#include "platform/controls/control_values.h"

namespace sqldb::qt::detail {

using controls_internal::BooleanOf;
using controls_internal::ControlFailure;
using controls_internal::DoubleOf;
using controls_internal::FoldAscii;
using controls_internal::IntegerOf;
using controls_internal::kSource;
using controls_internal::LongOf;
using controls_internal::SameName;
using controls_internal::TextOf;
using controls_internal::ValueOf;

[[noreturn]] void ThrowMissing(std::u16string_view member);
[[noreturn]] void ThrowReadOnly(std::u16string_view member);
[[noreturn]] void ThrowInvalidValue(std::u16string_view member);

}  // namespace sqldb::qt::detail
