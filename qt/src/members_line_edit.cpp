// The members of a QLineEdit: Text, MaxLength, Locked, Value.
#include "family_maps.h"

#include <QLineEdit>
#include <typeinfo>

namespace sqldb::qt::detail {
namespace {

// MaxLength limits what the user types. A longer text put by a program is
// kept whole (Qt would cut it to maxLength): Qt's limit is raised to that
// text's length, so a value shown and not edited is never shortened.
//
// The limit itself is kept on the line edit, so that every adapter of it
// sees the same: a small object attached to it (as a child) the first time
// its limit is set or raised. It is found among the widget's few children;
// a dynamic property would be looked up by name through the class's whole
// property table on every text put.

constexpr int kQtNoLimit = 32767;

class LineLimit final : public QObject {
 public:
  LineLimit(QLineEdit& edit, int32_t value) : QObject(&edit), limit(value) {
    setObjectName(QStringLiteral("sqldbMaxLength"));
  }
  int32_t limit;  // 0: none
};

LineLimit* FindLimit(const QLineEdit& e) {
  for (QObject* child : e.children()) {
    // (the class is final: its type alone says; cheaper than dynamic_cast)
    if (typeid(*child) == typeid(LineLimit)) return static_cast<LineLimit*>(child);
  }
  return nullptr;
}

// The limit as Qt holds it when nothing was raised (a host may set
// maxLength itself).
int32_t QtLimit(const QLineEdit& e) { return e.maxLength() == kQtNoLimit ? 0 : e.maxLength(); }

int32_t StoredMaxLength(const QLineEdit& e) {
  const LineLimit* kept = FindLimit(e);
  return kept ? kept->limit : QtLimit(e);
}

void ApplyMaxLength(QLineEdit& e, int32_t limit, qsizetype shown) {
  const int qtLimit = limit == 0 ? kQtNoLimit
                                 : static_cast<int>(std::min<qsizetype>(std::max<qsizetype>(limit, shown),
                                                                        kQtNoLimit));
  // Qt lays the text out again on every setMaxLength, even to the same value.
  if (e.maxLength() != qtLimit) e.setMaxLength(qtLimit);
}

void SetMaxLength(QLineEdit& e, int32_t limit) {
  if (LineLimit* kept = FindLimit(e)) {
    kept->limit = limit;
  } else {
    new LineLimit(e, limit);
  }
  ApplyMaxLength(e, limit, e.text().size());
}

// Putting the text a widget already shows changes nothing a user sees, and
// laying text out again is most of the cost of showing a row: it is skipped.
void SetLineText(QLineEdit& e, const QString& text) {
  const LineLimit* kept = FindLimit(e);
  const int32_t limit = kept ? kept->limit : QtLimit(e);
  // Raising the limit a host set on the widget itself keeps that limit
  // first, so that a shorter text brings it back.
  if (!kept && limit != 0 && text.size() > limit) new LineLimit(e, limit);
  ApplyMaxLength(e, limit, text.size());
  if (e.text() == text) {
    e.setModified(false);  // as setText leaves it
    return;
  }
  e.setText(text);
}

const MemberEntry kLineEditMembers[] = {
    {u"Text", [](QObject& o, const Settings&) { return Text(As<QLineEdit>(o).text()); },
     [](QObject& o, const Variant& v, const Settings& s) { SetLineText(As<QLineEdit>(o), QText(v, s)); },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsText(As<QLineEdit>(o).text(), v); }},
    {u"MaxLength",
     [](QObject& o, const Settings&) { return Variant(StoredMaxLength(As<QLineEdit>(o))); },
     [](QObject& o, const Variant& v, const Settings&) {
       const int32_t limit = LongOf(v);
       if (limit < 0) ThrowInvalidValue(u"MaxLength");
       SetMaxLength(As<QLineEdit>(o), limit);
     }},
    {u"Locked", [](QObject& o, const Settings&) { return Variant(As<QLineEdit>(o).isReadOnly()); },
     [](QObject& o, const Variant& v, const Settings&) { As<QLineEdit>(o).setReadOnly(BooleanOf(v)); }},
    // A line edit that holds a number (the numeric-text kind) takes its Value
    // as text: Value = 0 shows "0". Reading it gives the text.
    {u"Value", [](QObject& o, const Settings&) { return Text(As<QLineEdit>(o).text()); },
     [](QObject& o, const Variant& v, const Settings& s) { SetLineText(As<QLineEdit>(o), QText(v, s)); },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsText(As<QLineEdit>(o).text(), v); }},
};

}  // namespace

const ClassMap kLineEditMap = {&QLineEdit::staticMetaObject, kLineEditMembers, {}, u"Text"};

}  // namespace sqldb::qt::detail
