// The adapter on real widgets: what each member name means per widget class,
// the fallback to a custom widget's own Qt properties and methods, identity,
// destroyed widgets and the Variant <-> QVariant crossing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QDateTimeEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/widget_control.h"

namespace sqldb::qt {
namespace {

// A control of the host's own making: the user-value and custom-value kinds
// reach it through its Qt properties.
class Gauge : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QVariant uservalue READ userValue WRITE setUserValue USER true)
  Q_PROPERTY(QVariant zebValue READ zebValue WRITE setZebValue)
  Q_PROPERTY(int PercentMode READ percentMode WRITE setPercentMode)
  Q_PROPERTY(int Level READ level WRITE setLevel)
  Q_PROPERTY(QString Serial READ serial)

 public:
  // Backs the property marked USER, the one that GetDefault and PutDefault reach on a custom
  // widget.
  QVariant userValue() const { return user_; }
  void setUserValue(const QVariant& v) { user_ = v; }
  QVariant zebValue() const { return zeb_; }
  void setZebValue(const QVariant& v) { zeb_ = v; }
  int percentMode() const { return percent_; }
  void setPercentMode(int m) { percent_ = m; }
  int level() const { return level_; }
  void setLevel(int l) { level_ = l; }
  // Its property has no WRITE function, so a Put to Serial must end as a read-only failure.
  QString serial() const { return QStringLiteral("G-1"); }

  // Takes two parameter types, so a call has to convert each argument on its own. The product is
  // computed as a double and cut to an int: level 12 with 2 and 1.5 gives 36.
  Q_INVOKABLE int Scale(int by, double factor) { return static_cast<int>(level_ * by * factor); }
  // Returns nothing, which a caller through the adapter sees as an empty Variant.
  Q_INVOKABLE void Reset() { level_ = 0; }
  Q_INVOKABLE QString Describe(const QString& prefix) const {
    return prefix + QString::number(level_);
  }

 private:
  QVariant user_;
  QVariant zeb_;
  int percent_ = 0;
  // A typed int, unlike the QVariant properties above: whatever is put into Level must first
  // convert to a number.
  int level_ = 0;
};

// Types text as a keyboard (or an input method committing a character) does.
void Type(QWidget* widget, const QString& text) {
  // Works on UTF-16 units, so a character outside the basic plane would arrive as two events; the
  // tests type none.
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

// Turns a thrown Failure into its number, and a call that succeeds into 0, so an expected failure
// of 0 means the call must work. Any other exception passes through and fails the test.
int32_t FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& f) {
    return f.Number();
  }
  return 0;
}

