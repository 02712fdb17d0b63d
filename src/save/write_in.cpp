// Writing the bound controls into the current row.
#include <cmath>
#include <limits>
#include <optional>

#include "binding/type_sets.h"
#include "core/error_codes.h"
#include "core/text.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

Variant TypeDefault(DataTypeEnum type, const Settings& settings) {
  if (detail::IsZeroType(type)) return Variant(int16_t{0});
  if (type == adDate) return Variant(DateValue{settings.Today()});
  return Variant(u"");
}

// The text of a custom control's value: a text, or Empty as the empty text.
std::u16string CustomText(const Variant& value) {
  if (value.IsEmpty()) return {};
  return value.Text();  // failure 13 for any other type
}

// A box the user emptied: nothing in it, or only blanks.
bool Emptied(const Variant& x) {
  if (x.IsEmpty() || x.IsNull()) return true;
  if (!x.IsText()) return false;
  for (const char16_t c : x.Text())
    if (c != u' ' && c != u'\t') return false;
  return true;
}

bool TakesNull(const Field& field) { return (field.Attributes() & adFldIsNullable) != 0; }

// Types whose values go to the record set as text and that no empty text
// reads as: dates, amounts, exact decimals.
bool RefusesEmptyText(DataTypeEnum type) {
  switch (type) {
    case adCurrency:
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
    case adNumeric:
    case adDecimal:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void NotANumber() { throw Failure(err::TypeMismatch, u"sqldb.clsSQLDB", u"Type mismatch"); }

// The texts a floating-point column's NaN and infinities show as, read back.
bool SpecialDouble(const Variant& x, double& out) {
  if (!x.IsText()) return false;
  std::u16string_view t = x.Text();
  while (!t.empty() && (t.front() == u' ' || t.front() == u'\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == u' ' || t.back() == u'\t')) t.remove_suffix(1);
  if (text::EqualsIgnoreCase(t, u"NaN")) out = std::numeric_limits<double>::quiet_NaN();
  else if (text::EqualsIgnoreCase(t, u"Infinity")) out = std::numeric_limits<double>::infinity();
  else if (text::EqualsIgnoreCase(t, u"-Infinity")) out = -std::numeric_limits<double>::infinity();
  else return false;
  return true;
}

}  // namespace

Variant clsSQLDB::ReadBoundValue(Control& control, int16_t kind, const Field& field) {
  switch (kind) {
    case 0: {
      const Variant text = control.Get(u"Text");
      // No number reads from an empty box; where the column takes Null, it
      // is cleared.
      if (Emptied(text) && TakesNull(field)) return Variant::Null();
      // A number of the text: exactly, every digit, for a numeric or
      // decimal column; a Double otherwise.
      if (field.Type() == adNumeric || field.Type() == adDecimal) return text.ToDecimal();
      return Variant(text.ToDouble());
    }
    case 3:
      return control.Get(u"Picture");
    case 4:
      return control.Get(u"Value");
    case 5:
      return control.Get(u"uservalue");
    case 6:
      return Variant(int32_t{control.Get(u"Value").ToBoolean() ? 1 : 0});
    case 7: {
      const Variant selected = control.Get(u"Value");
      if (!selected.IsNull() && selected.ToBoolean()) return control.Get(u"Index");
      return Variant(int16_t{-1});
    }
    case 8:
      return control.Get(u"ListIndex");
    default:
      break;
  }
  // Kinds 1, 2 and 9 convert by the field's type.
  const Variant x = control.Get(kind == 1 ? u"Text" : kind == 2 ? u"Caption" : u"zebValue");
  auto asText = [&] { return kind == 9 ? CustomText(x) : x.ToText(settings_); };
  auto cut = [&](const std::u16string& value) {
    return LeftBytes(value, Variant(int32_t{field.DefinedSize()}).ToInteger());
  };
  const bool emptied = Emptied(x);
  // An emptied box of a number or Boolean column stores the column's empty
  // value (0, False), or Null by the setting where the column takes it.
  const bool emptyIsNull = emptied && settings_.emptiedBoxStoresNull && TakesNull(field);
  // A number typed into the box: blanks around it, a sign, a decimal point
  // and an exponent read as the platform reads numbers; any other text (a
  // word, a thousands separator, a trailing letter) is refused (13), never
  // stored as 0.
  auto number = [&](const Variant& zero, auto convert) -> Variant {
    if (emptied) return emptyIsNull ? Variant::Null() : zero;
    if (!IsNumeric(x)) NotANumber();
    return convert();
  };
  switch (field.Type()) {
    case adSmallInt:
      return number(Variant(int16_t{0}), [&] { return Variant(x.ToInteger()); });
    case adInteger:
      return number(Variant(int32_t{0}), [&] { return Variant(x.ToLong()); });
    // Wider or unsigned integers are read in 64 bits; the record set refuses
    // (6) what lies beyond the column's own range.
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
      return number(Variant(int32_t{0}), [&] { return Variant(x.ToLongLong()); });
    case adSingle:
    case adDouble: {
      double special = 0;
      if (!emptied && SpecialDouble(x, special)) {
        return field.Type() == adSingle ? Variant(static_cast<float>(special)) : Variant(special);
      }
      if (field.Type() == adSingle) return number(Variant(0.0f), [&] { return Variant(x.ToSingle()); });
      return number(Variant(0.0), [&] { return Variant(x.ToDouble()); });
    }
    case adTinyInt:
    case adUnsignedTinyInt:
      return number(Variant(uint8_t{0}), [&] { return Variant(x.ToByte()); });
    case adBoolean: {
      if (kind == 9) return x;
      if (emptyIsNull) return Variant::Null();
      const std::u16string t = x.ToText(settings_);  // as it stands: " yes " is not "YES"
      return Variant(text::EqualsIgnoreCase(t, u"TRUE") || text::EqualsIgnoreCase(t, u"YES") ||
                     text::EqualsIgnoreCase(t, u"On"));
    }
    case adVarChar:
    case adChar: {
      // Byte-sized text: cut to the column's size in bytes of the code page.
      const std::u16string t = asText();
      if (field.Type() == adChar) return Variant(kind == 9 ? cut(t) : t);
      if (kind != 1) return Variant(cut(t));
      bool tooLong = false;
      try {
        tooLong = LenC(t) > field.DefinedSize();
      } catch (const Failure&) {
        tooLong = true;  // too long to measure in 16 bits
      }
      return Variant(tooLong ? cut(t) : t);
    }
    default:
      // No date or amount reads from an emptied box: where the column takes
      // Null, the box clears it; where it does not, the record set refuses
      // the empty text (13).
      if (emptied && RefusesEmptyText(field.Type()) && TakesNull(field)) return Variant::Null();
      // Other text (wide, long) and non-text types go as text; the record
      // set converts them and refuses what does not fit, so nothing is cut
      // into a wrong value (a date or an amount cut short).
      return Variant(asText());
  }
}

bool clsSQLDB::ShouldAssign(int16_t kind, const Variant& v, const Variant& now, bool adding) const {
  if (now.IsNull()) return true;
  // Among a group of option controls, those not selected write nothing.
  if (kind == 7) return !(v.IsNumber() && v.ToDouble() == -1);
  if (adding) return true;
  // A value is unchanged only when it is the same value: Null (a box
  // cleared) over a value is a change, except over a stored date that no
  // conversion reads, which is shown blank: that blank is not the user's.
  if (v.IsNull()) return !(now.Type() == VarType::Date && std::isnan(now.DateSerial()));
  const Comparison c = Compare(v, now);
  if (c == Comparison::Equal || c == Comparison::NullSide) return false;
  if (!settings_.writeUntouchedControls && v.IsText() && !now.IsText()) {
    // A text for a number or a date that reads as the stored value does at
    // the precision shown (a date-time shown at whole seconds) is no change:
    // writing it would only cut what the text cannot show.
    try {
      return v.Text() != now.ToText(settings_);
    } catch (const Failure&) {
      return true;  // a stored value without a text form
    }
  }
  return true;
}

std::optional<Variant> clsSQLDB::BindingWrite(int32_t i, Control& control, const Field& field,
                                              const Variant* now, bool adding, bool& pastNullTest) {
  // A control the user left alone keeps the stored value, Null included.
  if (!adding && !settings_.writeUntouchedControls && IsUntouched(i)) return std::nullopt;
  if (control.GetDefault().IsNull()) return TypeDefault(field.Type(), settings_);
  pastNullTest = true;
  const int16_t kind = iBoundType[static_cast<size_t>(i)];
  if (kind < 0 || kind > 9) return std::nullopt;  // nothing to read: the field stays as it is
  Variant v = ReadBoundValue(control, kind, field);
  if (!ShouldAssign(kind, v, now ? *now : field.Value(), adding)) return std::nullopt;
  return v;
}

bool clsSQLDB::WriteIn() {
  Recordset& current = Current();
  const bool adding = current.EditMode() == adEditAdd;
  // Until a control shows a value that is not Null, a failure ends the call;
  // from then on each binding's failure is handled on its own.
  bool perBinding = false;
  bool failed = false;
  auto recordBindingFailure = [&](int32_t i, const Failure& failure,
                                  const std::optional<Field>& field) {
    if (failed) return;  // the first failure is the one to show
    failed = true;
    const std::u16string& name = sBoundField[static_cast<size_t>(i)];
    if (failure.Number() == err::FieldTooSmall && field) {
      // A wide-text column's size counts characters, not bytes.
      const DataTypeEnum type = field->Type();
      const bool characters = type == adWChar || type == adVarWChar || type == adBSTR;
      SetFieldError(kValueTooLong, ValueTooLongMessage(name, field->DefinedSize(), characters), failure,
                    name);
    } else {
      SetFieldError(kFailed, u"", failure, name);
    }
  };
  for (int32_t i = 0; i < iBoundCount; ++i) {
    std::optional<Field> field;
    bool pastNullTest = false;
    try {
      Control& control = BoundControl(i);
      field.emplace(current.GetField(Variant(sBoundField[static_cast<size_t>(i)])));
      const std::optional<Variant> v = BindingWrite(i, control, *field, nullptr, adding, pastNullTest);
      if (v) field->Value(*v);
    } catch (const Failure& failure) {
      if (!perBinding && !pastNullTest) {
        SetFieldError(kFailed, u"", failure, sBoundField[static_cast<size_t>(i)]);
        return false;
      }
      perBinding = true;
      recordBindingFailure(i, failure, field);
      continue;
    }
    perBinding = perBinding || pastNullTest;
  }
  if (failed) return false;
  RecoverState();
  return true;
}

Variant clsSQLDB::ValueToBeWritten(const std::u16string& sFieldName, bool adding) {
  Recordset& current = Current();
  const Field field = current.GetField(Variant(sFieldName));
  const std::u16string column = field.Name();
  Variant now = adding ? Variant::Null() : field.Value();
  // The bindings of this column in WriteIn's order: the last that assigns
  // decides.
  for (int32_t i = 0; i < iBoundCount; ++i) {
    std::optional<Field> bound;
    try {
      bound.emplace(current.GetField(Variant(sBoundField[static_cast<size_t>(i)])));
    } catch (const Failure&) {
      continue;  // WriteIn refuses this binding on its own
    }
    if (bound->Name() != column) continue;
    bool pastNullTest = false;
    const std::optional<Variant> v = BindingWrite(i, BoundControl(i), field, &now, adding, pastNullTest);
    if (v) now = field.Converted(*v);
  }
  return now;
}

}  // namespace sqldb
