// The member maps per widget class. Each entry converts the value the
// object passes the way the matching desktop control does, and refuses what
// the widget cannot hold instead of letting Qt clamp or drop it.
#include "member_map.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>
#include <cmath>
#include <optional>
#include <typeinfo>

#include "failures.h"
#include "sqldb/control.h"
#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/widget_control.h"

namespace sqldb::qt::detail {
namespace {

template <class W>
W& As(QObject& o) {
  return static_cast<W&>(o);
}

Variant Text(const QString& s) { return Variant(FromQString(s)); }
// A text is taken as it is, without the copies of the general conversion.
QString QText(const Variant& v, const Settings& settings) {
  if (v.IsText()) return ToQString(v.Text());
  return ToQString(TextOf(v, settings));
}

// Holders: whether the getter beside them would give exactly the value
// (same type, same value), compared in place.
bool HoldsText(const QString& shown, const Variant& v) {
  if (!v.IsText()) return false;
  const std::u16string& text = v.Text();
  return QStringView(shown) == QStringView(text.data(), static_cast<qsizetype>(text.size()));
}
bool HoldsInteger(int16_t shown, const Variant& v) {
  return v.Type() == VarType::Integer && v.ToInteger() == shown;
}
bool HoldsLong(int32_t shown, const Variant& v) {
  return v.Type() == VarType::Long && v.ToLong() == shown;
}
bool HoldsDouble(double shown, const Variant& v) {
  return v.Type() == VarType::Double && v.ToDouble() == shown;
}
bool HoldsBoolean(bool shown, const Variant& v) {
  return v.Type() == VarType::Boolean && v.ToBoolean() == shown;
}

// --- QObject and QWidget ------------------------------------------------------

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

// --- QLineEdit ------------------------------------------------------------------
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

// --- QLabel ---------------------------------------------------------------------

// A picture read from a column comes back as the very bytes it was made
// from, so that showing a row and saving it writes the column unchanged; a
// pixmap from anywhere else reads as PNG bytes, which a binary column stores.
constexpr char kPictureBytes[] = "sqldbPictureBytes";
constexpr char kPictureKey[] = "sqldbPictureKey";

void PutPicture(QLabel& label, const Variant& value) {
  label.setProperty(kPictureBytes, QVariant());
  label.setProperty(kPictureKey, QVariant());
  if (value.IsNull() || value.IsEmpty()) {
    label.setPixmap(QPixmap());
    return;
  }
  if (auto picture = value.IsObject() ? value.ObjectAs<Picture>() : nullptr) {
    label.setPixmap(picture->Pixmap());
    return;
  }
  if (value.IsArray()) {
    const QVariant bytes = ToQVariant(value);
    QPixmap pixmap;
    if (bytes.typeId() != QMetaType::QByteArray || !pixmap.loadFromData(bytes.toByteArray())) {
      throw ControlFailure(481, u"Invalid picture");
    }
    label.setPixmap(pixmap);
    label.setProperty(kPictureBytes, bytes);
    label.setProperty(kPictureKey, label.pixmap().cacheKey());
    return;
  }
  throw ControlFailure(err::TypeMismatch, u"Type mismatch (Picture takes a picture or Null)");
}

Variant GetPicture(const QLabel& label) {
  const QPixmap pixmap = label.pixmap();
  if (pixmap.isNull()) return Variant::Null();
  if (label.property(kPictureKey).toLongLong() == pixmap.cacheKey()) {
    return FromQVariant(label.property(kPictureBytes));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  pixmap.save(&buffer, "PNG");
  return FromQVariant(QVariant(png));
}

const MemberEntry kLabelMembers[] = {
    {u"Caption", [](QObject& o, const Settings&) { return Text(As<QLabel>(o).text()); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& label = As<QLabel>(o);
       const QString text = QText(v, s);
       if (label.text() != text || !label.pixmap().isNull()) label.setText(text);
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsText(As<QLabel>(o).text(), v); }},
    {u"Picture", [](QObject& o, const Settings&) { return GetPicture(As<QLabel>(o)); },
     [](QObject& o, const Variant& v, const Settings&) { PutPicture(As<QLabel>(o), v); }, true},
};

// --- Buttons --------------------------------------------------------------------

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

// --- Lists ----------------------------------------------------------------------

void RequireArgs(const std::vector<Variant>& args, size_t least, size_t most) {
  if (args.size() < least || args.size() > most) {
    throw ControlFailure(err::WrongArgumentCount,
                         u"Wrong number of arguments or invalid property assignment");
  }
}

// The row of the first item equal to text: exactly, else without regard to case.
template <class FindText>
int FindItem(const QString& text, FindText find) {
  const int exact = find(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  return exact >= 0 ? exact : find(text, Qt::MatchFixedString);
}

int ComboFind(QComboBox& c, const QString& text) {
  if (c.count() == 0) return -1;  // (a search of no items still builds a match through the model)
  return FindItem(text, [&](const QString& t, Qt::MatchFlags f) { return c.findText(t, f); });
}

int ListFind(QListWidget& l, const QString& text) {
  return FindItem(text, [&](const QString& t, Qt::MatchFlags f) {
    const auto items = l.findItems(t, f);
    return items.isEmpty() ? -1 : l.row(items.first());
  });
}

int32_t InsertPosition(const std::vector<Variant>& args, int count) {
  if (args.size() < 2 || args[1].IsEmpty()) return count;
  const int32_t at = LongOf(args[1]);
  if (at < 0 || at > count) {
    throw ControlFailure(err::InvalidProcedureCall, u"Invalid procedure call or argument");
  }
  return at;
}

int32_t ItemIndex(const std::vector<Variant>& args, int count, int32_t failure) {
  const int32_t at = LongOf(args[0]);
  if (at < 0 || at >= count) {
    throw ControlFailure(failure, failure == err::InvalidPropertyArrayIndex
                                      ? u"Invalid property array index"
                                      : u"Invalid procedure call or argument");
  }
  return at;
}

int32_t ListIndexOf(const Variant& v, int count) {
  const int32_t i = LongOf(v);
  if (i < -1 || i >= count) ThrowInvalidValue(u"ListIndex");
  return i;
}

const MemberEntry kComboMembers[] = {
    {u"Text", [](QObject& o, const Settings&) { return Text(As<QComboBox>(o).currentText()); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& c = As<QComboBox>(o);
       const QString text = QText(v, s);
       const int current = c.currentIndex();
       if (current >= 0 && c.currentText() == text && c.itemText(current) == text) return;
       const int found = ComboFind(c, text);
       if (c.isEditable()) {
         if (found != current) c.setCurrentIndex(found);  // shows the item's text
         if (c.currentText() != text) c.setEditText(text);
         return;
       }
       if (found < 0 && !text.isEmpty()) ThrowInvalidValue(u"Text");
       c.setCurrentIndex(found);
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsText(As<QComboBox>(o).currentText(), v); }},
    {u"ListIndex", [](QObject& o, const Settings&) { return Variant(As<QComboBox>(o).currentIndex()); },
     [](QObject& o, const Variant& v, const Settings&) {
       auto& c = As<QComboBox>(o);
       c.setCurrentIndex(ListIndexOf(v, c.count()));
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsLong(As<QComboBox>(o).currentIndex(), v); }},
    {u"ListCount", [](QObject& o, const Settings&) { return Variant(As<QComboBox>(o).count()); },
     nullptr},
};

const MethodEntry kComboMethods[] = {
    {u"Clear",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 0, 0);
       auto& c = As<QComboBox>(o);
       const QString edit = c.currentText();
       c.clear();
       if (c.isEditable()) c.setEditText(edit);  // the edit text stays, the items go
       return {};
     }},
    {u"AddItem",
     [](QObject& o, const std::vector<Variant>& args, const Settings& s) -> Variant {
       RequireArgs(args, 1, 2);
       auto& c = As<QComboBox>(o);
       const QString text = QText(args[0], s);
       const int at = InsertPosition(args, c.count());
       const int selected = c.currentIndex();
       const QString edit = c.currentText();
       c.insertItem(at, text);
       // Qt selects the first item added to an empty box; a list filled by a
       // program keeps the selection it had.
       if (selected < 0 && c.currentIndex() >= 0) {
         c.setCurrentIndex(-1);
         if (c.isEditable()) c.setEditText(edit);
       }
       return {};
     }},
    {u"RemoveItem",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 1, 1);
       auto& c = As<QComboBox>(o);
       c.removeItem(ItemIndex(args, c.count(), err::InvalidProcedureCall));
       return {};
     }},
    {u"List",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 1, 1);
       auto& c = As<QComboBox>(o);
       return Text(c.itemText(ItemIndex(args, c.count(), err::InvalidPropertyArrayIndex)));
     }},
};

