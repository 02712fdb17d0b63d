// Reaching members by name: attribute reads, writes and calls go through
// GetIDsOfNames and Invoke of the dispatch tables (a control's members by
// name), so the module lists no member of its own. Every call into the
// library runs without the interpreter lock and under the lock of its
// object's group (groups.h); values are converted before and after, with the
// interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <span>
#include <string>
#include <string_view>

#include "groups.h"
#include "handles.h"
#include "values.h"

namespace sqldb::python {

// A failure of resolving a name: raised as sqldb.MemberNotFound, which is
// also an AttributeError, so getattr(obj, name, default) and hasattr work.
struct NameFailure : Failure {
  using Failure::Failure;
};

[[noreturn]] void NotFound(std::u16string_view name);

// Runs f (which must not touch a Python object) without the interpreter lock,
// after joining joins into group, under group's lock.
template <class F>
auto InLibrary(const GroupRef& group, std::span<const GroupRef> joins, F&& f) -> decltype(f()) {
  pybind11::gil_scoped_release unlocked;
  if (!joins.empty()) Join(group, joins);
  GroupLock lock(group);
  return f();
}

// What reading a name gives: the value of a property without required
// arguments, or the member to call. A null object when the object has no
// such member.
pybind11::object Resolve(const Target& t, std::u16string_view name);

// Writing a name: a set for an object where the member has one, else a let.
// False when the object has no such member.
bool Assign(const Target& t, std::u16string_view name, pybind11::handle value);

// Calls a member with Python arguments; sqldb.Ref arguments receive what a
// by-reference parameter wrote back, also when the member fails.
pybind11::object Call(const BoundMember& m, dispatch::Kind kind, pybind11::tuple args,
                      pybind11::handle kwargs);

}  // namespace sqldb::python
