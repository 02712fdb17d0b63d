// The Python module sqldb over the dispatch tables: attribute reads, writes
// and calls go through GetIDsOfNames and Invoke, so the module lists no member
// of its own. See python/README.md.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "handles.h"
#include "sqldb/property_control.h"
#include "sqldb/recordset.h"
#include "values.h"

namespace sqldb::python {
namespace {

using dispatch::Arg;
using dispatch::DispId;
using dispatch::Interface;
using dispatch::Kind;
using dispatch::Member;

// A failure of resolving a name: raised as sqldb.MemberNotFound, which is
// also an AttributeError, so getattr(obj, name, default) and hasattr work.
struct NameFailure : Failure {
  using Failure::Failure;
};

[[noreturn]] void NotFound(std::u16string_view name) {
  throw NameFailure(err::MemberNotFound, u"sqldb.Dispatch",
                    u"Object doesn't support this property or method: " + std::u16string(name));
}

bool Private(std::u16string_view name) { return !name.empty() && name[0] == u'_'; }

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

// Calls a member with Python arguments; sqldb.Ref arguments receive what a
// by-reference parameter wrote back, also when the member fails.
py::object Call(const BoundMember& m, Kind kind, py::tuple args, py::handle kwargs) {
  const size_t n = args.size();
  std::vector<Arg> values(n);
  const auto parameter = [&](size_t i) -> const dispatch::Parameter* {
    return m.info && i < m.info->parameters.size() ? &m.info->parameters[i] : nullptr;
  };
  for (size_t i = 0; i < n; ++i) values[i] = Arg(ToVariant(args[i], parameter(i)));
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
      values[i] = Arg(ToVariant(value, parameter(i)));
      if (py::isinstance(value, ModuleTypes().refType)) refs.emplace_back(i, value);
    }
  }
  auto writeBack = [&] {
    for (auto& [i, ref] : refs) ref.attr("value") = FromVariant(values[i].Value());
  };
  Variant result;
  try {
    result = m.target.Invoke(m.id, m.name, kind, values);
  } catch (...) {
    writeBack();
    throw;
  }
  writeBack();
  return FromVariant(result);
}

// What reading a name gives: the value of a property without required
// arguments, or the member to call.
py::object Resolve(const Target& t, std::u16string_view name) {
  if (!t.iface) {
    auto* control = dynamic_cast<PropertyControl*>(t.object.get());
    if (control) {
      if (control->HasMethod(name)) {
        return py::cast(BoundMember{t, dispatch::kUnknownName, dispatch::Method, nullptr,
                                    std::u16string(name)});
      }
      if (!control->HasProperty(name)) NotFound(name);
      return FromVariant(dispatch::Invoke(t.object, name, dispatch::Get));
    }
    // Another control: a property when it reads, else a method.
    try {
      return FromVariant(dispatch::Invoke(t.object, name, dispatch::Get));
    } catch (const Failure& f) {
      if (f.Number() != err::MemberNotFound) throw;
      return py::cast(
          BoundMember{t, dispatch::kUnknownName, dispatch::Method, nullptr, std::u16string(name)});
    }
  }
  const DispId id = t.iface->GetIDsOfNames(name);
  if (id == dispatch::kUnknownName) NotFound(name);
  const Member* get = t.iface->Find(id, dispatch::Get);
  if (get && NoRequired(*get)) return FromVariant(t.Invoke(id, name, dispatch::Get, {}));
  const Member* m = get ? get : t.iface->Find(id, dispatch::Method);
  if (!m) NotFound(std::u16string(name) + u" (get)");
  return py::cast(BoundMember{t, id, m->kind, m, m->name});
}

// Writing a name: a set for an object (or None) where the member has one,
// else a let.
void Assign(const Target& t, std::u16string_view name, py::handle value) {
  const bool isObject = value.is_none() || py::isinstance(value, ModuleTypes().objectType);
  if (!t.iface) {
    std::vector<Arg> args{Arg(ToVariant(value))};
    if (isObject && value.is_none()) args[0] = Arg(Variant(ObjectRef()));
    dispatch::Invoke(t.object, name, isObject ? dispatch::Set : dispatch::Let, args);
    return;
  }
  const DispId id = t.iface->GetIDsOfNames(name);
  if (id == dispatch::kUnknownName) NotFound(name);
  const Member* set = t.iface->Find(id, dispatch::Set);
  const Member* let = t.iface->Find(id, dispatch::Let);
  const Member* m = isObject && set ? set : let ? let : set;
  if (!m) NotFound(std::u16string(name) + u" (let)");
  std::vector<Arg> args{Arg(ToVariant(value, m->parameters.empty() ? nullptr : &m->parameters[0]))};
  t.Invoke(id, name, m->kind, args);
}

