// The bound-control service: how clsSQLDB reaches a host's controls.
//
// A control is reached only by member name, as late binding does: read or
// write a property, assign an object to a property, read or write the
// default member (the control's value), call a method. Member names match
// without regard to ASCII letter case. A member the control does not have is
// failure 438 ("Object doesn't support this property or method: <name>"),
// and so is reading a member that cannot be read (the hWnd of a windowless
// control: callers read a failed hWnd as "no window handle"). A value the
// control refuses is a failure too: 13 (type mismatch), 94 (Null where the
// member needs a value) or 380 (invalid property value, e.g. out of range).
// Writing a read-only property is 383; calling a method with the wrong number
// of arguments is 450. Identity is the identity of the object.
//
// PropertyControl (sqldb/property_control.h) is a ready headless control;
// the Qt adapter maps the same members onto widgets.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "sqldb/export.h"
#include "sqldb/failure.h"
#include "sqldb/variant.h"

namespace sqldb {

class SQLDB_API Control : public Object {
 public:
  // Reads a property.
  virtual Variant Get(std::u16string_view member) = 0;
  // Writes a property; the control converts the value to the property's type.
  virtual void Put(std::u16string_view member, const Variant& value) = 0;
  // Assigns an object (or Null) to an object property, such as Picture.
  virtual void PutRef(std::u16string_view member, const Variant& object) = 0;
  // The default member: Text of a text box, Caption of a label, Value of a
  // check box, and so on.
  virtual Variant GetDefault() = 0;
  virtual void PutDefault(const Variant& value) = 0;
  // Calls a method (Clear, AddItem, ...) and returns its result (Empty when
  // it has none).
  virtual Variant Call(std::u16string_view method, const std::vector<Variant>& args) = 0;
  // True when reading `member` now gives exactly `value` (same type and
  // value, as Variant's ==); false when it differs or cannot be read. The
  // object asks after putting a row into the controls, to learn what each
  // control holds before the user touches it. This default reads the member;
  // a control that can compare in place should answer without the copy.
  virtual bool Holds(std::u16string_view member, const Variant& value);
};
using ControlRef = std::shared_ptr<Control>;

namespace err {
inline constexpr int32_t InvalidPropertyValue = 380;
inline constexpr int32_t InvalidPropertyArrayIndex = 381;  // List(i) with a bad i
inline constexpr int32_t PropertyReadOnly = 383;
inline constexpr int32_t WrongArgumentCount = 450;
}

}  // namespace sqldb