TEST(WidgetControl, MembersMeanWhatTheObjectExpectsPerWidgetClass) {
  QLineEdit edit;
  QLabel label;
  QCheckBox check;
  QComboBox combo;
  QListWidget list;
  QPlainTextEdit memo;
  QSpinBox spin;
  QDoubleSpinBox dspin;
  QDateEdit date;
  // Ranges are set before the table runs, because the adapter refuses a number or date outside
  // them.
  spin.setRange(0, 100);
  dspin.setRange(-10, 10);
  date.setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));

  struct Case {
    QObject* widget;
    const char16_t* member;
    Variant put;
    // Often differs from put in type or value, because Get answers in the member's own type: a
    // number put into a line edit comes back as text.
    Variant read;  // what Get gives back
    // Looks at the widget through Qt, so a mistake made the same way in both Put and Get cannot
    // hide.
    std::function<bool()> shows;
  };
  // The cases share their widgets and run in order. Putting 7.5 as text into the whole-number spin
  // box shows 8, and an empty text there gives 0. The date edit's last case leaves it blank, which
  // the checks after the loop depend on.
  const Case cases[] = {
      {&edit, u"Text", Variant(u"台北市 信義區"), Variant(u"台北市 信義區"),
       [&] { return edit.text() == QStringLiteral("台北市 信義區"); }},
      {&edit, u"Value", Variant(int16_t{0}), Variant(u"0"), [&] { return edit.text() == "0"; }},
      {&edit, u"text", Variant(12.5), Variant(u"12.5"), [&] { return edit.text() == "12.5"; }},
      {&label, u"Caption", Variant(u"區域"), Variant(u"區域"),
       [&] { return label.text() == QStringLiteral("區域"); }},
      {&check, u"Value", Variant(int32_t{1}), Variant(int16_t{1}), [&] { return check.isChecked(); }},
      {&check, u"Value", Variant(int16_t{2}), Variant(int16_t{2}),
       [&] { return check.checkState() == Qt::PartiallyChecked; }},
      {&check, u"Value", Variant(false), Variant(int16_t{0}), [&] { return !check.isChecked(); }},
      {&check, u"Value", Variant(true), Variant(int16_t{1}), [&] { return check.isChecked(); }},
      {&memo, u"Text", Variant(u"第一行\n第二行"), Variant(u"第一行\n第二行"),
       [&] { return memo.toPlainText() == QStringLiteral("第一行\n第二行"); }},
      {&spin, u"Value", Variant(int16_t{42}), Variant(int32_t{42}), [&] { return spin.value() == 42; }},
      {&spin, u"Text", Variant(u"7.5"), Variant(u"8"), [&] { return spin.value() == 8; }},
      {&spin, u"Text", Variant(u""), Variant(u"0"), [&] { return spin.value() == 0; }},
      {&dspin, u"Value", Variant(u"-2.25"), Variant(-2.25), [&] { return dspin.value() == -2.25; }},
      {&date, u"Value", Variant(DateValue{DateSerialFromParts(2024, 2, 29)}),
       Variant(DateValue{DateSerialFromParts(2024, 2, 29)}),
       [&] { return date.date() == QDate(2024, 2, 29); }},
      {&date, u"Text", Variant(u"2023-12-31"), Variant(u"2023-12-31"),
       [&] { return date.date() == QDate(2023, 12, 31); }},
      {&date, u"Text", Variant(u""), Variant(u""), [&] { return date.date() == date.minimumDate(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget->metaObject()->className() + std::string(" ") + ToUtf8(c.member));
    // A new adapter for each case, so nothing may depend on what an earlier adapter of the same
    // widget has seen.
    auto control = Bind(c.widget);
    control->Put(c.member, c.put);
    EXPECT_TRUE(c.shows());
    EXPECT_EQ(control->Get(c.member), c.read);
  }
  // A blank date edit reads as Null through its value.
  EXPECT_TRUE(Bind(&date)->Get(u"Value").IsNull());
  // The default member of a date edit is its value, so a blank one gives Null here as well.
  EXPECT_EQ(Bind(&date)->GetDefault(), Variant::Null());
}

// One adapter asked many names one after another, in any letter case: each
// read gives what its own member gives, however recently another was asked
// (a radio button's Name is its group's, above every object's Name; names
// of one length that differ in one letter; a Qt property of the widget's
// own; a member nobody has).
TEST(WidgetControl, EachNameReachesItsOwnMemberInAnyCaseAndOrder) {
  QWidget box;
  QButtonGroup group;
  // Differs from the button's own object name below, so the answer tells which of the two was
  // used.
  group.setObjectName(QStringLiteral("optGrade"));
  QRadioButton radio(&box);
  radio.setObjectName(QStringLiteral("optA"));
  group.addButton(&radio, 3);
  radio.setChecked(true);
  QLineEdit edit;
  edit.setObjectName(QStringLiteral("txtName"));
  edit.setText(QStringLiteral("台北"));
  // A dynamic property, which the adapter must find by name in any letter case just like a
  // declared one.
  edit.setProperty("Tag", QStringLiteral("客戶"));
  struct Ask {
    QObject* widget;
    const char16_t* name;
    Variant read;       // Empty: the failure below
    int32_t failure = 0;
  };
  // MaxLength reads 0 for a line edit nobody has limited, although QLineEdit itself reports a
  // large default.
  const Ask asks[] = {
      {&radio, u"Index", Variant(int16_t{3})},     {&radio, u"Value", Variant(true)},
      {&radio, u"NAME", Variant(u"optGrade")},     {&radio, u"index", Variant(int16_t{3})},
      {&radio, u"name", Variant(u"optGrade")},     {&radio, u"VALUE", Variant(true)},
      {&radio, u"Caption", Variant(u"")},          {&radio, u"Valve", {}, err::MemberNotFound},
      {&radio, u"Index", Variant(int16_t{3})},     {&radio, u"Enabled", Variant(true)},
      {&edit, u"Text", Variant(u"台北")},           {&edit, u"Value", Variant(u"台北")},
      {&edit, u"TEXT", Variant(u"台北")},           {&edit, u"Tag", Variant(u"客戶")},
      {&edit, u"Texts", {}, err::MemberNotFound},  {&edit, u"Locked", Variant(false)},
      {&edit, u"Name", Variant(u"txtName")},       {&edit, u"MaxLength", Variant(int32_t{0})},
      {&edit, u"maxlength", Variant(int32_t{0})},  {&edit, u"tag", Variant(u"客戶")},
      {&edit, u"Tex", {}, err::MemberNotFound},    {&edit, u"text", Variant(u"台北")},
  };
  auto radioControl = Bind(&radio);
  auto editControl = Bind(&edit);
  // In the second round every name has been asked before, so an answer wrongly kept from the first
  // round would show.
  for (int round = 0; round < 2; ++round) {
    for (const Ask& a : asks) {
      SCOPED_TRACE(ToUtf8(a.name));
      // One adapter per widget serves all the questions, which is what makes the order of the
      // names matter.
      auto& control = a.widget == &radio ? radioControl : editControl;
      if (a.failure) {
        EXPECT_EQ(FailureOf([&] { control->Get(a.name); }), a.failure);
      } else {
        EXPECT_EQ(control->Get(a.name), a.read);
        EXPECT_TRUE(control->Holds(a.name, a.read));
      }
    }
  }
  // Writes reach the member named too, whatever was asked before.
  editControl->Put(u"value", Variant(int32_t{7}));
  // Value of a line edit is its text, so the number 7 arrives as the string 7.
  EXPECT_EQ(edit.text(), QStringLiteral("7"));
  editControl->Put(u"LOCKED", Variant(true));
  EXPECT_TRUE(edit.isReadOnly());
  EXPECT_EQ(FailureOf([&] { editControl->Put(u"NAME", Variant(u"x")); }), err::PropertyReadOnly);
  radioControl->Put(u"value", Variant(false));
  // The button belongs to an exclusive group, which on its own would keep it checked.
  EXPECT_FALSE(radio.isChecked());
}

TEST(WidgetControl, RefusedValuesAreFailuresNeverClampedOrDropped) {
  QCheckBox check;
  QSpinBox spin;
  spin.setRange(0, 100);
  QDateEdit date;
  date.setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
  QComboBox combo;
  // A combo box that is not editable selects its first item as soon as it has one; the check after
  // the loop expects exactly this item to have stayed.
  combo.addItems({QStringLiteral("台北市"), QStringLiteral("高雄市")});
  QLineEdit edit;
  QLabel label;
  struct Case {
    QObject* widget;
    const char16_t* member;
    Variant value;
    int32_t failure;
  };
  // The number tells why a value was refused. A value of a usable type that the widget cannot
  // take, such as 101 in a spin box ending at 100, is an invalid property value. Text that cannot
  // be converted is a type mismatch. Unknown and read-only members have failures of their own.
  const Case cases[] = {
      {&check, u"Value", Variant(int16_t{3}), err::InvalidPropertyValue},
      {&check, u"Value", Variant(u"x"), err::TypeMismatch},
      {&spin, u"Value", Variant(int32_t{101}), err::InvalidPropertyValue},
      {&spin, u"Text", Variant(u"abc"), err::TypeMismatch},
      {&date, u"Value", Variant(DateValue{DateSerialFromParts(1999, 12, 31)}), err::InvalidPropertyValue},
      {&date, u"Text", Variant(u"not a date"), err::TypeMismatch},
      {&combo, u"Text", Variant(u"台南市"), err::InvalidPropertyValue},  // not editable, no such item
      {&combo, u"ListIndex", Variant(int32_t{2}), err::InvalidPropertyValue},
      {&edit, u"Text", Variant::Null(), err::InvalidUseOfNull},
      {&edit, u"MaxLength", Variant(int32_t{-1}), err::InvalidPropertyValue},
      {&edit, u"Caption", Variant(u"x"), err::MemberNotFound},
      {&edit, u"Name", Variant(u"x"), err::PropertyReadOnly},
      {&edit, u"hWnd", Variant(int64_t{1}), err::PropertyReadOnly},
      {&label, u"Picture", Variant(u"not a picture"), err::TypeMismatch},
      {&label, u"Picture", Variant(std::vector<Variant>{Variant(uint8_t{1}), Variant(uint8_t{2})}), 481},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widget->metaObject()->className() + std::string(" ") + ToUtf8(c.member));
    auto control = Bind(c.widget);
    // Putting through a lambda lets one loop compare the failure number of every case.
    EXPECT_EQ(FailureOf([&] { control->Put(c.member, c.value); }), c.failure);
  }
  // Neither clamped to 100 after the attempt with 101 nor changed by the text abc.
  EXPECT_EQ(spin.value(), 0);
  EXPECT_EQ(combo.currentText(), QStringLiteral("台北市"));
  // QLineEdit has a clear() slot of its own, yet the adapter does not offer it under the name
  // Clear.
  EXPECT_EQ(FailureOf([&] { Bind(&edit)->Call(u"Clear", {}); }), err::MemberNotFound);
  EXPECT_EQ(FailureOf([&] { Bind(&edit)->Get(u"NoSuchMember"); }), err::MemberNotFound);
  // Value can be put but not put by reference, so PutRef reports it as a member that does not
  // exist.
  EXPECT_EQ(FailureOf([&] { Bind(&check)->PutRef(u"Value", Variant::Null()); }), err::MemberNotFound);
}

