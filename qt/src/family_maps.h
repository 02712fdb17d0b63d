// What the member map of each widget family is written with: the helpers
// its entries share, and the maps themselves, one file per family
// (members_*.cpp). Each entry converts the value the object passes the way
// the matching desktop control does, and refuses what the widget cannot hold
// instead of letting Qt clamp or drop it.
#pragma once

#include <QObject>
#include <QString>

#include "failures.h"
#include "member_map.h"
#include "sqldb/control.h"
#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/widget_control.h"

namespace sqldb::qt::detail {

template <class W>
inline W& As(QObject& o) {
  return static_cast<W&>(o);
}

inline Variant Text(const QString& s) { return Variant(FromQString(s)); }
// A text is taken as it is, without the copies of the general conversion.
inline QString QText(const Variant& v, const Settings& settings) {
  if (v.IsText()) return ToQString(v.Text());
  return ToQString(TextOf(v, settings));
}

// Holders: whether the getter beside them would give exactly the value
// (same type, same value), compared in place.
inline bool HoldsText(const QString& shown, const Variant& v) {
  if (!v.IsText()) return false;
  const std::u16string& text = v.Text();
  return QStringView(shown) == QStringView(text.data(), static_cast<qsizetype>(text.size()));
}
inline bool HoldsInteger(int16_t shown, const Variant& v) {
  return v.Type() == VarType::Integer && v.ToInteger() == shown;
}
inline bool HoldsLong(int32_t shown, const Variant& v) {
  return v.Type() == VarType::Long && v.ToLong() == shown;
}
inline bool HoldsDouble(double shown, const Variant& v) {
  return v.Type() == VarType::Double && v.ToDouble() == shown;
}
inline bool HoldsBoolean(bool shown, const Variant& v) {
  return v.Type() == VarType::Boolean && v.ToBoolean() == shown;
}

// The maps, one per widget class.
extern const ClassMap kObjectMap;
extern const ClassMap kWidgetMap;
extern const ClassMap kLineEditMap;
extern const ClassMap kLabelMap;
extern const ClassMap kCheckBoxMap;
extern const ClassMap kRadioMap;
extern const ClassMap kButtonMap;
extern const ClassMap kComboMap;
extern const ClassMap kListMap;
extern const ClassMap kPlainTextMap;
extern const ClassMap kTextEditMap;
extern const ClassMap kSpinMap;
extern const ClassMap kDoubleSpinMap;
extern const ClassMap kDateMap;

}  // namespace sqldb::qt::detail
