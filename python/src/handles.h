// What the Python objects hold: a form object, an object reference, and a
// member of either bound to it, ready to call.
#pragma once

#include <memory>
#include <string>

#include "sqldb/clsSQLDB.h"
#include "sqldb/dispatch.h"

namespace sqldb::python {

// sqldb.Object: a connection, record set, field, error or control.
struct Handle {
  ObjectRef object;
  const dispatch::Interface* iface = nullptr;  // none for a control
};

// sqldb.clsSQLDB.
struct Form {
  std::shared_ptr<clsSQLDB> form;
};

// A member reached through a form or an object. Controls have no table: their
// members go by name.
struct Target {
  std::shared_ptr<clsSQLDB> form;
  ObjectRef object;
  const dispatch::Interface* iface = nullptr;

  Variant Invoke(dispatch::DispId id, std::u16string_view name, dispatch::Kind kind,
                 std::span<dispatch::Arg> args) const {
    if (form) return dispatch::Invoke(*form, id, kind, args);
    if (iface) return dispatch::Invoke(object, id, kind, args);
    return dispatch::Invoke(object, name, kind, args);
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