py::list Names(const Interface* iface) {
  py::list out;
  std::u16string last;
  if (!iface) return out;
  for (const Member& m : iface->Members()) {
    if (m.name != last) out.append(FromText(m.name));
    last = m.name;
  }
  return out;
}

py::list Listing(const Interface& iface) {
  py::list out;
  for (const Member& m : iface.Members()) {
    py::dict entry;
    entry["id"] = m.id;
    entry["name"] = FromText(m.name);
    entry["kind"] = FromText(dispatch::KindName(m.kind));
    py::list params;
    for (const auto& p : m.parameters) {
      py::dict d;
      d["name"] = FromText(p.name);
      d["type"] = FromText(dispatch::TypeName(p.type));
      d["byref"] = p.byRef;
      d["optional"] = p.optional;
      if (p.optional) d["default"] = FromVariant(p.defaultValue);
      params.append(d);
    }
    entry["parameters"] = params;
    entry["result"] = FromText(dispatch::TypeName(m.result));
    entry["signature"] = FromText(dispatch::Signature(m));
    entry["description"] = FromText(m.description);
    out.append(entry);
  }
  return out;
}

std::u16string Describe(const Target& t) {
  if (t.iface) return t.iface->Describe();
  if (auto* c = dynamic_cast<PropertyControl*>(t.object.get())) {
    return c->TypeName() + u": a control, members by name";
  }
  return u"a control, members by name";
}

Target TargetOf(py::handle h) {
  if (py::isinstance<Form>(h)) {
    Target t;
    t.form = h.cast<Form&>().form;
    t.iface = &dispatch::ClassInterface();
    return t;
  }
  const Handle& handle = h.cast<Handle&>();
  return Target{nullptr, handle.object, handle.iface};
}

std::u16string MemberDoc(const BoundMember& m) {
  if (!m.info) return m.name + u"(...): a method of the control";
  return dispatch::Signature(*m.info) + u"\n\n" + m.info->description;
}

PropertyControlRef AsPropertyControl(const Handle& h) {
  auto c = std::dynamic_pointer_cast<PropertyControl>(h.object);
  if (!c)
    throw Failure(err::TypeMismatch, u"sqldb.Python", u"Type mismatch: not a headless control");
  return c;
}

// The Python error for the C++ exception being handled.
void SetPythonError() {
  try {
    throw;
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const py::builtin_exception& e) {
    e.set_error();
  } catch (const NameFailure& f) {
    py::object e = py::reinterpret_borrow<py::object>(ModuleTypes().memberNotFound)(
        f.Number(), FromText(f.Source()), FromText(f.Description()));
    PyErr_SetObject(ModuleTypes().memberNotFound.ptr(), e.ptr());
  } catch (const Failure& f) {
    py::object e = py::reinterpret_borrow<py::object>(ModuleTypes().failure)(
        f.Number(), FromText(f.Source()), FromText(f.Description()));
    PyErr_SetObject(ModuleTypes().failure.ptr(), e.ptr());
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "unknown C++ exception");
  }
}

PyTypeObject& Slots(py::handle type) { return *reinterpret_cast<PyTypeObject*>(type.ptr()); }

Target TargetOfSelf(Form& f) {
  Target t;
  t.form = f.form;
  t.iface = &dispatch::ClassInterface();
  return t;
}
Target TargetOfSelf(Handle& h) { return Target{nullptr, h.object, h.iface}; }

// Attribute reads and writes go to the dispatch table first, so that a
// member costs one name lookup (and no AttributeError raised and dropped, as
// a __getattr__ hook would); names of the Python object model (_x, __x__)
// and anything the table lacks go to the ordinary lookup.
template <class Self>
PyObject* GetAttribute(PyObject* self, PyObject* name) {
  try {
    if (!PyUnicode_Check(name)) return PyObject_GenericGetAttr(self, name);
    const std::u16string n = TextOf(name);
    if (Private(n)) return PyObject_GenericGetAttr(self, name);
    Self& native = py::handle(self).cast<Self&>();
    try {
      return Resolve(TargetOfSelf(native), n).release().ptr();
    } catch (const NameFailure&) {
      // Not a member: what a Python subclass defines, else the failure.
      if (PyObject* found = PyObject_GenericGetAttr(self, name)) return found;
      if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return nullptr;
      PyErr_Clear();
      throw;
    }
  } catch (...) {
    SetPythonError();
    return nullptr;
  }
}

