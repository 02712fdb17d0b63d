// The Python module sqldb._native over the dispatch tables: the types
// sqldb.clsSQLDB, sqldb.Object and sqldb.Member, whose attribute reads, writes
// and calls go through members.h, and the functions that make the platform
// objects and headless controls. See python/README.md.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "handles.h"
#include "members.h"
#include "sqldb/property_control.h"
#include "sqldb/recordset.h"
#include "values.h"

namespace sqldb::python {
namespace {

using dispatch::Arg;
using dispatch::Interface;
using dispatch::Kind;
using dispatch::Member;

bool Private(std::u16string_view name) { return !name.empty() && name[0] == u'_'; }

py::dict Entry(const Member& m) {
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
    if (p.optional) d["default"] = FromVariant(p.defaultValue, nullptr);
    params.append(d);
  }
  entry["parameters"] = params;
  entry["result"] = FromText(dispatch::TypeName(m.result));
  entry["interface"] = FromText(m.resultInterface);
  entry["signature"] = FromText(dispatch::Signature(m));
  entry["description"] = FromText(m.description);
  return entry;
}

py::list Listing(const Interface& iface) {
  py::list out;
  for (const Member& m : iface.Members()) out.append(Entry(m));
  return out;
}

// The member names of a table, and the public names that the Python classes
// of the object add to the native type (sqldb.clsSQLDB.rows, ...).
py::list Names(const Interface* iface, py::handle self, py::handle nativeType) {
  py::list out;
  std::u16string last;
  if (iface) {
    for (const Member& m : iface->Members()) {
      if (m.name != last) out.append(FromText(m.name));
      last = m.name;
    }
  }
  py::list own = py::reinterpret_steal<py::list>(PyObject_Dir(py::type::handle_of(self).ptr()));
  if (!own) throw py::error_already_set();
  py::list native = py::reinterpret_steal<py::list>(PyObject_Dir(nativeType.ptr()));
  if (!native) throw py::error_already_set();
  py::set inherited(native);
  for (py::handle name : own) {
    if (!Private(TextOf(name)) && !inherited.contains(name)) out.append(name);
  }
  return out;
}

Target TargetOfSelf(Form& f) {
  Target t;
  t.form = f.form;
  t.iface = &dispatch::ClassInterface();
  t.raiseRefused = f.raiseRefused;
  return t;
}
Target TargetOfSelf(Handle& h) {
  Target t;
  t.object = h.object;
  t.iface = h.iface;
  return t;
}

Target TargetOf(py::handle h) {
  if (py::isinstance<Form>(h)) return TargetOfSelf(h.cast<Form&>());
  return TargetOfSelf(h.cast<Handle&>());
}

std::u16string Describe(const Target& t) {
  if (t.iface) return t.iface->Describe();
  if (auto* c = dynamic_cast<PropertyControl*>(t.object.get())) {
    return c->TypeName() + u": a control, members by name";
  }
  return u"a control, members by name";
}

std::u16string MemberDoc(const BoundMember& m) {
  if (!m.info) return m.name + u"(...): a method of the control";
  return dispatch::Signature(*m.info) + u"\n\n" + m.info->description;
}

PropertyControl& AsPropertyControl(const Handle& h) {
  auto* c = dynamic_cast<PropertyControl*>(h.object.get());
  if (!c)
    throw Failure(err::TypeMismatch, u"sqldb.Python", u"Type mismatch: not a headless control");
  return *c;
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

// Attribute reads and writes go to the dispatch table first, so that a
// member costs one name lookup; names of the Python object model (_x, __x__)
// and anything the table lacks go to the ordinary lookup, which finds what
// the Python class defines.
template <class Self>
PyObject* GetAttribute(PyObject* self, PyObject* name) {
  try {
    if (!PyUnicode_Check(name)) return PyObject_GenericGetAttr(self, name);
    const std::u16string n = TextOf(name);
    if (Private(n)) return PyObject_GenericGetAttr(self, name);
    Self& native = py::handle(self).cast<Self&>();
    if (py::object found = Resolve(TargetOfSelf(native), n)) return found.release().ptr();
    if (PyObject* found = PyObject_GenericGetAttr(self, name)) return found;
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return nullptr;
    PyErr_Clear();
    NotFound(n);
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
    if (Assign(TargetOfSelf(native), n, value)) return 0;
    // Not a member: an attribute of a Python subclass, else the failure.
    if (PyObject_GenericSetAttr(self, name, value) == 0) return 0;
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    NotFound(n);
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
  BoundMember member{TargetOfSelf(self), dispatch::kDefaultMember,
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

// Reads a property of an object with its group's lock held.
Variant Read(const Handle& h, std::u16string_view name, std::span<Arg> args = {}) {
  return InLibrary(h.object.group, {},
                   [&] { return dispatch::Invoke(h.object.ptr, name, dispatch::Get, args); });
}

// sqldb.OptionGroup: the buttons of a group share its lock group, since
// setting one button clears the others.
struct OptionGroupHandle {
  Held<controls::OptionGroup> buttons;
};

py::object NewControl(PropertyControlRef control) {
  return WrapObject(std::move(control), Group::Make());
}

}  // namespace

py::object WrapObject(const ObjectRef& object, const GroupRef& group) {
  Types& types = ModuleTypes();
  const dispatch::Interface* iface = dispatch::InterfaceOf(*object);
  Handle handle{Held<Object>(object, group ? group : Group::Make()), iface};
  py::handle cls = types.controlClass;
  if (iface) {
    cls = py::handle();
    for (const auto& [name, registered] : types.classes) {
      if (name == iface->Name()) cls = registered;
    }
  }
  if (!cls) return py::cast(std::move(handle));
  // An instance of the package's class, made without its own __new__ and
  // __init__ (sqldb.Recordset() makes a new record set).
  py::object instance = types.objectType.attr("__new__")(cls);
  types.objectType.attr("__init__")(instance);
  instance.cast<Handle&>() = std::move(handle);
  return instance;
}

PYBIND11_MODULE(_native, m) {
  m.doc() = "sqldb: the form object and the platform objects through their dispatch tables.";
  py::module_ support = py::module_::import("sqldb._support");
  Types& types = ModuleTypes();
  types.empty = py::object(support.attr("Empty")).release();
  types.refType = py::object(support.attr("Ref")).release();
  types.failure = py::object(support.attr("Failure")).release();
  types.memberNotFound = py::object(support.attr("MemberNotFound")).release();
  types.refusal = py::object(support.attr("refusal")).release();
  types.decimal = py::object(py::module_::import("decimal").attr("Decimal")).release();
  py::module_ datetime = py::module_::import("datetime");
  types.datetime = py::object(datetime.attr("datetime")).release();
  types.date = py::object(datetime.attr("date")).release();
  py::object signature = support.attr("member_signature");

  // Failures raised in the functions pybind11 wraps (the presets, describe).
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const Failure&) {
      SetPythonError();
    }
  });

  // The slots are set before the types are made ready, so that Python
  // subclasses (the package's classes) inherit them.
  py::class_<BoundMember> member(m, "Member", "A member bound to its object; call it.",
                                 py::custom_type_setup([](PyHeapTypeObject* heap) {
                                   heap->ht_type.tp_call = &MemberCall;
                                 }));
  member
      .def_property_readonly("__doc__",
                             [](const BoundMember& self) { return FromText(MemberDoc(self)); })
      .def_property_readonly("__signature__",
                             [signature](const BoundMember& self) {
                               return signature(self.info ? py::object(Entry(*self.info))
                                                          : py::object(py::none()));
                             })
      .def_property_readonly("name", [](const BoundMember& self) { return FromText(self.name); })
      .def("__repr__", [](const BoundMember& self) {
        return FromText(u"<sqldb member " +
                        (self.info ? dispatch::Signature(*self.info) : self.name) + u">");
      });

  py::class_<Form> form(m, "clsSQLDB", py::custom_type_setup([](PyHeapTypeObject* heap) {
                          heap->ht_type.tp_getattro = &GetAttribute<Form>;
                          heap->ht_type.tp_setattro = &SetAttribute<Form>;
                        }));
  form.def(py::init([] { return Form{}; }))
      .def_property(
          "_raise_refused", [](Form& self) { return self.raiseRefused; },
          [](Form& self, bool on) { self.raiseRefused = on; })
      .def("__dir__",
           [form = py::handle(form)](py::object self) {
             return Names(&dispatch::ClassInterface(), self, form);
           })
      .def("__repr__", [](Form& self) {
        const std::u16string table = InLibrary(self.form.group, {}, [&] {
          return self.form->TableName();
        });
        return FromText(u"<sqldb.clsSQLDB" + (table.empty() ? u"" : u" " + table) + u">");
      });
  form.attr("__doc__") = FromText(u"The form object. Its members, by dispatch id:\n\n" +
                                  dispatch::ClassInterface().Describe());

  py::class_<Handle> object(
      m, "Object", "A connection, record set, field, error or control, reached by member name.",
      py::custom_type_setup([](PyHeapTypeObject* heap) {
        heap->ht_type.tp_getattro = &GetAttribute<Handle>;
        heap->ht_type.tp_setattro = &SetAttribute<Handle>;
        heap->ht_type.tp_call = &ObjectCall;
      }));
  types.objectType = object;
  object.def(py::init<>())
      .def("__getitem__",
           [](Handle& self, py::object key) {
             py::tuple args = py::isinstance<py::tuple>(key) ? py::tuple(key) : py::make_tuple(key);
             return CallDefault(self, args, py::handle());
           })
      .def("__len__",
           [](Handle& self) { return FromVariant(Read(self, u"Count"), nullptr).cast<Py_ssize_t>(); })
      .def("__iter__",
           [](Handle& self) {
             const std::vector<Variant> items = InLibrary(self.object.group, {}, [&] {
               const int32_t n = dispatch::Invoke(self.object.ptr, u"Count", dispatch::Get).ToLong();
               std::vector<Variant> out;
               for (int32_t i = 0; i < n; ++i) {
                 std::vector<Arg> args{Arg(Variant(i))};
                 out.push_back(dispatch::Invoke(self.object.ptr, u"Item", dispatch::Get, args));
               }
               return out;
             });
             py::list list;
             for (const Variant& item : items) list.append(FromVariant(item, self.object.group));
             return py::iter(list);
           })
      .def("__eq__",
           [](Handle& self, py::handle other) {
             return py::isinstance<Handle>(other) &&
                    other.cast<Handle&>().object.get() == self.object.get();
           })
      .def("__hash__", [](Handle& self) { return std::hash<Object*>()(self.object.get()); })
      .def("__dir__",
           [](py::object self) {
             return Names(self.cast<Handle&>().iface, self, ModuleTypes().objectType);
           })
      .def("__repr__", [](py::object self) {
        Handle& h = self.cast<Handle&>();
        const std::u16string type = TextOf(py::type::handle_of(self).attr("__name__"));
        std::u16string text = u"<sqldb." + type;
        if (h.iface) {
          if (h.iface->Name() != type) text += u" " + h.iface->Name();
        } else if (auto* c = dynamic_cast<PropertyControl*>(h.object.get())) {
          text += u" " + c->TypeName();
          if (c->HasProperty(u"Name")) text += u" " + Read(h, u"Name").ToText();
        }
        return FromText(text + u">");
      });

  // An attribute write as the native types make it, for a Python class that
  // adapts a value first (sqldb.clsSQLDB takes a str as IDName).
  m.def("_set_attribute", [](py::handle self, py::handle name, py::handle value) {
    const int status = py::isinstance<Form>(self)
                           ? SetAttribute<Form>(self.ptr(), name.ptr(), value.ptr())
                           : SetAttribute<Handle>(self.ptr(), name.ptr(), value.ptr());
    if (status != 0) throw py::error_already_set();
  });

  // The package's class for the objects of an interface (the empty name: of
  // controls).
  m.def("_register_class", [](py::handle name, py::handle cls) {
    Types& t = ModuleTypes();
    const std::u16string n = TextOf(name);
    if (n.empty()) {
      t.controlClass = py::object(py::reinterpret_borrow<py::object>(cls)).release();
      return;
    }
    t.classes.emplace_back(n, py::object(py::reinterpret_borrow<py::object>(cls)).release());
  });

  // The platform objects a script creates itself. Opening may wait for a
  // server (30 seconds at most), so it runs without the interpreter lock.
  m.def("_open_connection", [](py::handle text) {
    const std::u16string connectionString = TextOf(text);
    ConnectionRef connection;
    {
      py::gil_scoped_release unlocked;
      connection = Connection::Open(connectionString);
    }
    return WrapObject(connection, Group::Make());
  });
  m.def("_new_recordset", [] { return WrapObject(std::make_shared<Recordset>(), Group::Make()); });

  // Headless controls from the presets.
  m.def("MakeTextBox", [](py::handle n) { return NewControl(controls::MakeTextBox(TextOf(n))); });
  m.def("MakeLabel", [](py::handle n) { return NewControl(controls::MakeLabel(TextOf(n))); });
  m.def("MakePictureBox",
        [](py::handle n) { return NewControl(controls::MakePictureBox(TextOf(n))); });
  m.def("MakeCheckBox", [](py::handle n) { return NewControl(controls::MakeCheckBox(TextOf(n))); });
  m.def("MakeListBox", [](py::handle n) { return NewControl(controls::MakeListBox(TextOf(n))); });
  m.def("MakeComboBox", [](py::handle n) { return NewControl(controls::MakeComboBox(TextOf(n))); });
  m.def("MakeCustomControl",
        [](py::handle n) { return NewControl(controls::MakeCustomControl(TextOf(n))); });
  py::class_<OptionGroupHandle>(
      m, "OptionGroup", "The option buttons of one group: MakeOptionButton(group, index).")
      .def(py::init([](py::handle n) {
        return OptionGroupHandle{{controls::OptionGroup::Make(TextOf(n)), Group::Make()}};
      }))
      .def_property_readonly("Name",
                             [](OptionGroupHandle& g) { return FromText(g.buttons->Name()); });
  m.def("MakeOptionButton", [](OptionGroupHandle& group, int16_t index) {
    PropertyControlRef button = InLibrary(group.buttons.group, {}, [&] {
      return controls::MakeOptionButton(group.buttons.ptr, index);
    });
    return WrapObject(std::move(button), group.buttons.group);
  });
  m.def(
      "TypeText",
      [](Handle& control, py::handle text) {
        const std::u16string typed = TextOf(text);
        PropertyControl& c = AsPropertyControl(control);
        InLibrary(control.object.group, {}, [&] { controls::TypeText(c, typed); });
      },
      "Replaces a control's Text as a user typing does (cut to MaxLength).");
  m.def(
      "SetValue",
      [](Handle& control, py::handle name, py::handle value) {
        const std::u16string member = TextOf(name);
        std::vector<GroupRef> joins;
        Variant v = ToVariant(value, nullptr, &joins);
        PropertyControl& c = AsPropertyControl(control);
        InLibrary(control.object.group, joins, [&] { c.SetValue(member, std::move(v)); });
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
  m.def(
      "_interfaces",
      [] {
        py::dict out;
        out[FromText(dispatch::ClassInterface().Name())] = Listing(dispatch::ClassInterface());
        for (const Interface* iface : dispatch::PlatformInterfaces())
          out[FromText(iface->Name())] = Listing(*iface);
        return out;
      },
      "Every dispatch table by interface name: the form object's (_clsSQLDB) and the "
      "platform objects'.");
}

}  // namespace sqldb::python
