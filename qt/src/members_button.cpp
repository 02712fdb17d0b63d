// The members of buttons: a caption, a check box's three states, an option button and its group.
#include "family_maps.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>

namespace sqldb::qt::detail {
namespace {

const MemberEntry kButtonMembers[] = {
    {u"Caption", [](QObject& o, const Settings&) { return Text(As<QAbstractButton>(o).text()); },
     [](QObject& o, const Variant& v, const Settings& s) {
       As<QAbstractButton>(o).setText(QText(v, s));
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) {
       return HoldsText(As<QAbstractButton>(o).text(), v);
     }},
};

// Value counts as a desktop check box does (0 unchecked, 1 checked, 2 grayed);
// Qt numbers its states 0 unchecked, 1 partially checked, 2 checked.
int16_t CheckValue(Qt::CheckState state) {
  switch (state) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
  }
}

const MemberEntry kCheckBoxMembers[] = {
    {u"Value", [](QObject& o, const Settings&) { return Variant(CheckValue(As<QCheckBox>(o).checkState())); },
     [](QObject& o, const Variant& v, const Settings&) {
       auto& box = As<QCheckBox>(o);
       const Variant x = ValueOf(v);
       Qt::CheckState state = Qt::Unchecked;
       if (x.Type() == VarType::Boolean) {
         state = x.ToBoolean() ? Qt::Checked : Qt::Unchecked;
       } else {
         const int16_t value = IntegerOf(x);
         if (value < 0 || value > 2) ThrowInvalidValue(u"Value");
         if (value == 2 && !box.isTristate()) box.setTristate(true);
         state = value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked;
       }
       if (box.checkState() != state) box.setCheckState(state);  // (the same state repaints only)
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) {
       return HoldsInteger(CheckValue(As<QCheckBox>(o).checkState()), v);
     }},
};

// Unchecks a button even when it is the checked member of an exclusive group,
// where Qt ignores setChecked(false).
void Uncheck(QAbstractButton& button) {
  if (!button.isChecked()) return;
  QButtonGroup* group = button.group();
  const bool groupExclusive = group && group->exclusive();
  const bool autoExclusive = button.autoExclusive();
  if (groupExclusive) group->setExclusive(false);
  button.setAutoExclusive(false);
  button.setChecked(false);
  button.setAutoExclusive(autoExclusive);
  if (groupExclusive) group->setExclusive(true);
}

const MemberEntry kRadioMembers[] = {
    {u"Value", [](QObject& o, const Settings&) { return Variant(As<QRadioButton>(o).isChecked()); },
     [](QObject& o, const Variant& v, const Settings&) {
       auto& button = As<QRadioButton>(o);
       if (BooleanOf(v)) {
         button.setChecked(true);
       } else {
         Uncheck(button);
       }
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) {
       return HoldsBoolean(As<QRadioButton>(o).isChecked(), v);
     }},
    {u"Index",
     [](QObject& o, const Settings&) -> Variant {
       auto& button = As<QRadioButton>(o);
       if (QButtonGroup* group = button.group()) {
         return Variant(static_cast<int16_t>(group->id(&button)));
       }
       const QVariant index = button.property("Index");
       if (!index.isValid()) ThrowMissing(u"Index");
       return Variant(IntegerOf(FromQVariant(index)));
     },
     nullptr},
    {u"Name",
     [](QObject& o, const Settings&) {
       auto& button = As<QRadioButton>(o);
       if (QButtonGroup* group = button.group()) return Text(group->objectName());
       return Text(button.objectName());
     },
     nullptr},
};

}  // namespace

const ClassMap kCheckBoxMap = {&QCheckBox::staticMetaObject, kCheckBoxMembers, {}, u"Value"};
const ClassMap kRadioMap = {&QRadioButton::staticMetaObject, kRadioMembers, {}, u"Value"};
const ClassMap kButtonMap = {&QAbstractButton::staticMetaObject, kButtonMembers, {}, u""};

}  // namespace sqldb::qt::detail