QString ListText(QListWidget& l) {
  QListWidgetItem* item = l.currentItem();
  return item && item->isSelected() ? item->text() : QString();
}

int32_t ListRow(QListWidget& l) {
  QListWidgetItem* item = l.currentItem();
  return item && item->isSelected() ? l.currentRow() : -1;
}

void SelectRow(QListWidget& l, int row) {
  if (row < 0) {
    l.clearSelection();
    l.setCurrentRow(-1);
  } else {
    l.setCurrentRow(row);
  }
}

const MemberEntry kListMembers[] = {
    {u"Text", [](QObject& o, const Settings&) { return Text(ListText(As<QListWidget>(o))); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& l = As<QListWidget>(o);
       const QString text = QText(v, s);
       const int found = ListFind(l, text);
       if (found < 0 && !text.isEmpty()) ThrowInvalidValue(u"Text");
       SelectRow(l, found);
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsText(ListText(As<QListWidget>(o)), v); }},
    {u"ListIndex",
     [](QObject& o, const Settings&) { return Variant(ListRow(As<QListWidget>(o))); },
     [](QObject& o, const Variant& v, const Settings&) {
       auto& l = As<QListWidget>(o);
       SelectRow(l, ListIndexOf(v, l.count()));
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsLong(ListRow(As<QListWidget>(o)), v); }},
    {u"ListCount", [](QObject& o, const Settings&) { return Variant(As<QListWidget>(o).count()); },
     nullptr},
};

