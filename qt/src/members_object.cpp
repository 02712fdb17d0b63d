// The members every QObject and QWidget has: Name, hWnd, Enabled, Visible.
#include "family_maps.h"

#include <QWidget>

namespace sqldb::qt::detail {
namespace {

const MemberEntry kObjectMembers[] = {
    {u"Name", [](QObject& o, const Settings&) { return Text(o.objectName()); }, nullptr},
};

const MemberEntry kWidgetMembers[] = {
    {u"hWnd",
     [](QObject& o, const Settings&) {
       return Variant(static_cast<int64_t>(reinterpret_cast<intptr_t>(&o)));
     },
     nullptr},
    {u"Enabled", [](QObject& o, const Settings&) { return Variant(As<QWidget>(o).isEnabled()); },
     [](QObject& o, const Variant& v, const Settings&) { As<QWidget>(o).setEnabled(BooleanOf(v)); }},
    {u"Visible", [](QObject& o, const Settings&) { return Variant(!As<QWidget>(o).isHidden()); },
     [](QObject& o, const Variant& v, const Settings&) { As<QWidget>(o).setVisible(BooleanOf(v)); }},
};

}  // namespace

const ClassMap kObjectMap = {&QObject::staticMetaObject, kObjectMembers, {}, u""};
const ClassMap kWidgetMap = {&QWidget::staticMetaObject, kWidgetMembers, {}, u""};

}  // namespace sqldb::qt::detail