TEST(WidgetControl, ListsTakeItemsAndKeepTheirSelection) {
  QComboBox combo;
  QComboBox editable;
  editable.setEditable(true);
  QListWidget list;
  // The casts give the list one element type. All three widgets then run the same script, so a
  // plain combo box, an editable one and a list widget must behave alike.
  for (QWidget* w : {static_cast<QWidget*>(&combo), static_cast<QWidget*>(&editable),
                     static_cast<QWidget*>(&list)}) {
    SCOPED_TRACE(w->metaObject()->className());
    auto c = Bind(w);
    c->Call(u"Clear", {});
    // A QComboBox left to itself selects the first item added to an empty list; the adapter must
    // undo that, as the next check shows.
    c->Call(u"AddItem", {Variant(u"高雄市")});
    EXPECT_EQ(c->Get(u"ListIndex"), Variant(int32_t{-1}));  // filling selects nothing
    // The second argument is the position, so this item goes before the one already there.
    c->Call(u"AddItem", {Variant(u"台北市"), Variant(int32_t{0})});
    // With no position the item goes to the end, and the number becomes the text 7.
    c->Call(u"AddItem", {Variant(int32_t{7})});
    EXPECT_EQ(c->Get(u"ListCount"), Variant(int32_t{3}));
    EXPECT_EQ(c->Call(u"List", {Variant(int32_t{0})}), Variant(u"台北市"));
    EXPECT_EQ(c->Call(u"List", {Variant(int32_t{2})}), Variant(u"7"));
    c->Put(u"ListIndex", Variant(int32_t{1}));
    EXPECT_EQ(c->Get(u"Text"), Variant(u"高雄市"));
    // Inserting in front moves the selected item from index 1 to 2, so the selection has to follow
    // the item and not its number. The list now has four items.
    c->Call(u"AddItem", {Variant(u"新北市"), Variant(int32_t{0})});
    EXPECT_EQ(c->Get(u"Text"), Variant(u"高雄市"));  // the selected item stays selected
    // Setting Text on a list selects the item with that text, here the second of the four.
    c->Put(u"Text", Variant(u"台北市"));
    EXPECT_EQ(c->Get(u"ListIndex"), Variant(int32_t{1}));
    // The empty text names no item and so clears the selection, in a list widget too.
    c->Put(u"Text", Variant(u""));
    EXPECT_EQ(c->Get(u"ListIndex"), Variant(int32_t{-1}));
    // Four items, so index 9 is out of range. Reading it is a failure of its own and not an empty
    // text.
    EXPECT_EQ(FailureOf([&] { c->Call(u"List", {Variant(int32_t{9})}); }),
              err::InvalidPropertyArrayIndex);
    EXPECT_EQ(FailureOf([&] { c->Call(u"AddItem", {}); }), err::WrongArgumentCount);
    c->Call(u"RemoveItem", {Variant(int32_t{0})});
    EXPECT_EQ(c->Get(u"ListCount"), Variant(int32_t{3}));
  }
  // An editable box keeps a free text, and Clear keeps it too.
  auto e = Bind(&editable);
  // This text matches no item, so it stays as free text and no index is selected.
  e->Put(u"Text", Variant(u"屏東縣"));
  EXPECT_EQ(e->Get(u"Text"), Variant(u"屏東縣"));
  EXPECT_EQ(e->Get(u"ListIndex"), Variant(int32_t{-1}));
  e->Call(u"Clear", {});
  EXPECT_EQ(e->Get(u"Text"), Variant(u"屏東縣"));
}

