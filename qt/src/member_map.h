// The member maps of the Qt adapter: for each widget class, what the names
// the object uses (Text, Caption, Value, ListIndex, ...) mean on it.
#pragma once

#include <QObject>
#include <span>
#include <string_view>
#include <vector>

#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::qt::detail {

using Getter = Variant (*)(QObject& object, const Settings& settings);
using Putter = void (*)(QObject& object, const Variant& value, const Settings& settings);
using Caller = Variant (*)(QObject& object, const std::vector<Variant>& args,
                           const Settings& settings);
// Whether get would give exactly `value` (Variant's ==), answered without
// building the Variant; false where get would fail.
using Holder = bool (*)(QObject& object, const Variant& value, const Settings& settings);

// A property: no getter means write-only (reads fail with 438), no putter
// read-only (writes fail with 383). takesObject: PutRef assigns it. No
// holder: Holds reads the property and compares.
struct MemberEntry {
  std::u16string_view name;
  Getter get = nullptr;
  Putter put = nullptr;
  bool takesObject = false;
  Holder holds = nullptr;
};

struct MethodEntry {
  std::u16string_view name;
  Caller call = nullptr;
};

struct ClassMap {
  const QMetaObject* meta;
  std::span<const MemberEntry> members;
  std::span<const MethodEntry> methods;
  std::u16string_view defaultMember;  // empty: the class names none
};

// The maps that apply to the object's class, most specific first; returns
// how many were written (at most capacity).
int MapsFor(const QObject& object, const ClassMap** out, int capacity);

// The object's own Qt properties and invokable methods, for names no map has.
Variant GetQtProperty(QObject& object, std::u16string_view name);
void PutQtProperty(QObject& object, std::u16string_view name, const Variant& value);
bool HasQtProperty(const QObject& object, std::u16string_view name);
// Whether the property holds objects (QObject*, QPixmap, QImage, QVariant).
bool QtPropertyTakesObject(const QObject& object, std::u16string_view name);
// Only methods declared above `mapped` (the most specific class with a map)
// are reached: the standard widgets' own slots are not members.
Variant InvokeQtMethod(QObject& object, std::u16string_view name, const std::vector<Variant>& args,
                       const QMetaObject* mapped);
// The name of the class's USER property, or empty.
std::u16string UserPropertyName(const QObject& object);

}  // namespace sqldb::qt::detail
