// The binding table: RelativeObj adds a binding, ClearRelative blanks every
// bound control.
#include "core/error_codes.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

constexpr int16_t kMaxBindings = 32767;

bool IsTextType(DataTypeEnum type) {
  switch (type) {
    case adChar:
    case adVarChar:
    case adLongVarChar:
    case adLongVarWChar:
    case adVarWChar:
    case adWChar:
      return true;
    default:
      return false;
  }
}

}  // namespace

Control& clsSQLDB::BoundControl(int32_t i) const {
  const ControlRef& control = oBoundControl.at(static_cast<size_t>(i));
  if (!control) throw Failure(err::ObjectNotSet, u"sqldb.clsSQLDB", u"Object variable not set (no control is bound)");
  return *control;
}

bool clsSQLDB::RelativeObj(const std::u16string& sFieldName, const ControlRef& oAnyObj,
                           int16_t iPropertyType) {
  bool result = false;
  const size_t slot = static_cast<size_t>(iBoundCount);
  if (sBoundField.size() < slot + 1) {
    sBoundField.resize(slot + 1);
    oBoundControl.resize(slot + 1);
    iBoundType.resize(slot + 1);
  }
  try {
    sBoundField[slot] = sFieldName;
    oBoundControl[slot] = oAnyObj;
    iBoundType[slot] = iPropertyType;
    if (iBoundCount == kMaxBindings) {
      throw Failure(err::Overflow, u"sqldb.clsSQLDB", u"Overflow (at most 32767 bindings)");
    }
    ++iBoundCount;
    RecoverState();
    result = true;
  } catch (const Failure& failure) {
    const std::u16string name = oAnyObj ? oAnyObj->Get(u"Name").ToText(settings_) : std::u16string();
    SetError(kBindingNotAdded, BindingNotAddedMessage(name, sFieldName, failure), failure);
    return false;
  }
  // The length limit of a text box bound to a text field; nothing here can
  // undo the binding.
  try {
    if (rsCurrent && oAnyObj && iPropertyType == 1) {
      const Field field = rsCurrent->GetField(Variant(sFieldName));
      if (IsTextType(field.Type())) {
        if (sFieldName == u"品名規格") {
          oAnyObj->Put(u"MaxLength", Variant(int16_t{30}));
        } else {
          oAnyObj->Put(u"MaxLength", Variant(int32_t{field.DefinedSize()}));
        }
      }
    }
  } catch (const Failure&) {
  }
  return result;
}

bool clsSQLDB::ClearRelative() {
  // Every binding is blanked that can be, so that none goes on showing the
  // row before (a host clearing the form for a new row would save it);
  // the first that cannot be is recorded, with its field.
  bool failed = false;
  for (int32_t i = 0; i < iBoundCount; ++i) {
    const int16_t kind = iBoundType[static_cast<size_t>(i)];
    if (kind == 8 || kind < 0 || kind > 9) continue;
    try {
      Control& c = BoundControl(i);
      switch (kind) {
        case 0:
          // A numeric text takes 0 as its Value; a plain text box has no
          // Value, and shows the 0 in its Text instead.
          try {
            c.Put(u"Value", Variant(int16_t{0}));
          } catch (const Failure& failure) {
            if (failure.Number() != err::MemberNotFound) throw;
            c.Put(u"Text", Variant(int16_t{0}));
          }
          break;
        case 4: c.Put(u"Value", Variant(int16_t{0})); break;
        case 1: c.Put(u"Text", Variant(u"")); break;
        case 2: c.Put(u"Caption", Variant(u"")); break;
        case 3: c.Put(u"Picture", Variant::Null()); break;
        case 5: c.Put(u"uservalue", Variant(int16_t{0})); break;
        case 6: c.Put(u"Value", Variant(int32_t{0})); break;
        case 7: c.Put(u"Value", Variant(false)); break;
        case 9: c.Put(u"zebValue", Variant(u"")); break;
      }
    } catch (const Failure& failure) {
      if (!failed) SetFieldError(kFailed, u"", failure, sBoundField[static_cast<size_t>(i)]);
      failed = true;
    }
  }
  RememberShown();
  if (failed) return false;
  RecoverState();
  return true;
}

}  // namespace sqldb
