// Objects that the dispatch interfaces of the record-set service hand out
// where the C++ interface returns a handle by value: a record set's Fields,
// a Field, its Properties and a Property, a connection's Errors and one Error.
// Each keeps what it stands for alive (a Field its record set's rows, Errors
// its connection).
#pragma once

#include <utility>

#include "dispatch/engine.h"
#include "sqldb/recordset.h"
#include "sqldb/variant.h"

namespace sqldb::dispatch {

struct FieldsObject final : Object {
  explicit FieldsObject(Fields f) : fields(std::move(f)) {}
  Fields fields;
};

struct FieldObject final : Object {
  explicit FieldObject(Field f) : field(std::move(f)) {}
  Field field;
};

struct PropertiesObject final : Object {
  explicit PropertiesObject(Properties p) : properties(std::move(p)) {}
  Properties properties;
};

struct PropertyObject final : Object {
  explicit PropertyObject(Property p) : property(std::move(p)) {}
  Property property;
};

// The live list: it reads the connection's Errors at every call.
struct ErrorsObject final : Object {
  explicit ErrorsObject(ConnectionRef c) : connection(std::move(c)) {}
  ConnectionRef connection;
};

// A copy of one record of the list.
struct ErrorObject final : Object {
  explicit ErrorObject(ProviderError e) : error(std::move(e)) {}
  ProviderError error;
};

template <>
inline constexpr std::u16string_view detail::kInterfaceOf<FieldsObject> = u"Fields";
template <>
inline constexpr std::u16string_view detail::kInterfaceOf<FieldObject> = u"Field";
template <>
inline constexpr std::u16string_view detail::kInterfaceOf<PropertiesObject> = u"Properties";
template <>
inline constexpr std::u16string_view detail::kInterfaceOf<PropertyObject> = u"Property";
template <>
inline constexpr std::u16string_view detail::kInterfaceOf<ErrorsObject> = u"Errors";
template <>
inline constexpr std::u16string_view detail::kInterfaceOf<ErrorObject> = u"Error";

}  // namespace sqldb::dispatch
