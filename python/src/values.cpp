#include "values.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "handles.h"

namespace sqldb::python {

Types& ModuleTypes() {
  static Types types;
  return types;
}

std::u16string TextOf(py::handle text) {
  if (!PyUnicode_Check(text.ptr())) throw py::type_error("a str is needed");
  if (PyUnicode_KIND(text.ptr()) == PyUnicode_1BYTE_KIND) {
    const auto* data = static_cast<const uint8_t*>(PyUnicode_DATA(text.ptr()));
    const Py_ssize_t n = PyUnicode_GET_LENGTH(text.ptr());
    return std::u16string(data, data + n);
  }
  py::object bytes = py::reinterpret_steal<py::object>(
      PyUnicode_AsEncodedString(text.ptr(), "utf-16-le", "surrogatepass"));
  if (!bytes) throw py::error_already_set();
  char* data = nullptr;
  Py_ssize_t size = 0;
  PyBytes_AsStringAndSize(bytes.ptr(), &data, &size);
  std::u16string out(static_cast<size_t>(size) / 2, u'\0');
  std::memcpy(out.data(), data, out.size() * 2);
  return out;
}

py::object FromText(std::u16string_view text) {
  int byteOrder = -1;  // little endian, as the code units lie in memory
  PyObject* s =
      PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(text.data()),
                            static_cast<Py_ssize_t>(text.size() * 2), "surrogatepass", &byteOrder);
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(s);
}

namespace {

[[noreturn]] void Mismatch(py::handle value) {
  throw Failure(err::TypeMismatch, u"sqldb.Python",
                u"Type mismatch: " + TextOf(py::str(py::type::handle_of(value).attr("__name__"))) +
                    u" has no Variant form");
}

bool IsObjectParameter(const dispatch::Parameter* p) {
  return p && (p->type == dispatch::Type::Object || p->type == dispatch::Type::Connection ||
               p->type == dispatch::Type::Recordset);
}

}  // namespace

Variant ToVariant(py::handle value, const dispatch::Parameter* parameter,
                  std::vector<GroupRef>* groups) {
  PyObject* o = value.ptr();
  const Types& t = ModuleTypes();
  if (o == Py_None) return IsObjectParameter(parameter) ? Variant(ObjectRef()) : Variant::Null();
  if (PyBool_Check(o)) return Variant(o == Py_True);
  if (PyLong_Check(o)) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow)
      throw Failure(err::Overflow, u"sqldb.Python", u"Overflow: the int is past 64 bits");
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
      return Variant(static_cast<int32_t>(v));
    }
    return Variant(static_cast<int64_t>(v));
  }
  if (PyFloat_Check(o)) return Variant(PyFloat_AS_DOUBLE(o));
  if (PyUnicode_Check(o)) return Variant(TextOf(value));
  if (py::isinstance(value, t.objectType)) {
    const Handle& handle = value.cast<Handle&>();
    if (groups && handle.object.group) groups->push_back(handle.object.group);
    return Variant(handle.object.ptr);
  }
  if (o == t.empty.ptr()) return Variant();
  if (PyList_Check(o) || PyTuple_Check(o)) {
    std::vector<Variant> elements;
    for (py::handle e : py::reinterpret_borrow<py::sequence>(value))
      elements.push_back(ToVariant(e, nullptr, groups));
    return Variant(std::move(elements));
  }
  if (py::isinstance(value, t.decimal)) {
    // Currency: four decimals, halves to the even neighbour. NaN is no
    // number at all; an infinity is past any range.
    if (value.attr("is_nan")().cast<bool>())
      throw Failure(err::TypeMismatch, u"sqldb.Python", u"Type mismatch: Decimal('NaN') is no number");
    // Past 10^15 it is past the Currency range; refused before its digits
    // are spelled out (Decimal('1E+999999999') has a billion).
    if (value.attr("is_infinite")().cast<bool>() || value.attr("adjusted")().cast<long>() > 15)
      throw Failure(err::Overflow, u"sqldb.Python", u"Overflow: past the Currency range");
    py::object scaled =
        value.attr("scaleb")(4).attr("to_integral_value")(py::arg("rounding") = "ROUND_HALF_EVEN");
    py::int_ whole(scaled);
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    if (overflow)
      throw Failure(err::Overflow, u"sqldb.Python", u"Overflow: past the Currency range");
    return Variant(CurrencyValue{v});
  }
  if (py::isinstance(value, t.datetime)) {
    const double second =
        value.attr("second").cast<int>() + value.attr("microsecond").cast<int>() / 1e6;
    return Variant(DateValue{
        DateSerialFromParts(value.attr("year").cast<int>(), value.attr("month").cast<int>(),
                            value.attr("day").cast<int>(), value.attr("hour").cast<int>(),
                            value.attr("minute").cast<int>(), second)});
  }
  if (py::isinstance(value, t.date)) {
    return Variant(DateValue{DateSerialFromParts(value.attr("year").cast<int>(),
                                                 value.attr("month").cast<int>(),
                                                 value.attr("day").cast<int>())});
  }
  if (py::isinstance(value, t.refType)) return ToVariant(value.attr("value"), parameter, groups);
  Mismatch(value);
}

py::object FromVariant(const Variant& v, const GroupRef& group) {
  switch (v.Type()) {
    case VarType::Empty:
      return py::reinterpret_borrow<py::object>(ModuleTypes().empty);
    case VarType::Null:
      return py::none();
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::LongLong:
      return py::int_(v.ToLongLong());
    case VarType::Single:
    case VarType::Double:
      return py::float_(v.ToDouble());
    case VarType::Boolean:
      return py::bool_(v.ToBoolean());
    case VarType::String:
      return FromText(v.Text());
    case VarType::Currency: {
      py::object d = ModuleTypes().decimal(py::int_(v.CurrencyScaled()));
      return d.attr("scaleb")(-4);
    }
    case VarType::Decimal:
      return ModuleTypes().decimal(py::str(ToUtf8(v.ToText())));
    case VarType::Date: {
      const double serial = v.DateSerial();
      const DateParts p = DatePartsFromSerial(serial);
      return ModuleTypes().datetime(p.year, p.month, p.day, p.hour, p.minute, p.second);
    }
    case VarType::Object: {
      if (v == Variant(ObjectRef())) return py::none();
      return WrapObject(v.AsObject(), group);
    }
    case VarType::Array: {
      py::list out;
      for (const Variant& e : v.Elements()) out.append(FromVariant(e, group));
      return out;
    }
  }
  return py::none();
}

}  // namespace sqldb::python