template <class Self>
int SetAttribute(PyObject* self, PyObject* name, PyObject* value) {
  try {
    if (!PyUnicode_Check(name)) return PyObject_GenericSetAttr(self, name, value);
    const std::u16string n = TextOf(name);
    if (Private(n) || !value) return PyObject_GenericSetAttr(self, name, value);
    Self& native = py::handle(self).cast<Self&>();
    try {
      Assign(TargetOfSelf(native), n, value);
    } catch (const NameFailure&) {
      // Not a member: an attribute of a Python subclass, else the failure.
      if (PyObject_GenericSetAttr(self, name, value) == 0) return 0;
      if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
      PyErr_Clear();
      throw;
    }
    return 0;
  } catch (...) {
    SetPythonError();
    return -1;
  }
}

PyObject* MemberCall(PyObject* self, PyObject* args, PyObject* kwargs) {
  try {
    const BoundMember& m = py::handle(self).cast<const BoundMember&>();
    const Kind kind = m.kind == dispatch::Get ? dispatch::Method | dispatch::Get : m.kind;
    return Call(m, kind, py::reinterpret_borrow<py::tuple>(args), kwargs).release().ptr();
  } catch (...) {
    SetPythonError();
    return nullptr;
  }
}

// The default member: rs.Fields("Name"), errors(0), a control's value.
py::object CallDefault(Handle& self, py::tuple args, py::handle kwargs) {
  BoundMember member{Target{nullptr, self.object, self.iface}, dispatch::kDefaultMember,
                     dispatch::Method | dispatch::Get, nullptr, u""};
  if (self.iface) member.info = self.iface->Find(dispatch::kDefaultMember, member.kind);
  return Call(member, member.kind, std::move(args), kwargs);
}

PyObject* ObjectCall(PyObject* self, PyObject* args, PyObject* kwargs) {
  try {
    Handle& h = py::handle(self).cast<Handle&>();
    return CallDefault(h, py::reinterpret_borrow<py::tuple>(args), kwargs).release().ptr();
  } catch (...) {
    SetPythonError();
    return nullptr;
  }
}

}  // namespace

py::object WrapObject(const ObjectRef& object) {
  return py::cast(Handle{object, dispatch::InterfaceOf(*object)});
}