const MethodEntry kListMethods[] = {
    {u"Clear",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 0, 0);
       As<QListWidget>(o).clear();
       return {};
     }},
    {u"AddItem",
     [](QObject& o, const std::vector<Variant>& args, const Settings& s) -> Variant {
       RequireArgs(args, 1, 2);
       auto& l = As<QListWidget>(o);
       l.insertItem(InsertPosition(args, l.count()), QText(args[0], s));
       return {};
     }},
    {u"RemoveItem",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 1, 1);
       auto& l = As<QListWidget>(o);
       delete l.takeItem(ItemIndex(args, l.count(), err::InvalidProcedureCall));
       return {};
     }},
    {u"List",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 1, 1);
       auto& l = As<QListWidget>(o);
       return Text(l.item(ItemIndex(args, l.count(), err::InvalidPropertyArrayIndex))->text());
     }},
};

// --- Multi-line text --------------------------------------------------------------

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

// --- Spin boxes -------------------------------------------------------------------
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

// --- Date edits -------------------------------------------------------------------
// A date edit cannot be empty; its blank is the minimum date shown as the
// special value text, Qt's own idiom for "no date".

bool DateOnly(const QDateTimeEdit& e) {
  return qobject_cast<const QDateEdit*>(&e) != nullptr ||
         !(e.displayedSections() & QDateTimeEdit::TimeSections_Mask);
}