TEST(WidgetControl, OptionButtonsOfAGroupShareItsNameAndAreUncheckedEvenWhenExclusive) {
  QWidget box;
  QButtonGroup group;
  group.setObjectName(QStringLiteral("optGrade"));
  QRadioButton a(&box), b(&box);
  a.setObjectName(QStringLiteral("optA"));
  group.addButton(&a, 1);
  group.addButton(&b, 2);
  auto ca = Bind(&a), cb = Bind(&b);
  EXPECT_EQ(ca->Get(u"Name"), Variant(u"optGrade"));
  EXPECT_EQ(cb->Get(u"Name"), Variant(u"optGrade"));
  EXPECT_EQ(ca->Get(u"Index"), Variant(int16_t{1}));
  EXPECT_EQ(cb->Get(u"Index"), Variant(int16_t{2}));
  cb->Put(u"Value", Variant(true));
  // A number works as a truth value, and checking this button unchecks the other one through the
  // group.
  ca->Put(u"Value", Variant(int32_t{1}));
  EXPECT_TRUE(a.isChecked());
  EXPECT_FALSE(b.isChecked());  // one group, one choice
  ca->Put(u"Value", Variant(false));
  EXPECT_FALSE(a.isChecked());  // Qt alone would keep the exclusive group's button checked
  // Unchecking must leave the group exclusive, or later clicks could check both buttons.
  EXPECT_TRUE(group.exclusive());
  // The default member of an option button is its Value.
  EXPECT_EQ(ca->GetDefault(), Variant(false));

  // Outside a group: its own name and a dynamic property Index.
  QRadioButton lone;
  lone.setObjectName(QStringLiteral("optLone"));
  // Neither a group id nor a property supplies an index here, so asking for it fails instead of
  // giving 0.
  EXPECT_EQ(FailureOf([&] { Bind(&lone)->Get(u"Index"); }), err::MemberNotFound);
  lone.setProperty("Index", 4);
  // The property holds an int, but Index is answered in the same 16-bit type that a group id
  // gives.
  EXPECT_EQ(Bind(&lone)->Get(u"Index"), Variant(int16_t{4}));
  EXPECT_EQ(Bind(&lone)->Get(u"Name"), Variant(u"optLone"));
}

TEST(WidgetControl, LineEditLimitsTypingButKeepsALongerTextAProgramShows) {
  QLineEdit edit;
  auto c = Bind(&edit);
  // Zero stands for no limit, both when read and when put.
  EXPECT_EQ(c->Get(u"MaxLength"), Variant(int32_t{0}));
  c->Put(u"MaxLength", Variant(int32_t{5}));
  Type(&edit, QStringLiteral("一二三四五六七"));
  EXPECT_EQ(edit.text(), QStringLiteral("一二三四五"));
  // QLineEdit cuts a text set by the program at its maxLength, so the adapter has to raise that
  // limit to show all seven characters.
  c->Put(u"Text", Variant(u"甲乙丙丁戊己庚"));  // a stored value longer than the limit
  EXPECT_EQ(c->Get(u"Text"), Variant(u"甲乙丙丁戊己庚"));
  // The limit reported is the one that was asked for, not the raised one that Qt holds for the
  // moment.
  EXPECT_EQ(c->Get(u"MaxLength"), Variant(int32_t{5}));
  Type(&edit, QStringLiteral("辛"));
  EXPECT_EQ(edit.text(), QStringLiteral("甲乙丙丁戊己庚"));  // no room to grow
  // A text that fits brings the limit of 5 back into force, which the typing below runs into.
  c->Put(u"Text", Variant(u""));
  QTest::keyClicks(&edit, QStringLiteral("abcdefg"));
  EXPECT_EQ(edit.text(), QStringLiteral("abcde"));
  // Lifts the limit, so typing goes on from the five characters already there.
  c->Put(u"MaxLength", Variant(int32_t{0}));
  QTest::keyClicks(&edit, QStringLiteral("fg"));
  EXPECT_EQ(edit.text(), QStringLiteral("abcdefg"));
}

TEST(WidgetControl, ALimitIsSharedByEveryAdapterAndAHostsOwnLimitComesBack) {
  QLineEdit edit;
  auto first = Bind(&edit), second = Bind(&edit);
  first->Put(u"MaxLength", Variant(int32_t{4}));
  // The second adapter knows the limit set through the first, so it cannot be kept in one adapter
  // alone.
  EXPECT_EQ(second->Get(u"MaxLength"), Variant(int32_t{4}));
  second->Put(u"Text", Variant(u"一二三四五六"));  // raised for the longer text
  // Set while the limit is raised for six characters. The new 8 must replace the remembered 4, or
  // the next text would bring the old limit back.
  first->Put(u"MaxLength", Variant(int32_t{8}));
  second->Put(u"Text", Variant(u"甲"));
  QTest::keyClicks(&edit, QStringLiteral("abcdefghij"));
  // One character is already there, so seven of the ten typed letters fit under the limit of 8.
  EXPECT_EQ(edit.text(), QStringLiteral("甲abcdefg"));  // the limit the first adapter set

  // A limit the host gave the widget itself is raised for a longer text and
  // comes back with a shorter one.
  QLineEdit own;
  // Set past the adapter, so the adapter has to read the host's limit from the widget before it
  // raises it.
  own.setMaxLength(3);
  auto c = Bind(&own);
  EXPECT_EQ(c->Get(u"MaxLength"), Variant(int32_t{3}));
  c->Put(u"Text", Variant(u"12345"));
  EXPECT_EQ(own.text(), QStringLiteral("12345"));
  EXPECT_EQ(c->Get(u"MaxLength"), Variant(int32_t{3}));
  c->Put(u"Text", Variant(u"1"));
  QTest::keyClicks(&own, QStringLiteral("23456"));
  // The text 1 leaves room for two more characters under the limit of 3.
  EXPECT_EQ(own.text(), QStringLiteral("123"));
}

// Labels a value in failure traces. The type number is built first, so a value whose ToText throws
// still gets a label.
std::string Describe(const Variant& v) {
  std::string text = "(type " + std::to_string(static_cast<int>(v.Type())) + ")";
  try {
    text = ToUtf8(v.ToText()) + " " + text;
  } catch (const Failure&) {
  }
  return text;
}

