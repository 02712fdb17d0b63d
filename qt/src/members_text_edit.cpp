// The members of multi-line text editors: Text and Locked.
#include "family_maps.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace sqldb::qt::detail {
namespace {

const MemberEntry kPlainTextMembers[] = {
    {u"Text", [](QObject& o, const Settings&) { return Text(As<QPlainTextEdit>(o).toPlainText()); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& e = As<QPlainTextEdit>(o);
       const QString text = QText(v, s);
       if (e.toPlainText() != text) e.setPlainText(text);
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) {
       return HoldsText(As<QPlainTextEdit>(o).toPlainText(), v);
     }},
    {u"Locked",
     [](QObject& o, const Settings&) { return Variant(As<QPlainTextEdit>(o).isReadOnly()); },
     [](QObject& o, const Variant& v, const Settings&) {
       As<QPlainTextEdit>(o).setReadOnly(BooleanOf(v));
     }},
};

const MemberEntry kTextEditMembers[] = {
    {u"Text", [](QObject& o, const Settings&) { return Text(As<QTextEdit>(o).toPlainText()); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& e = As<QTextEdit>(o);
       const QString text = QText(v, s);
       if (e.toPlainText() != text) e.setPlainText(text);
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsText(As<QTextEdit>(o).toPlainText(), v); }},
    {u"Locked", [](QObject& o, const Settings&) { return Variant(As<QTextEdit>(o).isReadOnly()); },
     [](QObject& o, const Variant& v, const Settings&) { As<QTextEdit>(o).setReadOnly(BooleanOf(v)); }},
};

}  // namespace

const ClassMap kPlainTextMap = {&QPlainTextEdit::staticMetaObject, kPlainTextMembers, {}, u"Text"};
const ClassMap kTextEditMap = {&QTextEdit::staticMetaObject, kTextEditMembers, {}, u"Text"};

}  // namespace sqldb::qt::detail