bool IsBlank(const QDateTimeEdit& e) {
  if (e.specialValueText().isEmpty()) return false;
  return DateOnly(e) ? e.date() == e.minimumDate() : e.dateTime() == e.minimumDateTime();
}

void PutBlank(QDateTimeEdit& e) {
  if (e.specialValueText().isEmpty()) e.setSpecialValueText(QStringLiteral(" "));
  if (DateOnly(e)) {
    if (e.date() != e.minimumDate()) e.setDate(e.minimumDate());
  } else {
    e.setDateTime(e.minimumDateTime());
  }
}

Variant DateValueOf(const QDateTimeEdit& e) {
  if (IsBlank(e)) return Variant::Null();
  if (DateOnly(e)) return Variant(DateValue{DateSerialOf(e.date())});
  return Variant(DateValue{DateSerialOf(e.dateTime())});
}

// Puts a date into a widget that shows no time of day. Dates compare as
// dates: no local-time conversion (which reads the time zone) for a widget
// that shows none. A date outside the range is refused: Qt would clamp it,
// so a clamped result is undone. (Each read of the range or the date
// converts local time, which reads the time zone: the fewer, the faster a
// row shows.)
void PutDate(QDateTimeEdit& e, const QDate& d, std::u16string_view member) {
  if (!d.isValid()) ThrowInvalidValue(member);
  const QDate before = e.date();
  if (d == before) return;
  e.setDate(d);
  if (e.date() != d) {
    e.setDate(before);
    ThrowInvalidValue(member);
  }
}

void PutSerial(QDateTimeEdit& e, double serial, std::u16string_view member) {
  if (DateOnly(e)) {
    PutDate(e, ToQDate(std::floor(serial)), member);
    return;
  }
  const QDateTime dt = ToQDateTime(serial);
  if (!dt.isValid() || dt < e.minimumDateTime() || dt > e.maximumDateTime()) {
    ThrowInvalidValue(member);
  }
  if (dt != e.dateTime()) e.setDateTime(dt);
}

// The digits of text[at, at + count) as a number, or -1 when one is not a
// digit.
int Digits(std::u16string_view text, size_t at, size_t count) {
  int n = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return -1;
    n = n * 10 + (text[i] - u'0');
  }
  return n;
}

// A text that is exactly an ISO date, "yyyy-mm-dd" (the form in which the
// object shows a date column with the default settings), as the date
// ParseDateText reads in it (ISO is the first form it tries, whatever the
// settings); an invalid date for any other text, which is then read the
// general way.
QDate IsoDate(std::u16string_view text) {
  if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return {};
  const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  if (year < 100 || month < 0 || day < 0) return {};  // (the platform's dates start at 0100)
  return QDate(year, month, day);  // invalid where the day is not in the month
}

// Whether text is the ISO form of date (as FormatDate writes it); nullopt
// where that form is not the one the settings give a date, or the year is
// outside the platform's.
std::optional<bool> ShowsAsIsoDate(const QDate& date, std::u16string_view text, const Settings& s) {
  int year = 0, month = 0, day = 0;
  date.getDate(&year, &month, &day);  // (each of year(), month(), day() works out all three)
  if (s.dateFormat != u"yyyy-mm-dd" || year < 100 || year > 9999) return std::nullopt;
  return text.size() == 10 && text[4] == u'-' && text[7] == u'-' && Digits(text, 0, 4) == year &&
         Digits(text, 5, 2) == month && Digits(text, 8, 2) == day;
}

void PutDateText(QDateTimeEdit& e, std::u16string_view text, const Settings& s,
                 std::u16string_view member) {
  bool blank = true;
  for (char16_t c : text) blank = blank && c == u' ';
  if (blank) {
    PutBlank(e);
    return;
  }
  if (DateOnly(e)) {
    if (const QDate iso = IsoDate(text); iso.isValid()) {
      PutDate(e, iso, member);
      return;
    }
  }
  double serial = 0;
  try {
    serial = ParseDateText(text, s);
  } catch (const Failure& f) {
    throw ControlFailure(f.Number(), f.Description());
  }
  PutSerial(e, serial, member);
}

