// Field values and metadata of the current row, and what the object knows
// of its bindings.
#include <optional>

#include "core/error_codes.h"
#include "core/text.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

bool IsNumericType(DataTypeEnum type) {
  switch (type) {
    case adSmallInt:
    case adInteger:
    case adSingle:
    case adDouble:
    case adBoolean:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adBigInt:
      return true;
    default:
      return false;
  }
}

// The window handle of a control; a failure when it has none.
Variant WindowHandle(const Variant& control) {
  auto c = control.ObjectAs<Control>();
  if (!c) throw Failure(err::MemberNotFound, u"sqldb.clsSQLDB", u"Object doesn't support this property or method: hWnd");
  return c->Get(u"hWnd");
}

}  // namespace

bool clsSQLDB::IsNumericField(const std::u16string& sFieldName) const {
  if (!rsCurrent) return false;
  try {
    return IsNumericType(rsCurrent->GetField(Variant(sFieldName)).Type());
  } catch (const Failure&) {
    return false;
  }
}

Variant clsSQLDB::NormalizeValue(const Variant& vValue, bool bIsText) const {
  try {
    const bool empty = vValue.IsNull() || vValue.IsEmpty() ||
                       (!vValue.IsNumber() && vValue.ToText(settings_).empty());
    if (bIsText) return empty ? Variant(u" ") : Variant(text::Trim(vValue.ToText(settings_)));
    return empty ? Variant(int16_t{0}) : vValue;
  } catch (const Failure&) {
    return Variant(int16_t{0});
  }
}

Variant clsSQLDB::Value(const std::u16string& sFieldName) {
  const bool bIsText = !IsNumericField(sFieldName);
  Variant result = NormalizeValue(Variant::Null(), bIsText);
  std::optional<Field> field;
  try {
    field.emplace(Current().GetField(Variant(sFieldName)));
  } catch (const Failure&) {
  }
  if (bIsText) {
    try {
      if (!field || field->ActualSize() == -1) return Variant(u"");
    } catch (const Failure&) {
      return Variant(u"");
    }
  }
  try {
    if (field && !rsCurrent->IsEOF() && !rsCurrent->IsBOF()) {
      result = NormalizeValue(field->Value(), bIsText);
    }
  } catch (const Failure&) {
  }
  return result;
}

std::u16string clsSQLDB::GetFieldName(const Variant& vField) {
  if (vField.IsObject()) {
    for (int32_t i = 0; i < iBoundCount; ++i) {
      try {
        const Variant mine = WindowHandle(vField);
        const Variant bound = BoundControl(i).Get(u"hWnd");
        if (Compare(mine, bound) == Comparison::Equal) return sBoundField[static_cast<size_t>(i)];
      } catch (const Failure&) {
      }
    }
    return {};
  }
  if (IsNumeric(vField)) {
    return Current().GetFields().Item(Variant(int32_t{vField.ToInteger()})).Name();
  }
  return {};
}

int16_t clsSQLDB::GetFieldNumber(Variant& vField) {
  if (vField.IsObject()) {
    for (int16_t i = 0; i < iBoundCount; ++i) {
      if (Compare(WindowHandle(vField), BoundControl(i).Get(u"hWnd")) == Comparison::Equal) return i;
    }
    return 0;
  }
  const std::u16string name = vField.ToText(settings_);
  vField = Variant(name);
  for (int16_t i = 0; i < iBoundCount; ++i) {
    if (sBoundField[static_cast<size_t>(i)] == name) return i;
  }
  return 0;
}

int16_t clsSQLDB::GetProperty(const ControlRef& oTempObj) const {
  for (int32_t i = 0; i < iBoundCount; ++i) {
    if (oBoundControl[static_cast<size_t>(i)] == oTempObj) return iBoundType[static_cast<size_t>(i)];
  }
  return -1;
}

int16_t clsSQLDB::GetFieldCount() {
  try {
    return Variant(Current().GetFields().Count()).ToInteger();
  } catch (const Failure& failure) {
    SetError(kFailed, u"", failure);
    return 0;
  }
}

RecordsetRef clsSQLDB::GetRSObj() const { return rsCurrent; }

std::u16string clsSQLDB::GetRSSource() const {
  if (!rsKeys) return {};
  return rsKeys->State() == adStateOpen ? rsKeys->Source() : std::u16string();
}

bool clsSQLDB::IsReadOnly() {
  if (bUpdatable != 0) return false;
  SetError(kReadOnly);
  return true;
}

}  // namespace sqldb
