// The members of spin boxes: Value, Text, Min, Max, refused outside the range.
#include "family_maps.h"

#include <QDoubleSpinBox>
#include <QSpinBox>
#include <algorithm>

namespace sqldb::qt::detail {
namespace {

// A blank text is the value 0 (or the nearest end of the range): a spin box
// cannot be empty.

double NumberOfText(const QString& text, double blank) {
  if (text.trimmed().isEmpty()) return blank;
  return DoubleOf(Variant(FromQString(text)));
}

template <class Box, class Value>
void PutInRange(Box& box, Value value, std::u16string_view member) {
  if (value < box.minimum() || value > box.maximum()) ThrowInvalidValue(member);
  if (box.value() != value) box.setValue(value);
}

int32_t RoundedLong(double d) { return Variant(d).ToLong(); }

const MemberEntry kSpinMembers[] = {
    {u"Value", [](QObject& o, const Settings&) { return Variant(int32_t{As<QSpinBox>(o).value()}); },
     [](QObject& o, const Variant& v, const Settings&) {
       PutInRange(As<QSpinBox>(o), LongOf(v), u"Value");
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsLong(As<QSpinBox>(o).value(), v); }},
    {u"Text",
     [](QObject& o, const Settings&) { return Text(QString::number(As<QSpinBox>(o).value())); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& box = As<QSpinBox>(o);
       const double blank = std::clamp(0, box.minimum(), box.maximum());
       PutInRange(box, RoundedLong(NumberOfText(QText(v, s), blank)), u"Text");
     }},
    {u"Min", [](QObject& o, const Settings&) { return Variant(int32_t{As<QSpinBox>(o).minimum()}); },
     [](QObject& o, const Variant& v, const Settings&) { As<QSpinBox>(o).setMinimum(LongOf(v)); }},
    {u"Max", [](QObject& o, const Settings&) { return Variant(int32_t{As<QSpinBox>(o).maximum()}); },
     [](QObject& o, const Variant& v, const Settings&) { As<QSpinBox>(o).setMaximum(LongOf(v)); }},
};

const MemberEntry kDoubleSpinMembers[] = {
    {u"Value", [](QObject& o, const Settings&) { return Variant(As<QDoubleSpinBox>(o).value()); },
     [](QObject& o, const Variant& v, const Settings&) {
       PutInRange(As<QDoubleSpinBox>(o), DoubleOf(v), u"Value");
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) {
       return HoldsDouble(As<QDoubleSpinBox>(o).value(), v);
     }},
    {u"Text",
     [](QObject& o, const Settings&) { return Variant(Variant(As<QDoubleSpinBox>(o).value()).ToText()); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& box = As<QDoubleSpinBox>(o);
       const double blank = std::clamp(0.0, box.minimum(), box.maximum());
       PutInRange(box, NumberOfText(QText(v, s), blank), u"Text");
     }},
    {u"Min", [](QObject& o, const Settings&) { return Variant(As<QDoubleSpinBox>(o).minimum()); },
     [](QObject& o, const Variant& v, const Settings&) {
       As<QDoubleSpinBox>(o).setMinimum(DoubleOf(v));
     }},
    {u"Max", [](QObject& o, const Settings&) { return Variant(As<QDoubleSpinBox>(o).maximum()); },
     [](QObject& o, const Variant& v, const Settings&) {
       As<QDoubleSpinBox>(o).setMaximum(DoubleOf(v));
     }},
};

}  // namespace

const ClassMap kSpinMap = {&QSpinBox::staticMetaObject, kSpinMembers, {}, u"Value"};
const ClassMap kDoubleSpinMap = {&QDoubleSpinBox::staticMetaObject, kDoubleSpinMembers, {}, u"Value"};

}  // namespace sqldb::qt::detail
