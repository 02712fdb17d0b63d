// The Qt adapter: a Control over any QObject, so that clsSQLDB binds a Qt
// form's own widgets.
//
// Members are reached by name through Qt's meta-object system. A member map
// per widget class gives the names the object uses their meaning:
//
//   every QObject     Name (objectName, read-only)
//   every QWidget     hWnd (read-only, see below), Enabled, Visible
//   QLineEdit         Text (default), MaxLength (0 = no limit), Locked,
//                     Value (the text; a number put shows as text)
//   QLabel            Caption (default), Picture (the pixmap): takes a
//                     Picture object, image bytes (a picture column's value)
//                     or Null; reads as Null, the very bytes it was given
//                     while it shows them, else the pixmap as PNG bytes
//   QAbstractButton   Caption
//   QCheckBox         Value (default): 0 unchecked, 1 checked, 2 grayed;
//                     a Boolean sets checked or unchecked; anything else 380
//   QRadioButton      Value (default, Boolean); in a QButtonGroup, Name is
//                     the group's objectName and Index the button's id in
//                     it; outside one, Name is the button's objectName and
//                     Index its dynamic property "Index". Value False
//                     unchecks the button even in an exclusive group.
//   QComboBox,        Text (default), ListIndex (-1 = none; 380 outside),
//   QListWidget       ListCount; Clear, AddItem(value [, index]),
//                     RemoveItem(index), List(index)
//   QPlainTextEdit,   Text (default), Locked
//   QTextEdit
//   QSpinBox,         Value (default), Text, Min, Max; a value outside the
//   QDoubleSpinBox    range is refused with 380, never clamped
//   QDateEdit,        Value (default): a Date, or Null for a blank; Text:
//   QDateTimeEdit     the date in the settings' date format, "" for a blank.
//                     A blank is the minimum date shown as the special value
//                     text (" " when the host has set none).
//
// Any other member falls back to the object's own Qt properties (declared
// or dynamic) and, for Call, the Q_INVOKABLE methods and slots its own
// classes declare (not those of the Qt class mapped below it, so a
// QLineEdit's clear() slot does not make it a list), matched without regard
// to ASCII case: a custom widget with Q_PROPERTY(QVariant uservalue ...)
// serves the user-value and custom-value kinds. The default
// member of a class without a map is its USER property.
//
// Failures follow sqldb/control.h: 438 for a missing member, 383 for a
// read-only one, 13 / 94 / 380 for a refused value, 450 for a wrong
// argument count. A widget destroyed while bound is failure 91 naming it:
// the adapter holds a QPointer, never a dangling pointer.
//
// hWnd is the object's address as a 64-bit integer: stable while it lives
// and unique among live objects, and no native window is ever created for
// it (winId() is not called).
//
// Use from the widgets' thread only, as every QWidget.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <memory>
#include <string>

#include "sqldb/control.h"
#include "sqldb/settings.h"

namespace sqldb::qt {

namespace detail {
struct ClassMap;
struct MemberEntry;
}

// A picture as a Variant carries it: an Object holding a pixmap.
class Picture final : public Object {
 public:
  explicit Picture(QPixmap pixmap) : pixmap_(std::move(pixmap)) {}
  const QPixmap& Pixmap() const noexcept { return pixmap_; }

 private:
  QPixmap pixmap_;
};

class WidgetControl final : public Control {
 public:
  // settings: the date format of Text of date edits and of text forms; copied.
  explicit WidgetControl(QObject* object, const Settings& settings = DefaultSettings());

  Variant Get(std::u16string_view member) override;
  void Put(std::u16string_view member, const Variant& value) override;
  void PutRef(std::u16string_view member, const Variant& object) override;
  Variant GetDefault() override;
  void PutDefault(const Variant& value) override;
  Variant Call(std::u16string_view method, const std::vector<Variant>& args) override;
  // Answers as Get(member) == value would, comparing in place where the
  // member map can (texts, numbers, states and dates of the mapped widgets)
  // and reading the member elsewhere.
  bool Holds(std::u16string_view member, const Variant& value) override;

  // The object, or nullptr once it has been destroyed.
  QObject* Target() const noexcept { return target_.data(); }
  // The name the object had when the adapter was made (objectName, or its
  // class name when it has none), used in failures.
  const std::u16string& BoundName() const noexcept { return name_; }

 private:
  QObject& Live() const;
  const detail::MemberEntry* Member(std::u16string_view name);

  QPointer<QObject> target_;
  std::u16string name_;
  Settings settings_;
  // The member maps that apply to the object's class, most specific first.
  const detail::ClassMap* maps_[6] = {};
  int mapCount_ = 0;
  // The members found last: the object asks each control the same one or
  // two names on every Show.
  const detail::MemberEntry* recent_[2] = {};
  int nextRecent_ = 0;
};
using WidgetControlRef = std::shared_ptr<WidgetControl>;

// A new adapter of a widget, ready to bind:
//   form.RelativeObj(u"Name", Bind(ui->txtName), 1);
// Lookups by control (GetFieldName, GetFieldNumber) match by hWnd, so any
// adapter of the widget finds its binding; GetProperty matches the very
// adapter that was bound, so a host that asks it keeps that adapter.
// Failure 91 for a null object.
WidgetControlRef Bind(QObject* object, const Settings& settings = DefaultSettings());

}  // namespace sqldb::qt
