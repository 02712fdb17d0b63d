// What every control has without writing it itself.
#include "sqldb/control.h"

namespace sqldb {

bool Control::Holds(std::u16string_view member, const Variant& value) {
  try {
    return Get(member) == value;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace sqldb
