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
  py::handle decimal;         // decimal.Decimal
  py::handle datetime;        // datetime.datetime
  py::handle date;            // datetime.date
};
Types& ModuleTypes();

std::u16string TextOf(py::handle text);  // a str; TypeError otherwise
py::object FromText(std::u16string_view text);

// A Python value as a Variant; what has no Variant form is failure 13.
// parameter (when known) turns None into Nothing for object parameters.
Variant ToVariant(py::handle value, const dispatch::Parameter* parameter = nullptr);
py::object FromVariant(const Variant& value);

// Wraps an object reference as a sqldb.Object.
py::object WrapObject(const ObjectRef& object);

}  // namespace sqldb::python