// Holds is what the object asks after every Show: it must answer exactly as
// reading the member and comparing (same type, same value) would, for every
// member of every map, in every state, for near misses of every kind.
TEST(WidgetControl, HoldsAnswersExactlyAsReadingTheMemberAndComparing) {
  QLineEdit edit;
  QLabel label;
  QPushButton button;
  QCheckBox check;
  QWidget box;
  QButtonGroup group;
  QRadioButton radio1(&box), radio2(&box);
  group.addButton(&radio1, 1);
  group.addButton(&radio2, 2);
  QComboBox combo, editable;
  editable.setEditable(true);
  QListWidget list;
  QPlainTextEdit memo;
  QTextEdit rich;
  QSpinBox spin;
  QDoubleSpinBox dspin;
  QDateEdit date;
  QDateTimeEdit stamp;
  stamp.setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  Gauge gauge;
  // The item abc is in small letters, so that putting ABC exercises a match that differs only in
  // case.
  for (QComboBox* c : {&combo, &editable}) {
    for (const char* item : {"台北市", "新北市", "abc"}) c->addItem(QString::fromUtf8(item));
  }
  for (const char* item : {"台北市", "新北市"}) list.addItem(QString::fromUtf8(item));
  spin.setRange(-100, 100);
  dspin.setRange(-100, 100);
  date.setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
  // A named local, because a case keeps a pointer to it until the loops are done.
  Settings slashes = DefaultSettings();
  slashes.dateFormat = u"yyyy/mm/dd";

  // A widget, a member, and the values put into it one after another; after
  // each, Holds is asked about the value read and its near misses.
  struct Case {
    QObject* widget;
    const char16_t* member;
    // Left empty for a member that cannot be written or does not exist; such a case is asked once,
    // in the state the widget is in.
    std::vector<Variant> puts;
    const Settings* settings = nullptr;
  };
  // A date serial counts days, so adding 0.5 means noon and 0.25 six in the morning.
  const double leap = DateSerialFromParts(2024, 2, 29);
  const std::vector<Case> cases = {
      {&edit, u"Text", {Variant(u"台北市"), Variant(u""), Variant(u"ABC"), Variant(int32_t{12})}},
      {&edit, u"Value", {Variant(int16_t{0}), Variant(u"x")}},
      {&edit, u"MaxLength", {Variant(int32_t{0}), Variant(int32_t{5})}},
      {&edit, u"Locked", {Variant(true), Variant(false)}},
      {&label, u"Caption", {Variant(u"區域"), Variant(u"")}},
      {&button, u"Caption", {Variant(u"存檔"), Variant(u"")}},
      {&check, u"Value", {Variant(int16_t{0}), Variant(int16_t{1}), Variant(int16_t{2}), Variant(true)}},
      {&radio1, u"Value", {Variant(true), Variant(false)}},
      {&radio2, u"Index", {}},
      {&combo, u"Text", {Variant(u"新北市"), Variant(u""), Variant(u"ABC")}},
      {&combo, u"ListIndex", {Variant(int32_t{-1}), Variant(int32_t{2})}},
      {&editable, u"Text", {Variant(u"不在清單"), Variant(u"台北市"), Variant(u"")}},
      {&list, u"Text", {Variant(u"新北市"), Variant(u"")}},
      {&list, u"ListIndex", {Variant(int32_t{0}), Variant(int32_t{-1})}},
      {&memo, u"Text", {Variant(u"第一行\n第二行"), Variant(u"")}},
      {&rich, u"Text", {Variant(u"一行"), Variant(u"")}},
      {&spin, u"Value", {Variant(int32_t{0}), Variant(int32_t{-7})}},
      {&spin, u"Text", {Variant(u"42")}},
      {&dspin, u"Value", {Variant(2.5), Variant(0.0)}},
      {&date, u"Value", {Variant(DateValue{leap}), Variant::Null()}},
      {&date, u"Text", {Variant(u"2023-12-31"), Variant(u"")}},
      {&date, u"Text", {Variant(u"2023/01/02")}, &slashes},
      {&stamp, u"Value", {Variant(DateValue{leap + 0.5})}},
      {&stamp, u"Text", {Variant(DateValue{leap + 0.25})}},
      {&gauge, u"uservalue", {Variant(u"七"), Variant(int16_t{3})}},
      {&edit, u"NoSuchMember", {}},
  };
  // The value read, and values that differ from it by type, by value, by
  // case or by one code unit.
  auto nearMisses = [](const Variant& read) {
    // Asked after every put. Zeros, ones and empty values appear in several types because an int16
    // zero and an int32 zero must not be taken as equal.
    std::vector<Variant> v = {read, Variant(), Variant::Null(), Variant(u""), Variant(u"台北市"),
                              Variant(int16_t{0}), Variant(int32_t{0}), Variant(false), Variant(true),
                              Variant(int16_t{1}), Variant(int32_t{-1}), Variant(0.0)};
    if (read.IsText()) {
      v.push_back(Variant(read.Text() + u" "));
      std::u16string upper = read.Text();
      // Raises only the letters a to z, so Chinese text comes out unchanged. The candidate then
      // equals the value read and Holds must accept it, which the computed expectation allows for.
      for (char16_t& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
      v.push_back(Variant(upper));
      // Skipped for an empty text, from which no first unit can be cut.
      if (!read.Text().empty()) v.push_back(Variant(read.Text().substr(1)));
    } else if (read.IsNumber() && read.Type() != VarType::Boolean) {
      // The same number in other types, and then a different number. One of them may turn out to
      // have the very type that was read, in which case it is a match and not a miss.
      v.push_back(Variant(read.ToDouble()));
      v.push_back(Variant(read.ToLong()));
      v.push_back(Variant(read.ToInteger()));
      v.push_back(Variant(read.ToText()));
      v.push_back(Variant(read.ToDouble() + 1));
    } else if (read.Type() == VarType::Date) {
      // The bare serial has the right value but the wrong type. Without its time of day, a stamp
      // at noon becomes midnight and must be told apart, while a plain date stays the same and
      // must match.
      v.push_back(Variant(read.DateSerial()));
      v.push_back(Variant(DateValue{read.DateSerial() + 1}));
      v.push_back(Variant(DateValue{std::floor(read.DateSerial())}));
      v.push_back(Variant(read.ToText()));
    }
    return v;
  };
  for (const Case& c : cases) {
    auto control = Bind(c.widget, c.settings ? *c.settings : DefaultSettings());
    std::vector<Variant> puts = c.puts;
    // One placeholder makes the loop below run once; the Put is skipped, since c.puts is still
    // empty.
    if (puts.empty()) puts.push_back(Variant());  // read only: ask about the state it is in
    for (const Variant& put : puts) {
      if (!c.puts.empty()) control->Put(c.member, put);
      // Stays empty when Get fails, and then Holds must answer false for every candidate.
      std::optional<Variant> read;
      try {
        read = control->Get(c.member);
      } catch (const Failure&) {
      }
      // The question mark stands in where nothing could be read, so an unknown member is still
      // asked about a text and its variants.
      for (const Variant& candidate : nearMisses(read.value_or(Variant(u"?")))) {
        SCOPED_TRACE(c.widget->metaObject()->className() + std::string(" ") + ToUtf8(c.member) +
                     " after " + Describe(put) + ", asked " + Describe(candidate));
        // The expectation is computed from Get and the Variant comparison, so this checks that the
        // two agree and not that Get itself is right.
        EXPECT_EQ(control->Holds(c.member, candidate), read && *read == candidate);
      }
    }
  }

  // A destroyed widget holds nothing.
  auto lost = std::make_unique<QLineEdit>();
  auto control = Bind(lost.get());
  control->Put(u"Text", Variant(u"x"));
  lost.reset();
  // Holds answers false here, while the other calls on a destroyed widget throw a Failure.
  EXPECT_FALSE(control->Holds(u"Text", Variant(u"x")));
}

// A date edit's Text takes what the platform's date conversion reads
// (ISO dates straight, other forms as the settings say) and refuses the
// rest; Holds answers as reading Text and comparing, at the ends of the
// calendar and in other date formats too.
TEST(WidgetControl, ADateEditTakesTextAsTheDateConversionReadsIt) {
  // Two ranges separate the reasons for a refusal: 1899-12-31 is a real date outside the narrow
  // edit, an invalid property value, while 0099-12-31 cannot be read as a date at all, a type
  // mismatch.
  QDateEdit narrow, wide;
  narrow.setDateRange(QDate(1900, 1, 1), QDate(2099, 12, 31));
  wide.setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
  Settings slashes = DefaultSettings();
  slashes.dateFormat = u"yyyy/mm/dd";
  Settings dotted = DefaultSettings();
  dotted.dateFormat = u"dd.mm.yyyy";
  struct Case {
    QDateEdit* edit;
    const char16_t* text;
    QDate shows;          // invalid: refused
    int32_t failure = 0;  // the failure when refused
  };
  // 2000 is a leap year because it divides by 400, and 2100 is not. So 2100-02-29 fails as a type
  // mismatch even though it also lies past the narrow range: conversion comes before the range
  // check.
  const Case cases[] = {
      {&narrow, u"2023-12-31", QDate(2023, 12, 31)},
      {&narrow, u"2024-02-29", QDate(2024, 2, 29)},
      {&narrow, u"2000-02-29", QDate(2000, 2, 29)},
      {&narrow, u"2023-02-29", {}, err::TypeMismatch},
      {&narrow, u"2100-02-29", {}, err::TypeMismatch},
      {&narrow, u"2023-04-31", {}, err::TypeMismatch},
      {&narrow, u"2023-13-01", {}, err::TypeMismatch},
      {&narrow, u"2023-00-10", {}, err::TypeMismatch},
      {&narrow, u"2023-01-00", {}, err::TypeMismatch},
      {&narrow, u"2023-1a-01", {}, err::TypeMismatch},
      {&narrow, u"２０２３-12-31", {}, err::TypeMismatch},  // full-width digits
      {&narrow, u"1899-12-31", {}, err::InvalidPropertyValue},  // outside the edit's range
      {&narrow, u"2100-01-01", {}, err::InvalidPropertyValue},
      {&narrow, u" 2023-12-30 ", QDate(2023, 12, 30)},
      {&narrow, u"2023-1-5", QDate(2023, 1, 5)},
      {&narrow, u"2023/12/29", QDate(2023, 12, 29)},
      {&narrow, u"2023-12-28 00:00:00", QDate(2023, 12, 28)},
      {&narrow, u"2023-12-27 18:30:00", QDate(2023, 12, 27)},  // the edit keeps the day
      {&wide, u"0100-01-01", QDate(100, 1, 1)},
      {&wide, u"9999-12-31", QDate(9999, 12, 31)},
      {&wide, u"0099-12-31", {}, err::TypeMismatch},  // before the platform's dates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    auto control = Bind(c.edit);
    // Kept so that a refused text can be shown to leave the old date in place.
    const QDate before = c.edit->date();
    EXPECT_EQ(FailureOf([&] { control->Put(u"Text", Variant(c.text)); }), c.failure);
    EXPECT_EQ(c.edit->date(), c.shows.isValid() ? c.shows : before);
    // Holds, in each date format, for what Text reads and for its near misses.
    for (const Settings* settings : std::initializer_list<const Settings*>{&DefaultSettings(), &slashes, &dotted}) {
      // The text went in under the default settings; this adapter only reads, so the same date is
      // shown in each format in turn.
      auto reader = Bind(c.edit, *settings);
      const Variant read = reader->Get(u"Text");
      const std::u16string shown = read.Text();
      // The text as it was put may differ from the text read, for example by its outer spaces or a
      // missing zero, and then must not hold. The date value names the same day but is not text.
      std::vector<Variant> asked = {read, Variant(c.text), Variant(shown + u" "), Variant(u""),
                                    Variant(DateValue{DateSerialOf(c.edit->date())})};
      // Both changes below need at least one character to work on.
      if (!shown.empty()) {
        asked.push_back(Variant(shown.substr(1)));
        std::u16string later = shown;
        // Changes one digit at the end, with 9 going to 0. The result need not be a date:
        // 2023-12-31 becomes 2023-12-32, which Holds must simply deny.
        later.back() = later.back() == u'9' ? u'0' : static_cast<char16_t>(later.back() + 1);
        asked.push_back(Variant(later));
      }
      for (const Variant& v : asked) {
        SCOPED_TRACE(ToUtf8(settings->dateFormat) + " asked " + Describe(v));
        EXPECT_EQ(reader->Holds(u"Text", v), v == read);
      }
    }
  }
  // In the default settings the text read is the ISO form.
  auto control = Bind(&wide);
  control->Put(u"Text", Variant(u"0100-01-01"));
  // This is also the minimum of the wide edit. Put as a real date it reads as that date, while the
  // empty text would make the edit blank.
  EXPECT_EQ(control->Get(u"Text"), Variant(u"0100-01-01"));
  EXPECT_TRUE(control->Holds(u"Text", Variant(u"0100-01-01")));
  EXPECT_EQ(Bind(&wide, dotted)->Get(u"Text"), Variant(u"01.01.0100"));
  EXPECT_TRUE(Bind(&wide, dotted)->Holds(u"Text", Variant(u"01.01.0100")));
  // The same day, but not the text this adapter reads, so it does not hold.
  EXPECT_FALSE(Bind(&wide, dotted)->Holds(u"Text", Variant(u"0100-01-01")));
}

// A combo box with no items: an editable one shows any text (no item
// selected), another takes only the empty text.
TEST(WidgetControl, AComboWithNoItemsShowsTextOnlyWhereItIsEditable) {
  QComboBox fixed, editable;
  editable.setEditable(true);
  auto f = Bind(&fixed);
  auto e = Bind(&editable);
  EXPECT_EQ(FailureOf([&] { f->Put(u"Text", Variant(u"台北市")); }), err::InvalidPropertyValue);
  // The empty text means no selection, which a box without items can always show.
  EXPECT_EQ(FailureOf([&] { f->Put(u"Text", Variant(u"")); }), 0);
  EXPECT_EQ(f->Get(u"ListIndex"), Variant(int32_t{-1}));
  for (const char16_t* text : {u"台北市", u"", u"abc", u"ABC"}) {
    SCOPED_TRACE(ToUtf8(text));
    e->Put(u"Text", Variant(text));
    // Free text is kept as typed: ABC after abc must not be treated as unchanged, although item
    // matching ignores case.
    EXPECT_EQ(editable.currentText(), QString::fromUtf16(text));
    EXPECT_EQ(e->Get(u"ListIndex"), Variant(int32_t{-1}));
    EXPECT_TRUE(e->Holds(u"Text", Variant(text)));
  }
  // Once it has items, a text that names one selects it, in any case.
  editable.addItem(QStringLiteral("abc"));
  // The text did not change, but it now names the item abc, so the same Put that selected nothing
  // before selects index 0.
  e->Put(u"Text", Variant(u"ABC"));
  EXPECT_EQ(e->Get(u"ListIndex"), Variant(int32_t{0}));
}

TEST(WidgetControl, LabelPictureTakesAPictureImageBytesOrNull) {
  QLabel label;
  auto c = Bind(&label);
  EXPECT_TRUE(c->Get(u"Picture").IsNull());
  QPixmap pixmap(4, 3);
  pixmap.fill(Qt::red);
  // PutRef takes a Picture object, the other form besides the raw bytes of a column.
  c->PutRef(u"Picture", Variant(std::make_shared<Picture>(pixmap)));
  ASSERT_FALSE(label.pixmap().isNull());
  EXPECT_EQ(label.pixmap().size(), QSize(4, 3));
  // A pixmap from elsewhere reads as PNG bytes that make the same picture.
  const QVariant read = ToQVariant(c->Get(u"Picture"));
  ASSERT_EQ(read.typeId(), QMetaType::QByteArray);
  QPixmap back;
  ASSERT_TRUE(back.loadFromData(read.toByteArray(), "PNG"));
  EXPECT_EQ(back.size(), QSize(4, 3));

  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // The pixels are left unset, because the checks below look only at the size and at the encoded
  // bytes.
  QPixmap(7, 2).save(&buffer, "PNG");
  const Variant column = FromQVariant(QVariant(png));  // a picture column's bytes
  c->Put(u"Picture", column);
  EXPECT_EQ(label.pixmap().size(), QSize(7, 2));
  EXPECT_EQ(c->Get(u"Picture"), column);  // the very bytes: saving writes them unchanged
  // Null removes the picture, so the label ends as empty as it started.
  c->Put(u"Picture", Variant::Null());
  EXPECT_TRUE(label.pixmap().isNull());
}

TEST(WidgetControl, ACustomWidgetServesItsOwnPropertiesAndInvokableMethods) {
  Gauge gauge;
  gauge.setObjectName(QStringLiteral("gauge1"));
  auto c = Bind(&gauge);
  c->Put(u"PercentMode", Variant(int16_t{1}));
  EXPECT_EQ(gauge.percentMode(), 1);
  // Currency counts in ten-thousandths, so 125000 is 12.5, and it reaches the widget as a double.
  c->Put(u"uservalue", Variant(CurrencyValue{125000}));
  EXPECT_EQ(gauge.userValue(), QVariant(12.5));
  c->Put(u"UserValue", Variant(u"七"));  // names match without regard to case
  EXPECT_EQ(c->Get(u"uservalue"), Variant(u"七"));
  c->Put(u"zebValue", Variant(u""));
  EXPECT_EQ(c->Get(u"zebValue"), Variant(u""));
  // Null must stay apart from the empty text put just before, even though both look empty to a
  // user.
  c->Put(u"zebValue", Variant::Null());
  EXPECT_TRUE(c->Get(u"zebValue").IsNull());
  EXPECT_EQ(c->GetDefault(), Variant(u"七"));  // the USER property
  c->PutDefault(Variant(int16_t{0}));
  // The 16-bit type survives, since the property is a QVariant and asks for no conversion.
  EXPECT_EQ(gauge.userValue(), QVariant::fromValue(short{0}));

  c->Put(u"Level", Variant(u"12"));  // converted to the property's type
  EXPECT_EQ(gauge.level(), 12);
  EXPECT_EQ(FailureOf([&] { c->Put(u"Level", Variant(u"twelve")); }), err::TypeMismatch);
  EXPECT_EQ(FailureOf([&] { c->Put(u"Level", Variant::Null()); }), err::InvalidUseOfNull);
  EXPECT_EQ(FailureOf([&] { c->Put(u"Serial", Variant(u"x")); }), err::PropertyReadOnly);
  // QObject::setProperty would quietly create a dynamic property for an unknown name, so the
  // adapter has to look the name up first and fail.
  EXPECT_EQ(FailureOf([&] { c->Put(u"NoSuch", Variant(u"x")); }), err::MemberNotFound);
  EXPECT_FALSE(gauge.property("NoSuch").isValid());  // no dynamic property made by a typo

  // Level is 12 from the Put above, so 12 times 2 times 1.5 gives 36. The text 1.5 is converted to
  // the double the method takes.
  EXPECT_EQ(c->Call(u"Scale", {Variant(int16_t{2}), Variant(u"1.5")}), Variant(int32_t{36}));
  EXPECT_EQ(c->Call(u"describe", {Variant(u"級數 ")}), Variant(u"級數 12"));
  EXPECT_EQ(c->Call(u"Reset", {}), Variant());
  EXPECT_EQ(gauge.level(), 0);
  // The method exists, so a missing argument gets its own failure and not the one for an unknown
  // name.
  EXPECT_EQ(FailureOf([&] { c->Call(u"Scale", {Variant(int16_t{2})}); }), err::WrongArgumentCount);
  EXPECT_EQ(FailureOf([&] { c->Call(u"Launch", {}); }), err::MemberNotFound);
  // Name can be read but is not a method, so calling it fails.
  EXPECT_EQ(FailureOf([&] { c->Call(u"Name", {}); }), err::MemberNotFound);
}

TEST(WidgetControl, HandlesAreStableAndUniqueWithoutNativeWindows) {
  QWidget form;
  QLineEdit a(&form), b(&form);
  QLabel label(&form);
  const Variant ha = Bind(&a)->Get(u"hWnd");
  EXPECT_EQ(ha.Type(), VarType::LongLong);
  EXPECT_EQ(Bind(&a)->Get(u"hWnd"), ha);  // two adapters of one widget: one handle
  EXPECT_NE(Bind(&b)->Get(u"hWnd"), ha);
  EXPECT_NE(Bind(&label)->Get(u"hWnd"), ha);
  // Showing the form gives it a native window; the handle taken before must not change because of
  // that.
  form.show();
  EXPECT_EQ(Bind(&a)->Get(u"hWnd"), ha);
  // Asking Qt for winId() on a child would turn it into a native window, so the handle has to come
  // from somewhere else.
  EXPECT_FALSE(a.testAttribute(Qt::WA_NativeWindow));
  EXPECT_EQ(a.internalWinId(), WId{0});
  // Handles belong to widgets; a plain QObject has none.
  QObject plain;
  EXPECT_EQ(FailureOf([&] { Bind(&plain)->Get(u"hWnd"); }), err::MemberNotFound);
}

TEST(WidgetControl, ADestroyedWidgetIsFailure91NamingItNeverACrash) {
  auto edit = std::make_unique<QLineEdit>();
  // The name has to be remembered by the adapter while the widget lives, because the failure text
  // must still contain it afterwards.
  edit->setObjectName(QStringLiteral("txtName"));
  auto c = Bind(edit.get());
  c->Put(u"Text", Variant(u"x"));
  edit.reset();
  EXPECT_EQ(c->Target(), nullptr);
  const std::function<void()> calls[] = {
      [&] { c->Get(u"Text"); },
      [&] { c->Put(u"Text", Variant(u"y")); },
      [&] { c->PutRef(u"Picture", Variant::Null()); },
      [&] { c->GetDefault(); },
      [&] { c->PutDefault(Variant(int16_t{0})); },
      [&] { c->Call(u"Clear", {}); },
  };
  for (const auto& call : calls) {
    try {
      call();
      // Reached only when the call did not throw. It records the failure and lets the loop go on
      // to the remaining calls.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::ObjectNotSet);
      EXPECT_NE(f.Description().find(u"txtName"), std::u16string::npos) << f.what();
    }
  }
  // A null widget fails at once in Bind, with the same number as one destroyed later.
  EXPECT_EQ(FailureOf([] { Bind(nullptr); }), err::ObjectNotSet);
}

TEST(QVariantConversion, ValuesCrossBothWaysChineseTextAndDatesIncluded) {
  // One value for each type that survives the trip unchanged. The 2 to the 40th needs 64 bits, the
  // text has a character of two UTF-16 units, and the 1899-12-30 value is day zero with only a
  // time of day.
  const Variant values[] = {
      Variant(),
      Variant::Null(),
      Variant(int16_t{-7}),
      Variant(int32_t{123456}),
      Variant(int64_t{1} << 40),
      Variant(uint8_t{200}),
      Variant(2.5f),
      Variant(0.1),
      Variant(true),
      Variant(u"客戶資料 \U0001F600 ok"),
      Variant(u""),
      Variant(DateValue{DateSerialFromParts(2024, 2, 29)}),
      Variant(DateValue{DateSerialFromParts(1899, 12, 30, 13, 45, 10)}),
      Variant(std::vector<Variant>{Variant(int32_t{1}), Variant(u"二")}),
      Variant(std::vector<Variant>{Variant(uint8_t{0}), Variant(uint8_t{255})}),
  };
  for (const Variant& v : values) {
    SCOPED_TRACE(static_cast<int>(v.Type()));
    EXPECT_EQ(FromQVariant(ToQVariant(v)), v);
  }
  // Kept out of the list above because currency comes out as a double, 12345 becoming 1.2345, and
  // so would not return as currency.
  EXPECT_EQ(ToQVariant(Variant(CurrencyValue{12345})), QVariant(1.2345));
  // A date without a time of day becomes a QDate.
  EXPECT_EQ(ToQVariant(Variant(DateValue{DateSerialFromParts(2024, 2, 29)})).typeId(),
            QMetaType::QDate);
  // A time alone is a fraction of a day, so six o'clock is 0.25.
  EXPECT_EQ(FromQVariant(QVariant(QTime(6, 0))), Variant(DateValue{0.25}));
  EXPECT_EQ(FromQVariant(QVariant(QStringList{QStringLiteral("甲")})),
            Variant(std::vector<Variant>{Variant(u"甲")}));
  EXPECT_EQ(FailureOf([] { ToQVariant(Variant(std::make_shared<Object>())); }), err::TypeMismatch);
  QLineEdit edit;
  auto c = Bind(&edit);
  // A control crosses as the widget it is bound to, while the plain object above has no Qt
  // counterpart and is refused.
  EXPECT_EQ(ToQVariant(Variant(c)).value<QObject*>(), &edit);
}

}  // namespace
}  // namespace sqldb::qt

#include "widget_control_test.moc"
