// What the Python objects hold: a form object, an object reference, and a
// member of either bound to it, ready to call. Each keeps the lock group of
// its object (groups.h), and lets go of its object under that group's lock.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "groups.h"
#include "sqldb/clsSQLDB.h"
#include "sqldb/dispatch.h"

namespace sqldb::python {

// A reference to a library object that is released under its group's lock.
template <class T>
struct Held {
  Held() = default;
  Held(std::shared_ptr<T> p, GroupRef g) : ptr(std::move(p)), group(std::move(g)) {}
  Held(const Held&) = default;
  Held(Held&&) noexcept = default;
  Held& operator=(const Held& other) {
    Held copy(other);
    swap(copy);
    return *this;
  }
  Held& operator=(Held&& other) noexcept {
    Held moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~Held() { DropUnderLock(std::move(ptr), group); }

  void swap(Held& other) noexcept {
    ptr.swap(other.ptr);
    group.swap(other.group);
  }
  T* get() const noexcept { return ptr.get(); }
  T* operator->() const noexcept { return ptr.get(); }
  explicit operator bool() const noexcept { return static_cast<bool>(ptr); }

  std::shared_ptr<T> ptr;
  GroupRef group;
};

// sqldb.Object: a connection, record set, field, error or control.
struct Handle {
  Held<Object> object;
  const dispatch::Interface* iface = nullptr;  // none for a control
};

// sqldb.clsSQLDB. With raiseRefused, a member that returns False with an
// error record raises sqldb.Refused.
struct Form {
  Held<clsSQLDB> form{std::make_shared<clsSQLDB>(), Group::Make()};
  bool raiseRefused = false;
};

// A member reached through a form or an object. Controls have no table: their
// members go by name. Calls run with the group's lock held.
struct Target {
  Held<clsSQLDB> form;
  Held<Object> object;
  const dispatch::Interface* iface = nullptr;
  bool raiseRefused = false;

  const GroupRef& group() const noexcept { return form ? form.group : object.group; }

  Variant Invoke(dispatch::DispId id, std::u16string_view name, dispatch::Kind kind,
                 std::span<dispatch::Arg> args) const {
    if (form) return dispatch::Invoke(*form.get(), id, kind, args);
    if (iface) return dispatch::Invoke(object.ptr, id, kind, args);
    return dispatch::Invoke(object.ptr, name, kind, args);
  }
};

// A callable member: db.Move, rs.Fields.Item, a control's AddItem.
struct BoundMember {
  Target target;
  dispatch::DispId id = dispatch::kUnknownName;
  dispatch::Kind kind = dispatch::Method;
  const dispatch::Member* info = nullptr;  // none for a control's method
  std::u16string name;
};

}  // namespace sqldb::python
