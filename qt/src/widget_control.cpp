#include "sqldb/qt/widget_control.h"

#include "failures.h"
#include "member_map.h"
#include "sqldb/qt/qvariant_conversion.h"

namespace sqldb::qt {

using detail::ControlFailure;
using detail::MemberEntry;
using detail::SameName;

namespace {

const MemberEntry* FindMember(const detail::ClassMap* const* maps, int count,
                              std::u16string_view name) {
  for (int m = 0; m < count; ++m) {
    for (const MemberEntry& e : maps[m]->members) {
      if (SameName(e.name, name)) return &e;
    }
  }
  return nullptr;
}

const detail::MethodEntry* FindMethod(const detail::ClassMap* const* maps, int count,
                                      std::u16string_view name) {
  for (int m = 0; m < count; ++m) {
    for (const detail::MethodEntry& e : maps[m]->methods) {
      if (SameName(e.name, name)) return &e;
    }
  }
  return nullptr;
}

}  // namespace

WidgetControl::WidgetControl(QObject* object, const Settings& settings)
    : target_(object), settings_(settings) {
  if (!object) {
    throw ControlFailure(err::ObjectNotSet, u"Object variable not set (no widget to bind)");
  }
  name_ = FromQString(object->objectName());
  if (name_.empty()) name_ = FromQString(QString::fromLatin1(object->metaObject()->className()));
  mapCount_ = detail::MapsFor(*object, maps_, static_cast<int>(std::size(maps_)));
}

const MemberEntry* WidgetControl::Member(std::u16string_view name) {
  for (const MemberEntry* e : recent_) {
    if (e && SameName(e->name, name)) return e;
  }
  const MemberEntry* e = FindMember(maps_, mapCount_, name);
  if (e) {
    recent_[nextRecent_] = e;
    nextRecent_ = (nextRecent_ + 1) % static_cast<int>(std::size(recent_));
  }
  return e;
}

namespace {
[[noreturn]] __attribute__((noinline, cold)) void ThrowDestroyed(const std::u16string& name) {
  throw ControlFailure(err::ObjectNotSet,
                       u"Object variable not set: the widget " + name + u" has been destroyed");
}
}  // namespace

// (Inline, with the failure out of line: every member reached asks.)
inline QObject& WidgetControl::Live() const {
  QObject* object = target_.data();
  if (!object) ThrowDestroyed(name_);
  return *object;
}

Variant WidgetControl::Get(std::u16string_view member) {
  QObject& object = Live();
  if (const MemberEntry* e = Member(member)) {
    if (!e->get) detail::ThrowMissing(member);
    return e->get(object, settings_);
  }
  return detail::GetQtProperty(object, member);
}

void WidgetControl::Put(std::u16string_view member, const Variant& value) {
  QObject& object = Live();
  if (const MemberEntry* e = Member(member)) {
    if (!e->put) detail::ThrowReadOnly(member);
    e->put(object, value, settings_);
    return;
  }
  detail::PutQtProperty(object, member, value);
}

void WidgetControl::PutRef(std::u16string_view member, const Variant& object) {
  QObject& target = Live();
  if (const MemberEntry* e = Member(member)) {
    // The member decides what it takes: Picture also takes a picture
    // column's bytes, which the object assigns by reference.
    if (!e->takesObject) detail::ThrowMissing(member);
    e->put(target, object, settings_);
    return;
  }
  if (!detail::QtPropertyTakesObject(target, member)) detail::ThrowMissing(member);
  if (!object.IsObject() && !object.IsNull()) {
    throw ControlFailure(err::TypeMismatch, u"Type mismatch (an object or Nothing is required)");
  }
  detail::PutQtProperty(target, member, object);
}

bool WidgetControl::Holds(std::u16string_view member, const Variant& value) {
  QObject* object = target_.data();
  if (!object) return false;  // Get would fail (91)
  const MemberEntry* e = Member(member);
  if (!e || !e->get || !e->holds) return Control::Holds(member, value);
  try {
    return e->holds(*object, value, settings_);
  } catch (const Failure&) {
    return false;
  }
}

Variant WidgetControl::GetDefault() {
  for (int m = 0; m < mapCount_; ++m) {
    if (!maps_[m]->defaultMember.empty()) return Get(maps_[m]->defaultMember);
  }
  const std::u16string user = detail::UserPropertyName(Live());
  if (user.empty()) detail::ThrowMissing(u"(default member)");
  return Get(user);
}

void WidgetControl::PutDefault(const Variant& value) {
  for (int m = 0; m < mapCount_; ++m) {
    if (!maps_[m]->defaultMember.empty()) return Put(maps_[m]->defaultMember, value);
  }
  const std::u16string user = detail::UserPropertyName(Live());
  if (user.empty()) detail::ThrowMissing(u"(default member)");
  Put(user, value);
}

Variant WidgetControl::Call(std::u16string_view method, const std::vector<Variant>& args) {
  QObject& object = Live();
  if (const detail::MethodEntry* e = FindMethod(maps_, mapCount_, method)) {
    return e->call(object, args, settings_);
  }
  if (FindMember(maps_, mapCount_, method)) detail::ThrowMissing(method);  // a property, not a method
  return detail::InvokeQtMethod(object, method, args, mapCount_ > 0 ? maps_[0]->meta : nullptr);
}

WidgetControlRef Bind(QObject* object, const Settings& settings) {
  return std::make_shared<WidgetControl>(object, settings);
}

}  // namespace sqldb::qt
