// The dispatch interfaces of the platform objects a script uses beside the
// form object: Connection, Recordset, Fields, Field, Properties, Property,
// Errors and Error, each one table as for clsSQLDB; and controls, which are
// reached by member name through the bound-control service.
#include <string>
#include <vector>

#include "dispatch/engine.h"
#include "dispatch/objects.h"
#include "sqldb/property_control.h"

namespace sqldb::dispatch {
namespace {

using detail::Entry;
using detail::In;
using detail::Opt;

std::unique_ptr<Interface> ConnectionTable() {
  return MakeInterface(
      u"Connection",
      {
          Entry(u"ConnectionString", 0, Get, {}, u"The connection string as the host gave it.",
                [](Connection& c) { return c.ConnectionString(); }),
          Entry(u"State", 1, Get, {}, u"0 closed, 1 open.",
                [](Connection& c) { return int32_t{c.State()}; }),
          Entry(u"Execute", 2, Method, {In(u"CommandText"), Opt(u"Options", int32_t{-1})},
                u"Runs a statement; a record set of its rows.",
                [](Connection& c, const std::u16string& s, int32_t o) { return c.Execute(s, o); }),
          Entry(u"Errors", 3, Get, {}, u"The records of the last refused operation.",
                [](Connection& c) { return std::make_shared<ErrorsObject>(c.shared_from_this()); }),
          Entry<&Connection::Close>(u"Close", 4, Method, {}, u"Closes the connection."),
          Entry(u"DbmsName", 5, Get, {}, u"The database system's name.",
                [](Connection& c) { return c.DbmsName(); }),
      });
}

std::unique_ptr<Interface> RecordsetTable() {
  using R = Recordset;
  return MakeInterface(
      u"Recordset",
      {
          Entry(u"Fields", 0, Get, {}, u"The fields of the current row.",
                [](R& r) { return std::make_shared<FieldsObject>(r.GetFields()); }),
          Entry(u"Open", 1, Method,
                {In(u"Source"), In(u"ActiveConnection"), Opt(u"CursorType", int32_t{adOpenStatic}),
                 Opt(u"LockType", int32_t{adLockReadOnly}), Opt(u"Options", int32_t{adCmdText})},
                u"Opens a statement on a connection.",
                [](R& r, const std::u16string& source, const ConnectionRef& c, int32_t cursor,
                   int32_t lock, int32_t options) {
                  r.Open(source, c, static_cast<CursorTypeEnum>(cursor),
                         static_cast<LockTypeEnum>(lock), options);
                }),
          Entry(u"Source", 2, Get, {}, u"The statement.", [](R& r) { return r.Source(); }),
          Entry(u"State", 3, Get, {}, u"0 closed, 1 open.",
                [](R& r) { return int32_t{r.State()}; }),
          Entry<&R::Close>(u"Close", 4, Method, {}, u"Closes the record set."),
          Entry<&R::Requery>(u"Requery", 5, Method, {Opt(u"Options", int32_t{-1})},
                             u"Runs the statement again."),
          Entry(u"CursorLocation", 6, Get, {}, u"2 server, 3 client.",
                [](R& r) { return int32_t{r.CursorLocation()}; }),
          Entry(u"CursorLocation", 6, Let, {In(u"CursorLocation")}, u"Sets the cursor location.",
                [](R& r, int32_t v) { r.CursorLocation(static_cast<CursorLocationEnum>(v)); }),
          Entry(u"CursorType", 7, Get, {}, u"The cursor type.",
                [](R& r) { return int32_t{r.CursorType()}; }),
          Entry(u"LockType", 8, Get, {}, u"The lock type.",
                [](R& r) { return int32_t{r.LockType()}; }),
          Entry(u"ActiveConnection", 9, Get, {}, u"The connection, or Nothing.",
                [](R& r) { return r.ActiveConnection(); }),
          Entry(u"ActiveConnection", 9, Set, {In(u"ActiveConnection")},
                u"Connects, or disconnects with Nothing.",
                [](R& r, const ConnectionRef& c) { r.ActiveConnection(c); }),
          Entry(u"BOF", 10, Get, {}, u"True before the first row.", [](R& r) { return r.IsBOF(); }),
          Entry(u"EOF", 11, Get, {}, u"True after the last row.", [](R& r) { return r.IsEOF(); }),
          Entry<&R::MoveFirst>(u"MoveFirst", 12, Method, {}, u"To the first row."),
          Entry<&R::MoveLast>(u"MoveLast", 13, Method, {}, u"To the last row."),
          Entry<&R::MoveNext>(u"MoveNext", 14, Method, {}, u"To the next row."),
          Entry<&R::MovePrevious>(u"MovePrevious", 15, Method, {}, u"To the previous row."),
          Entry<&R::Move>(u"Move", 16, Method,
                          {In(u"NumRecords"), Opt(u"Start", int32_t{adBookmarkCurrent})},
                          u"NumRecords rows from Start."),
          Entry(u"Bookmark", 17, Get, {}, u"The current row's bookmark.",
                [](R& r) { return r.Bookmark(); }),
          Entry(u"Bookmark", 17, Let, {In(u"Bookmark")}, u"Goes to a bookmarked row.",
                [](R& r, const Variant& b) { r.Bookmark(b); }),
          Entry(u"AbsolutePosition", 18, Get, {}, u"The 1-based position, or -1, -2, -3.",
                [](R& r) { return r.AbsolutePosition(); }),
          Entry(u"AbsolutePosition", 18, Let, {In(u"AbsolutePosition")}, u"Goes to a position.",
                [](R& r, int32_t p) { r.AbsolutePosition(p); }),
          Entry<&R::RecordCount>(u"RecordCount", 19, Get, {}, u"The number of rows."),
          Entry<&R::Supports>(u"Supports", 20, Method, {In(u"CursorOptions")},
                              u"Whether the record set supports the options."),
          Entry(u"Filter", 21, Get, {}, u"The filter.", [](R& r) { return r.Filter(); }),
          Entry(u"Filter", 21, Let, {In(u"Filter")}, u"Filters the rows; the empty text clears.",
                [](R& r, const std::u16string& f) { r.Filter(f); }),
          Entry(u"Find", 22, Method,
                {In(u"Criteria"), Opt(u"SkipRecords", int32_t{0}),
                 Opt(u"SearchDirection", int32_t{adSearchForward}), Opt(u"Start", Variant())},
                u"Searches for a row that meets the criterion.",
                [](R& r, const std::u16string& criteria, int32_t skip, int32_t direction,
                   const Variant& start) {
                  r.Find(criteria, skip, static_cast<SearchDirectionEnum>(direction), start);
                }),
          Entry(u"AddNew", 23, Method, {Opt(u"FieldList", Variant()), Opt(u"Values", Variant())},
                u"Starts a new row, or adds one with values.",
                [](R& r, const Variant& fieldList, const Variant& values) {
                  if (fieldList.IsEmpty() && values.IsEmpty()) {
                    r.AddNew();
                  } else {
                    r.AddNew(fieldList, values);
                  }
                }),
          Entry<&R::Update>(u"Update", 24, Method, {}, u"Saves the pending change."),
          Entry<&R::CancelUpdate>(u"CancelUpdate", 25, Method, {}, u"Drops the pending change."),
          Entry(u"Delete", 26, Method, {Opt(u"AffectRecords", int32_t{adAffectCurrent})},
                u"Deletes the current row.",
                [](R& r, int32_t affect) { r.Delete(static_cast<AffectEnum>(affect)); }),
          Entry(u"EditMode", 27, Get, {}, u"The edit in progress.",
                [](R& r) { return int32_t{r.EditMode()}; }),
      });
}

std::unique_ptr<Interface> FieldsTable() {
  return MakeInterface(
      u"Fields", {
                     Entry(u"Item", 0, Get, {In(u"Index")}, u"A field by name or 0-based number.",
                           [](FieldsObject& f, const Variant& index) {
                             return std::make_shared<FieldObject>(f.fields.Item(index));
                           }),
                     Entry(u"Count", 1, Get, {}, u"The number of fields.",
                           [](FieldsObject& f) { return f.fields.Count(); }),
                 });
}

std::unique_ptr<Interface> FieldTable() {
  using F = FieldObject;
  return MakeInterface(
      u"Field",
      {
          Entry(u"Value", 0, Get, {}, u"The value at the current row.",
                [](F& f) { return f.field.Value(); }),
          Entry(u"Value", 0, Let, {In(u"Value")},
                u"Sets the value, converted to the column's type.",
                [](F& f, const Variant& v) { f.field.Value(v); }),
          Entry(u"Name", 1, Get, {}, u"The column name.", [](F& f) { return f.field.Name(); }),
          Entry(u"Type", 2, Get, {}, u"The data-type code.",
                [](F& f) { return int32_t{f.field.Type()}; }),
          Entry(u"DefinedSize", 3, Get, {}, u"The defined size.",
                [](F& f) { return f.field.DefinedSize(); }),
          Entry(u"ActualSize", 4, Get, {}, u"Bytes the value takes.",
                [](F& f) { return f.field.ActualSize(); }),
          Entry(u"Precision", 5, Get, {}, u"Digits of a number.",
                [](F& f) { return int16_t{f.field.Precision()}; }),
          Entry(u"NumericScale", 6, Get, {}, u"Digits after the decimal point.",
                [](F& f) { return int16_t{f.field.NumericScale()}; }),
          Entry(u"OriginalValue", 7, Get, {}, u"The value as read.",
                [](F& f) { return f.field.OriginalValue(); }),
          Entry(u"Properties", 8, Get, {}, u"The dynamic properties (Optimize, Default).",
                [](F& f) { return std::make_shared<PropertiesObject>(f.field.GetProperties()); }),
      });
}

std::unique_ptr<Interface> PropertiesTable() {
  return MakeInterface(
      u"Properties", {
                         Entry(u"Item", 0, Get, {In(u"Index")}, u"A property by name or number.",
                               [](PropertiesObject& p, const Variant& index) {
                                 return std::make_shared<PropertyObject>(p.properties.Item(index));
                               }),
                         Entry(u"Count", 1, Get, {}, u"The number of properties.",
                               [](PropertiesObject& p) { return p.properties.Count(); }),
                     });
}

std::unique_ptr<Interface> PropertyTable() {
  return MakeInterface(u"Property",
                       {
                           Entry(u"Value", 0, Get, {}, u"The value.",
                                 [](PropertyObject& p) { return p.property.Value(); }),
                           Entry(u"Value", 0, Let, {In(u"Value")}, u"Sets the value.",
                                 [](PropertyObject& p, const Variant& v) { p.property.Value(v); }),
                           Entry(u"Name", 1, Get, {}, u"The name.",
                                 [](PropertyObject& p) { return p.property.Name(); }),
                       });
}

std::unique_ptr<Interface> ErrorsTable() {
  return MakeInterface(
      u"Errors",
      {
          Entry(u"Item", 0, Get, {In(u"Index")}, u"A record by 0-based number.",
                [](ErrorsObject& e, int32_t index) {
                  return std::make_shared<ErrorObject>(e.connection->GetErrors().Item(index));
                }),
          Entry(u"Count", 1, Get, {}, u"The number of records.",
                [](ErrorsObject& e) { return e.connection->GetErrors().Count(); }),
          Entry(u"Clear", 2, Method, {}, u"Empties the list.",
                [](ErrorsObject& e) { e.connection->GetErrors().Clear(); }),
      });
}

std::unique_ptr<Interface> ErrorTable() {
  return MakeInterface(u"Error",
                       {
                           Entry(u"Description", 0, Get, {}, u"The database's own text.",
                                 [](ErrorObject& e) { return e.error.description; }),
                           Entry(u"NativeError", 1, Get, {}, u"The database's code.",
                                 [](ErrorObject& e) { return e.error.nativeError; }),
                           Entry(u"SQLState", 2, Get, {}, u"The SQL state.",
                                 [](ErrorObject& e) { return e.error.sqlState; }),
                           Entry(u"Source", 3, Get, {}, u"The component that reported it.",
                                 [](ErrorObject& e) { return e.error.source; }),
                           Entry(u"Number", 4, Get, {}, u"The failure number.",
                                 [](ErrorObject& e) { return e.error.number; }),
                       });
}

// The table of an object, with the address of the object as its class.
struct Binding {
  const Interface* table;
  void* self;
};

template <class T>
Binding Bind(Object& object, const Interface& table) {
  auto* typed = dynamic_cast<T*>(&object);
  return Binding{typed ? &table : nullptr, typed};
}

struct Tables {
  std::unique_ptr<Interface> connection = ConnectionTable(), recordset = RecordsetTable(),
                             fields = FieldsTable(), field = FieldTable(),
                             properties = PropertiesTable(), property = PropertyTable(),
                             errors = ErrorsTable(), error = ErrorTable();
};

const Tables& AllTables() {
  static const Tables tables;
  return tables;
}

Binding BindingOf(Object& object) {
  const Tables& t = AllTables();
  if (Binding b = Bind<Recordset>(object, *t.recordset); b.table) return b;
  if (Binding b = Bind<FieldsObject>(object, *t.fields); b.table) return b;
  if (Binding b = Bind<FieldObject>(object, *t.field); b.table) return b;
  if (Binding b = Bind<Connection>(object, *t.connection); b.table) return b;
  if (Binding b = Bind<PropertiesObject>(object, *t.properties); b.table) return b;
  if (Binding b = Bind<PropertyObject>(object, *t.property); b.table) return b;
  if (Binding b = Bind<ErrorsObject>(object, *t.errors); b.table) return b;
  if (Binding b = Bind<ErrorObject>(object, *t.error); b.table) return b;
  return Binding{nullptr, nullptr};
}

std::vector<Variant> Values(std::span<Arg> args) {
  std::vector<Variant> values;
  values.reserve(args.size());
  for (Arg& a : args) values.push_back(a.Present() ? a.Value() : Variant());
  return values;
}

const Variant& OnlyValue(std::u16string_view name, std::span<Arg> args) {
  if (args.size() != 1 || !args[0].Present()) {
    detail::Fail(
        err::WrongArgumentCount,
        u"Wrong number of arguments or invalid property assignment: " + std::u16string(name));
  }
  return args[0].Value();
}

// A control by member name; the empty name is its default member.
Variant InvokeControl(Control& control, std::u16string_view name, Kind kind, std::span<Arg> args) {
  if (kind & Let) {
    const Variant& v = OnlyValue(name, args);
    if (name.empty()) {
      control.PutDefault(v);
    } else {
      control.Put(name, v);
    }
    return Variant();
  }
  if (kind & Set) {
    const Variant& v = OnlyValue(name, args);
    if (name.empty()) {
      control.PutDefault(v);
    } else {
      control.PutRef(name, v);
    }
    return Variant();
  }
  if (name.empty()) {
    if (!args.empty()) detail::MemberNotFound(u"default member with arguments");
    return control.GetDefault();
  }
  bool call = kind == Method;
  if ((kind & Method) && (kind & Get)) {
    if (auto* pc = dynamic_cast<PropertyControl*>(&control)) {
      call = pc->HasMethod(name);
    } else if (!args.empty()) {
      call = true;
    } else {
      try {
        return control.Get(name);
      } catch (const Failure& f) {
        if (f.Number() != sqldb::err::MemberNotFound) throw;
        call = true;
      }
    }
  }
  if (call) return control.Call(name, Values(args));
  if (!args.empty()) {
    detail::Fail(
        err::WrongArgumentCount,
        u"Wrong number of arguments or invalid property assignment: " + std::u16string(name));
  }
  return control.Get(name);
}

}  // namespace

const Interface* InterfaceOf(const Object& object) {
  return BindingOf(const_cast<Object&>(object)).table;
}

std::vector<const Interface*> PlatformInterfaces() {
  const Tables& t = AllTables();
  return {t.connection.get(), t.recordset.get(), t.fields.get(), t.field.get(),
          t.properties.get(),  t.property.get(),  t.errors.get(), t.error.get()};
}

Variant Invoke(const ObjectRef& object, DispId id, Kind kind, std::span<Arg> args) {
  if (!object) detail::Fail(sqldb::err::ObjectNotSet, u"Object variable not set");
  const Binding b = BindingOf(*object);
  if (b.table) return b.table->impl().Call(b.self, id, kind, args);
  if (auto* control = dynamic_cast<Control*>(object.get())) {
    if (id == kDefaultMember) return InvokeControl(*control, u"", kind, args);
  }
  const std::string number = std::to_string(id);
  detail::MemberNotFound(u"dispatch id " + std::u16string(number.begin(), number.end()));
}

Variant Invoke(const ObjectRef& object, std::u16string_view name, Kind kind, std::span<Arg> args) {
  if (!object) detail::Fail(sqldb::err::ObjectNotSet, u"Object variable not set");
  const Binding b = BindingOf(*object);
  if (b.table) {
    const DispId id = b.table->GetIDsOfNames(name);
    if (id == kUnknownName) detail::MemberNotFound(name);
    return b.table->impl().Call(b.self, id, kind, args);
  }
  if (auto* control = dynamic_cast<Control*>(object.get())) {
    return InvokeControl(*control, name, kind, args);
  }
  detail::MemberNotFound(name);
}

}  // namespace sqldb::dispatch
