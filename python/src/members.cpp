#include "members.h"

#include <utility>
#include <vector>

#include "sqldb/property_control.h"

namespace sqldb::python {

namespace py = pybind11;
using dispatch::Arg;
using dispatch::DispId;
using dispatch::Kind;
using dispatch::Member;

void NotFound(std::u16string_view name) {
  throw NameFailure(err::MemberNotFound, u"sqldb.Dispatch",
                    u"Object doesn't support this property or method: " + std::u16string(name));
}

namespace {

bool NoRequired(const Member& m) {
  for (const auto& p : m.parameters) {
    if (!p.optional) return false;
  }
  return true;
}

size_t ParameterIndex(const Member& m, std::u16string_view name) {
  for (size_t i = 0; i < m.parameters.size(); ++i) {
    const std::u16string& p = m.parameters[i].name;
    if (p.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < p.size() && same; ++k) {
      char16_t a = p[k], b = name[k];
      if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
      if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
      same = a == b;
    }
    if (same) return i;
  }
  throw Failure(448, u"sqldb.Dispatch", u"Named argument not found: " + std::u16string(name));
}

// What a call brought back from the library: its result and, for a form in
// raising mode whose member returned False, the error record it left.
struct Outcome {
  Variant result;
  bool returnedFalse = false;
  int32_t number = 0;
  std::u16string message;
  std::u16string field;
};

// A control's member as reading it finds it.
struct ControlRead {
  enum { Missing, Method, Value } what = Missing;
  Variant value;
};

ControlRead ReadControl(const Target& t, std::u16string_view name) {
  ControlRead r;
  if (auto* control = dynamic_cast<PropertyControl*>(t.object.get())) {
    if (control->HasMethod(name)) {
      r.what = ControlRead::Method;
    } else if (control->HasProperty(name)) {
      r.value = dispatch::Invoke(t.object.ptr, name, dispatch::Get);
      r.what = ControlRead::Value;
    }
    return r;
  }
  // Another control: a property when it reads, else a method.
  try {
    r.value = dispatch::Invoke(t.object.ptr, name, dispatch::Get);
    r.what = ControlRead::Value;
  } catch (const Failure& f) {
    if (f.Number() != err::MemberNotFound) throw;
    r.what = ControlRead::Method;
  }
  return r;
}

// A value written into a control's property: None is Null (a text box
// refuses it with 94, a picture takes it as no picture); an object is
// assigned as a reference where the property holds one, else as its default
// member's value. False when the control has no such property.
bool WriteControl(const Target& t, std::u16string_view name, const Variant& value, bool isObject) {
  auto* control = dynamic_cast<PropertyControl*>(t.object.get());
  if (control && !control->HasProperty(name)) return false;
  std::vector<Arg> args{Arg(value)};
  if (isObject) {
    try {
      dispatch::Invoke(t.object.ptr, name, dispatch::Set, args);
      return true;
    } catch (const Failure& f) {
      if (f.Number() != err::MemberNotFound || !control) throw;
    }
    args[0] = Arg(value);
  }
  dispatch::Invoke(t.object.ptr, name, dispatch::Let, args);
  return true;
}

}  // namespace

py::object Call(const BoundMember& m, Kind kind, py::tuple args, py::handle kwargs) {
  const size_t n = args.size();
  std::vector<Arg> values(n);
  std::vector<GroupRef> joins;
  const auto parameter = [&](size_t i) -> const dispatch::Parameter* {
    return m.info && i < m.info->parameters.size() ? &m.info->parameters[i] : nullptr;
  };
  for (size_t i = 0; i < n; ++i) values[i] = Arg(ToVariant(args[i], parameter(i), &joins));
  std::vector<std::pair<size_t, py::handle>> refs;
  for (size_t i = 0; i < n; ++i) {
    if (py::isinstance(args[i], ModuleTypes().refType)) refs.emplace_back(i, args[i]);
  }
  if (kwargs && PyDict_Size(kwargs.ptr()) > 0) {
    if (!m.info) throw Failure(448, u"sqldb.Dispatch", u"Named arguments need a member of a table");
    for (auto [key, value] : py::reinterpret_borrow<py::dict>(kwargs)) {
      const size_t i = ParameterIndex(*m.info, TextOf(key));
      if (i < values.size() && values[i].Present()) {
        throw Failure(dispatch::err::WrongArgumentCount, u"sqldb.Dispatch",
                      u"Argument given twice: " + TextOf(key));
      }
      if (values.size() <= i) values.resize(i + 1);
      values[i] = Arg(ToVariant(value, parameter(i), &joins));
      if (py::isinstance(value, ModuleTypes().refType)) refs.emplace_back(i, value);
    }
  }
  const GroupRef& group = m.target.group();
  auto writeBack = [&] {
    for (auto& [i, ref] : refs) ref.attr("value") = FromVariant(values[i].Value(), group);
  };
  const bool mayRefuse = m.target.raiseRefused && m.target.form && m.info &&
                         m.info->result == dispatch::Type::Boolean;
  Outcome out;
  try {
    out = InLibrary(group, joins, [&] {
      Outcome o;
      o.result = m.target.Invoke(m.id, m.name, kind, values);
      if (mayRefuse && !o.result.ToBoolean()) {
        const clsSQLDB& form = *m.target.form.get();
        o.returnedFalse = true;
        o.number = form.GetErrNo();
        o.message = form.GetErrMsg();
        o.field = form.GetErrField();
      }
      return o;
    });
  } catch (...) {
    writeBack();
    throw;
  }
  writeBack();
  // The package decides which False is a refusal, and raises it.
  if (out.returnedFalse) {
    py::reinterpret_borrow<py::object>(ModuleTypes().refusal)(
        FromText(m.name), out.number, FromText(out.message), FromText(out.field));
  }
  return FromVariant(out.result, group);
}

py::object Resolve(const Target& t, std::u16string_view name) {
  const GroupRef& group = t.group();
  if (!t.iface) {
    ControlRead r = InLibrary(group, {}, [&] { return ReadControl(t, name); });
    if (r.what == ControlRead::Value) return FromVariant(r.value, group);
    if (r.what == ControlRead::Missing) return py::object();
    return py::cast(
        BoundMember{t, dispatch::kUnknownName, dispatch::Method, nullptr, std::u16string(name)});
  }
  const DispId id = t.iface->GetIDsOfNames(name);
  if (id == dispatch::kUnknownName) return py::object();
  const Member* get = t.iface->Find(id, dispatch::Get);
  if (get && NoRequired(*get)) {
    const Variant value =
        InLibrary(group, {}, [&] { return t.Invoke(id, name, dispatch::Get, {}); });
    return FromVariant(value, group);
  }
  const Member* m = get ? get : t.iface->Find(id, dispatch::Method);
  if (!m) NotFound(std::u16string(name) + u" (get)");
  return py::cast(BoundMember{t, id, m->kind, m, m->name});
}

bool Assign(const Target& t, std::u16string_view name, py::handle value) {
  const bool isObject = py::isinstance(value, ModuleTypes().objectType);
  std::vector<GroupRef> joins;
  const GroupRef& group = t.group();
  if (!t.iface) {
    const Variant v = value.is_none() ? Variant::Null() : ToVariant(value, nullptr, &joins);
    return InLibrary(group, joins, [&] { return WriteControl(t, name, v, isObject); });
  }
  const DispId id = t.iface->GetIDsOfNames(name);
  if (id == dispatch::kUnknownName) return false;
  const Member* set = t.iface->Find(id, dispatch::Set);
  const Member* let = t.iface->Find(id, dispatch::Let);
  const Member* m = (isObject || value.is_none()) && set ? set : let ? let : set;
  if (!m) NotFound(std::u16string(name) + u" (let)");
  std::vector<Arg> args{
      Arg(ToVariant(value, m->parameters.empty() ? nullptr : &m->parameters[0], &joins))};
  InLibrary(group, joins, [&] { t.Invoke(id, name, m->kind, args); });
  return true;
}

}  // namespace sqldb::python
