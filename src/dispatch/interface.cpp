// An interface built from its table: name lookup, the choice of the entry of
// an id and kind, the arguments' defaults and counts, write-back, and the
// listing.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "dispatch/engine.h"

namespace sqldb::dispatch {

namespace detail {

void Fail(int32_t number, std::u16string description) {
  throw Failure(number, kSource, std::move(description));
}

void MemberNotFound(std::u16string_view name) {
  Fail(sqldb::err::MemberNotFound,
       u"Object doesn't support this property or method: " + std::u16string(name));
}

}  // namespace detail

namespace {

char16_t Fold(char16_t c) noexcept {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string Folded(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = Fold(c);
  return out;
}

// Compares an already folded name with a name to fold, as a < b.
bool FoldedLess(std::u16string_view folded, std::u16string_view name) noexcept {
  const size_t n = std::min(folded.size(), name.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t b = Fold(name[i]);
    if (folded[i] != b) return folded[i] < b;
  }
  return folded.size() < name.size();
}

bool FoldedEqual(std::u16string_view folded, std::u16string_view name) noexcept {
  if (folded.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (folded[i] != Fold(name[i])) return false;
  }
  return true;
}

std::u16string Number(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// A default value as the listing shows it.
std::u16string Literal(const Variant& value) {
  if (value.IsText()) return u"\"" + value.Text() + u"\"";
  if (value.Type() == VarType::Boolean) return value.ToBoolean() ? u"True" : u"False";
  if (value.IsEmpty()) return u"Empty";
  if (value.IsNull()) return u"Null";
  if (value.IsObject()) return u"Nothing";
  return value.ToText();
}

}  // namespace

std::u16string_view TypeName(Type type) {
  switch (type) {
    case Type::None:
      return u"";
    case Type::Text:
      return u"String";
    case Type::Boolean:
      return u"Boolean";
    case Type::Integer:
      return u"Integer";
    case Type::Long:
      return u"Long";
    case Type::Variant:
      return u"Variant";
    case Type::Object:
      return u"Object";
    case Type::Connection:
      return u"Connection";
    case Type::Recordset:
      return u"Recordset";
  }
  return u"";
}

std::u16string_view KindName(Kind kind) {
  switch (kind) {
    case Method:
      return u"method";
    case Get:
      return u"get";
    case Let:
      return u"let";
    case Set:
      return u"set";
  }
  return u"";
}

Interface::Impl::Impl(std::u16string interfaceName, std::vector<detail::Row> tableRows)
    : name(std::move(interfaceName)), rows(std::move(tableRows)) {
  // Rows of one id stand together; ids and names go one to one.
  std::stable_sort(rows.begin(), rows.end(), [](const detail::Row& a, const detail::Row& b) {
    return a.info.id < b.info.id;
  });
  for (size_t i = 0; i < rows.size(); ++i) {
    const Member& m = rows[i].info;
    members.push_back(m);
    if (m.id < 0) std::abort();
    if (byId.size() <= static_cast<size_t>(m.id))
      byId.resize(static_cast<size_t>(m.id) + 1, {0, 0});
    auto& slot = byId[static_cast<size_t>(m.id)];
    if (slot.second == 0) {
      slot.first = static_cast<int32_t>(i);
      names.emplace_back(Folded(m.name), m.id);
    } else if (Folded(rows[static_cast<size_t>(slot.first)].info.name) != Folded(m.name)) {
      std::abort();  // one id, two names
    }
    ++slot.second;
  }
  std::sort(names.begin(), names.end());
  for (size_t i = 1; i < names.size(); ++i) {
    if (names[i].first == names[i - 1].first) std::abort();  // one name, two ids
  }
}

DispId Interface::Impl::Lookup(std::u16string_view query) const noexcept {
  const auto it =
      std::lower_bound(names.begin(), names.end(), query,
                       [](const std::pair<std::u16string, DispId>& entry, std::u16string_view q) {
                         return FoldedLess(entry.first, q);
                       });
  if (it != names.end() && FoldedEqual(it->first, query)) return it->second;
  return kUnknownName;
}

const detail::Row* Interface::Impl::FindRow(DispId id, Kind kind) const noexcept {
  if (id < 0 || static_cast<size_t>(id) >= byId.size()) return nullptr;
  const auto [first, count] = byId[static_cast<size_t>(id)];
  for (int32_t i = first; i < first + count; ++i) {
    const detail::Row& row = rows[static_cast<size_t>(i)];
    if (row.info.kind & kind) return &row;
  }
  return nullptr;
}

Variant Interface::Impl::Call(void* self, DispId id, Kind kind, std::span<Arg> args) const {
  const detail::Row* row = FindRow(id, kind);
  if (!row) {
    if (id >= 0 && static_cast<size_t>(id) < byId.size() && byId[static_cast<size_t>(id)].second) {
      const Member& known = rows[static_cast<size_t>(byId[static_cast<size_t>(id)].first)].info;
      detail::MemberNotFound(known.name + u" (" + std::u16string(KindName(kind)) + u")");
    }
    detail::MemberNotFound(u"dispatch id " + Number(id));
  }
  const Member& member = row->info;
  const std::vector<Parameter>& params = member.parameters;
  if (args.size() > params.size()) {
    detail::Fail(err::WrongArgumentCount,
                 u"Wrong number of arguments or invalid property assignment: " + member.name +
                     u" takes " + Number(static_cast<int64_t>(params.size())));
  }
  std::array<Variant, detail::kMaxParameters> values;
  for (size_t i = 0; i < params.size(); ++i) {
    if (i < args.size() && args[i].Present()) {
      values[i] = args[i].Value();
    } else if (params[i].optional) {
      values[i] = params[i].defaultValue;
    } else {
      detail::Fail(err::ArgumentNotOptional,
                   u"Argument not optional: " + params[i].name + u" of " + member.name);
    }
  }
  auto writeBack = [&] {
    for (size_t i = 0; i < params.size() && i < args.size(); ++i) {
      if (row->writesBack[i] && args[i].Present()) args[i].Value() = std::move(values[i]);
    }
  };
  try {
    Variant result = row->call(self, values.data(), member);
    writeBack();
    return result;
  } catch (...) {
    writeBack();
    throw;
  }
}

std::unique_ptr<Interface> MakeInterface(std::u16string name, std::vector<detail::Row> rows) {
  return std::make_unique<Interface>(
      std::make_unique<Interface::Impl>(std::move(name), std::move(rows)));
}

Interface::Interface(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Interface::~Interface() = default;

const std::u16string& Interface::Name() const noexcept { return impl_->name; }
const std::vector<Member>& Interface::Members() const noexcept { return impl_->members; }
DispId Interface::GetIDsOfNames(std::u16string_view name) const noexcept {
  return impl_->Lookup(name);
}
const Member* Interface::Find(DispId id, Kind kind) const noexcept {
  const detail::Row* row = impl_->FindRow(id, kind);
  return row ? &impl_->members[static_cast<size_t>(row - impl_->rows.data())] : nullptr;
}

std::u16string Signature(const Member& m) {
  std::u16string out = m.name;
  if (m.kind == Method || !m.parameters.empty()) {
    out += m.kind == Method ? u"(" : u" = ";
    for (size_t i = 0; i < m.parameters.size(); ++i) {
      const Parameter& p = m.parameters[i];
      if (i) out += u", ";
      if (p.optional) out += u"[";
      if (p.byRef) out += u"ByRef ";
      out += p.name + u" As " + std::u16string(TypeName(p.type));
      if (p.optional) out += u" = " + Literal(p.defaultValue) + u"]";
    }
    if (m.kind == Method) out += u")";
  }
  if (m.result != Type::None) out += u" As " + std::u16string(TypeName(m.result));
  return out;
}

std::u16string Interface::Describe() const {
  std::u16string out = impl_->name + u"\n";
  for (const Member& m : impl_->members) {
    std::u16string id = Number(m.id);
    while (id.size() < 4) id.insert(id.begin(), u' ');
    std::u16string kind(KindName(m.kind));
    while (kind.size() < 7) kind += u' ';
    out += id + u" " + kind + u" " + Signature(m);
    if (!m.description.empty()) out += u"  ' " + m.description;
    out += u"\n";
  }
  return out;
}

}  // namespace sqldb::dispatch