PYBIND11_MODULE(_native, m) {
  m.doc() = "sqldb: the form object and the platform objects through their dispatch tables.";
  py::module_ support = py::module_::import("sqldb._support");
  Types& types = ModuleTypes();
  types.empty = py::object(support.attr("Empty")).release();
  types.refType = py::object(support.attr("Ref")).release();
  types.failure = py::object(support.attr("Failure")).release();
  types.memberNotFound = py::object(support.attr("MemberNotFound")).release();
  types.decimal = py::object(py::module_::import("decimal").attr("Decimal")).release();
  py::module_ datetime = py::module_::import("datetime");
  types.datetime = py::object(datetime.attr("datetime")).release();
  types.date = py::object(datetime.attr("date")).release();

  // Failures raised in the functions pybind11 wraps (the presets, describe).
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const Failure&) {
      SetPythonError();
    }
  });

  py::class_<BoundMember> member(m, "Member", "A member bound to its object; call it.");
  member
      .def_property_readonly("__doc__",
                             [](const BoundMember& self) { return FromText(MemberDoc(self)); })
      .def_property_readonly("name", [](const BoundMember& self) { return FromText(self.name); })
      .def("__repr__", [](const BoundMember& self) {
        return FromText(u"<sqldb member " +
                        (self.info ? dispatch::Signature(*self.info) : self.name) + u">");
      });
  Slots(member).tp_call = &MemberCall;

  py::class_<Form> form(m, "clsSQLDB");
  form.def(py::init([] { return Form{std::make_shared<clsSQLDB>()}; }))
      .def("__dir__", [](Form&) { return Names(&dispatch::ClassInterface()); })
      .def("__repr__", [](Form& self) {
        return FromText(u"<sqldb.clsSQLDB " + self.form->TableName() + u">");
      });
  form.attr("__doc__") = FromText(u"The form object. Its members, by dispatch id:\n\n" +
                                  dispatch::ClassInterface().Describe());
  Slots(form).tp_getattro = &GetAttribute<Form>;
  Slots(form).tp_setattro = &SetAttribute<Form>;

  py::class_<Handle> object(
      m, "Object", "A connection, record set, field, error or control, reached by member name.");
  types.objectType = object;
  object
      .def("__getitem__",
           [](Handle& self, py::object key) {
             py::tuple args = py::isinstance<py::tuple>(key) ? py::tuple(key) : py::make_tuple(key);
             return CallDefault(self, args, py::handle());
           })
      .def("__len__",
           [](Handle& self) {
             return FromVariant(dispatch::Invoke(self.object, u"Count", dispatch::Get))
                 .cast<Py_ssize_t>();
           })
      .def("__iter__",
           [](Handle& self) {
             const int32_t n = dispatch::Invoke(self.object, u"Count", dispatch::Get).ToLong();
             py::list items;
             for (int32_t i = 0; i < n; ++i) {
               std::vector<Arg> args{Arg(Variant(i))};
               items.append(
                   FromVariant(dispatch::Invoke(self.object, u"Item", dispatch::Get, args)));
             }
             return py::iter(items);
           })
      .def("__eq__",
           [](Handle& self, py::handle other) {
             return py::isinstance<Handle>(other) && other.cast<Handle&>().object == self.object;
           })
      .def("__hash__", [](Handle& self) { return std::hash<Object*>()(self.object.get()); })
      .def("__dir__", [](Handle& self) { return Names(self.iface); })
      .def("__repr__", [](Handle& self) {
        std::u16string kind = self.iface ? self.iface->Name() : u"control";
        if (auto* c = dynamic_cast<PropertyControl*>(self.object.get())) {
          kind = c->TypeName();
          if (c->HasProperty(u"Name")) kind += u" " + c->Get(u"Name").ToText();
        }
        return FromText(u"<sqldb.Object " + kind + u">");
      });
  Slots(object).tp_getattro = &GetAttribute<Handle>;
  Slots(object).tp_setattro = &SetAttribute<Handle>;
  Slots(object).tp_call = &ObjectCall;
  PyType_Modified(&Slots(member));
  PyType_Modified(&Slots(form));
  PyType_Modified(&Slots(object));

  // The platform objects a script creates itself.
  m.def("_open_connection",
        [](py::handle text) { return WrapObject(Connection::Open(TextOf(text))); });
  m.def("_new_recordset", [] { return WrapObject(std::make_shared<Recordset>()); });

  // Headless controls from the presets.
  m.def("MakeTextBox", [](py::handle n) { return WrapObject(controls::MakeTextBox(TextOf(n))); });
  m.def("MakeLabel", [](py::handle n) { return WrapObject(controls::MakeLabel(TextOf(n))); });
  m.def("MakePictureBox",
        [](py::handle n) { return WrapObject(controls::MakePictureBox(TextOf(n))); });
  m.def("MakeCheckBox", [](py::handle n) { return WrapObject(controls::MakeCheckBox(TextOf(n))); });
  m.def("MakeListBox", [](py::handle n) { return WrapObject(controls::MakeListBox(TextOf(n))); });
  m.def("MakeComboBox", [](py::handle n) { return WrapObject(controls::MakeComboBox(TextOf(n))); });
  m.def("MakeCustomControl",
        [](py::handle n) { return WrapObject(controls::MakeCustomControl(TextOf(n))); });
  py::class_<controls::OptionGroup, std::shared_ptr<controls::OptionGroup>>(
      m, "OptionGroup", "The option buttons of one group: MakeOptionButton(group, index).")
      .def(py::init([](py::handle n) { return controls::OptionGroup::Make(TextOf(n)); }))
      .def_property_readonly("Name", [](controls::OptionGroup& g) { return FromText(g.Name()); });
  m.def("MakeOptionButton", [](const std::shared_ptr<controls::OptionGroup>& group, int16_t index) {
    return WrapObject(controls::MakeOptionButton(group, index));
  });
  m.def(
      "TypeText",
      [](Handle& control, py::handle text) {
        controls::TypeText(*AsPropertyControl(control), TextOf(text));
      },
      "Replaces a control's Text as a user typing does (cut to MaxLength).");
  m.def(
      "SetValue",
      [](Handle& control, py::handle name, py::handle value) {
        AsPropertyControl(control)->SetValue(TextOf(name), ToVariant(value));
      },
      "Stores a property of a headless control as the user would (a click, a choice).");

  m.def(
      "describe", [](py::handle target) { return FromText(Describe(TargetOf(target))); },
      "The dispatch table of a form object or object, one entry per line.");
  m.def(
      "members",
      [](py::handle target) {
        const Target t = TargetOf(target);
        return t.iface ? Listing(*t.iface) : py::list();
      },
      "The entries of the dispatch table as dicts (id, name, kind, parameters, result).");
  m.def(
      "class_members", [] { return Listing(dispatch::ClassInterface()); },
      "The entries of the form object's dispatch table.");
}

}  // namespace sqldb::python
