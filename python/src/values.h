// Python values and Variants, both ways:
//   None <-> Null, sqldb.Empty <-> Empty, bool <-> Boolean, int <-> Long
//   (LongLong past 32 bits; Integer and Byte read as int), float <-> Double
//   (Single reads as float), str <-> String (UTF-16, every code unit kept,
//   lone surrogates too), decimal.Decimal <-> Currency, datetime.datetime and
//   datetime.date -> Date -> datetime.datetime, list and tuple <-> Array,
//   sqldb.Object <-> an object reference (Nothing reads as None).
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "groups.h"
#include "sqldb/dispatch.h"

namespace sqldb::python {

namespace py = pybind11;

// The module's own types and the standard ones the conversions use, looked up
// once when the module is imported.
struct Types {
  py::handle empty;           // the sqldb.Empty sentinel
  py::handle objectType;      // sqldb.Object
  py::handle refType;         // sqldb.Ref
  py::handle failure;         // sqldb.Failure
  py::handle memberNotFound;  // sqldb.MemberNotFound (a Failure and an AttributeError)
  py::handle refusal;         // called with (member, number, message, field) in raising mode
  py::handle decimal;         // decimal.Decimal
  py::handle datetime;        // datetime.datetime
  py::handle date;            // datetime.date
  // The classes the package gives for the objects of an interface (by the
  // interface's name; the empty name for controls), subclasses of sqldb.Object.
  std::vector<std::pair<std::u16string, py::handle>> classes;
  py::handle controlClass;
};
Types& ModuleTypes();

std::u16string TextOf(py::handle text);  // a str; TypeError otherwise
py::object FromText(std::u16string_view text);

// A Python value as a Variant; what has no Variant form is failure 13.
// parameter (when known) turns None into Nothing for object parameters. The
// lock groups of the objects in it are added to groups, when given.
Variant ToVariant(py::handle value, const dispatch::Parameter* parameter = nullptr,
                  std::vector<GroupRef>* groups = nullptr);
// A Variant as a Python value; objects in it become sqldb.Objects of group.
py::object FromVariant(const Variant& value, const GroupRef& group);

// Wraps an object reference as a sqldb.Object of group: an instance of the
// class the package gave for its interface (sqldb.Connection, ...), else of
// sqldb.Object.
py::object WrapObject(const ObjectRef& object, const GroupRef& group);

}  // namespace sqldb::python