const MemberEntry kDateMembers[] = {
    {u"Value", [](QObject& o, const Settings&) { return DateValueOf(As<QDateTimeEdit>(o)); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& e = As<QDateTimeEdit>(o);
       const Variant x = ValueOf(v);
       if (x.IsNull() || x.IsEmpty()) {
         PutBlank(e);
       } else if (x.IsText()) {
         PutDateText(e, x.Text(), s, u"Value");
       } else {
         PutSerial(e, x.Type() == VarType::Date ? x.DateSerial() : DoubleOf(x), u"Value");
       }
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) {
       auto& e = As<QDateTimeEdit>(o);
       if (IsBlank(e)) return v.IsNull();
       if (v.Type() != VarType::Date) return false;
       return v.DateSerial() == (DateOnly(e) ? DateSerialOf(e.date()) : DateSerialOf(e.dateTime()));
     }},
    {u"Text",
     [](QObject& o, const Settings& s) -> Variant {
       const Variant v = DateValueOf(As<QDateTimeEdit>(o));
       if (v.IsNull()) return Variant(u"");
       return Variant(v.ToText(s));
     },
     [](QObject& o, const Variant& v, const Settings& s) {
       if (v.IsText()) {
         PutDateText(As<QDateTimeEdit>(o), v.Text(), s, u"Text");
       } else {
         PutDateText(As<QDateTimeEdit>(o), TextOf(v, s), s, u"Text");
       }
     },
     false,
     [](QObject& o, const Variant& v, const Settings& s) {
       if (!v.IsText()) return false;
       auto& e = As<QDateTimeEdit>(o);
       if (IsBlank(e)) return v.Text().empty();
       if (DateOnly(e)) {
         // (compared digit by digit: no text is made of the date shown)
         if (const std::optional<bool> iso = ShowsAsIsoDate(e.date(), v.Text(), s)) return *iso;
       }
       const Variant shown = DateValueOf(e);
       return shown.ToText(s) == v.Text();  // a failure here is one of Get's: false
     }},
};

// --- The table of maps --------------------------------------------------------------
// Subclasses before their bases, so that the first match is the most specific.

const ClassMap kMaps[] = {
    {&QCheckBox::staticMetaObject, kCheckBoxMembers, {}, u"Value"},
    {&QRadioButton::staticMetaObject, kRadioMembers, {}, u"Value"},
    {&QAbstractButton::staticMetaObject, kButtonMembers, {}, u""},
    {&QLineEdit::staticMetaObject, kLineEditMembers, {}, u"Text"},
    {&QLabel::staticMetaObject, kLabelMembers, {}, u"Caption"},
    {&QComboBox::staticMetaObject, kComboMembers, kComboMethods, u"Text"},
    {&QListWidget::staticMetaObject, kListMembers, kListMethods, u"Text"},
    {&QPlainTextEdit::staticMetaObject, kPlainTextMembers, {}, u"Text"},
    {&QTextEdit::staticMetaObject, kTextEditMembers, {}, u"Text"},
    {&QSpinBox::staticMetaObject, kSpinMembers, {}, u"Value"},
    {&QDoubleSpinBox::staticMetaObject, kDoubleSpinMembers, {}, u"Value"},
    {&QDateTimeEdit::staticMetaObject, kDateMembers, {}, u"Value"},
    {&QWidget::staticMetaObject, kWidgetMembers, {}, u""},
    {&QObject::staticMetaObject, kObjectMembers, {}, u""},
};

}  // namespace

int MapsFor(const QObject& object, const ClassMap** out, int capacity) {
  const QMetaObject* meta = object.metaObject();
  int n = 0;
  for (const ClassMap& map : kMaps) {
    if (n < capacity && meta->inherits(map.meta)) out[n++] = &map;
  }
  return n;
}

}  // namespace sqldb::qt::detail
