#include "failures.h"

namespace sqldb::qt::detail {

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

}  // namespace sqldb::qt::detail
