#include "sqldb/property_control.h"

#include <cstdint>
#include <utility>

#include "platform/controls/control_values.h"

namespace sqldb {

using controls_internal::ControlFailure;
using controls_internal::SameName;

void ThrowMemberNotFound(std::u16string_view member) {
  throw ControlFailure(err::MemberNotFound, u"Object doesn't support this property or method: " +
                                                std::u16string(member));
}

PropertyControl::PropertyControl(std::u16string typeName, std::vector<Member> properties,
                                 std::vector<MethodDefinition> methods, int defaultIndex,
                                 Settings settings)
    : typeName_(std::move(typeName)),
      properties_(std::move(properties)),
      methods_(std::move(methods)),
      defaultIndex_(defaultIndex),
      settings_(std::move(settings)) {}

PropertyControl::Member* PropertyControl::FindProperty(std::u16string_view name) noexcept {
  return const_cast<Member*>(std::as_const(*this).FindProperty(name));
}

const PropertyControl::Member* PropertyControl::FindProperty(
    std::u16string_view name) const noexcept {
  if (lastFound_ < properties_.size() && SameName(properties_[lastFound_].definition.name, name)) {
    return &properties_[lastFound_];
  }
  for (size_t i = 0; i < properties_.size(); ++i) {
    if (SameName(properties_[i].definition.name, name)) {
      lastFound_ = i;
      return &properties_[i];
    }
  }
  return nullptr;
}

PropertyControl::Member& PropertyControl::RequireProperty(std::u16string_view name) {
  Member* m = FindProperty(name);
  if (!m) ThrowMemberNotFound(name);
  return *m;
}

bool PropertyControl::HasProperty(std::u16string_view name) const noexcept {
  return FindProperty(name) != nullptr;
}

bool PropertyControl::HasMethod(std::u16string_view name) const noexcept {
  for (const auto& m : methods_) {
    if (SameName(m.name, name)) return true;
  }
  return false;
}

const Variant& PropertyControl::StoredValue(std::u16string_view name) const {
  const Member* m = FindProperty(name);
  if (!m) ThrowMemberNotFound(name);
  return m->value;
}

void PropertyControl::SetValue(std::u16string_view name, Variant value) {
  RequireProperty(name).value = std::move(value);
}

Variant PropertyControl::Convert(const Member& member, const Variant& value) const {
  using namespace controls_internal;
  const PropertyDefinition& definition = member.definition;
  auto checkRange = [&](int32_t n) {
    if ((definition.min && n < *definition.min) || (definition.max && n > *definition.max)) {
      throw ControlFailure(err::InvalidPropertyValue, u"Invalid property value");
    }
  };
  switch (definition.kind) {
    case PropertyKind::Text:
      if (value.IsText()) return value;  // already its text form
      return TextOf(value, settings_);
    case PropertyKind::Integer: {
      const int16_t n = IntegerOf(value);
      checkRange(n);
      return n;
    }
    case PropertyKind::Long: {
      const int32_t n = LongOf(value);
      checkRange(n);
      return n;
    }
    case PropertyKind::Boolean:
      return BooleanOf(value);
    case PropertyKind::Object:
      if (!value.IsObject() && !value.IsNull()) {
        throw ControlFailure(err::TypeMismatch, u"Type mismatch");
      }
      return value;
    case PropertyKind::Any:
      break;
  }
  return value;
}

void PropertyControl::Assign(Member& member, const Variant& value) {
  if (member.definition.access == PropertyAccess::ReadOnly) {
    throw ControlFailure(err::PropertyReadOnly,
                         u"Property is read-only: " + member.definition.name);
  }
  const PropertyKind kind = member.definition.kind;
  const bool asGiven = kind == PropertyKind::Any || (kind == PropertyKind::Text && value.IsText());
  if (asGiven && !member.definition.put) {
    member.value = value;  // in place: the text's storage is reused
    return;
  }
  Variant converted = Convert(member, value);
  if (member.definition.put) member.definition.put(*this, converted);
  member.value = std::move(converted);
}

Variant PropertyControl::Get(std::u16string_view name) {
  Member& m = RequireProperty(name);
  if (m.definition.access == PropertyAccess::WriteOnly) ThrowMemberNotFound(name);
  if (m.definition.get) return m.definition.get(*this);
  return m.value;
}

bool PropertyControl::Holds(std::u16string_view name, const Variant& value) {
  const Member* m = FindProperty(name);
  if (!m || m->definition.access == PropertyAccess::WriteOnly) return false;
  if (m->definition.get) return Control::Holds(name, value);
  return m->value == value;
}

void PropertyControl::Put(std::u16string_view name, const Variant& value) {
  Assign(RequireProperty(name), value);
}

void PropertyControl::PutRef(std::u16string_view name, const Variant& object) {
  Member& m = RequireProperty(name);
  // Only a property that holds objects has a reference assignment.
  if (m.definition.kind != PropertyKind::Object && m.definition.kind != PropertyKind::Any) {
    ThrowMemberNotFound(name);
  }
  if (!object.IsObject() && !object.IsNull()) {
    throw ControlFailure(err::TypeMismatch, u"Type mismatch");
  }
  Assign(m, object);
}

Variant PropertyControl::GetDefault() {
  if (defaultIndex_ < 0) ThrowMemberNotFound(u"(default member)");
  return Get(properties_[static_cast<size_t>(defaultIndex_)].definition.name);
}

void PropertyControl::PutDefault(const Variant& value) {
  if (defaultIndex_ < 0) ThrowMemberNotFound(u"(default member)");
  Assign(properties_[static_cast<size_t>(defaultIndex_)], value);
}

Variant PropertyControl::Call(std::u16string_view name, const std::vector<Variant>& args) {
  for (auto& m : methods_) {
    if (SameName(m.name, name)) return m.call(*this, args);
  }
  ThrowMemberNotFound(name);
}

// Builder.

PropertyControl::Builder::Builder(std::u16string typeName) : typeName_(std::move(typeName)) {}

PropertyControl::Builder& PropertyControl::Builder::Property(PropertyDefinition definition) {
  properties_.push_back(std::move(definition));
  return *this;
}

PropertyControl::Builder& PropertyControl::Builder::Method(std::u16string name, MethodCall call) {
  methods_.push_back(MethodDefinition{std::move(name), std::move(call)});
  return *this;
}

PropertyControl::Builder& PropertyControl::Builder::Default(std::u16string name) {
  defaultName_ = std::move(name);
  return *this;
}

PropertyControl::Builder& PropertyControl::Builder::Window(HandleSource* handles) {
  window_ = true;
  handles_ = handles;
  return *this;
}

PropertyControl::Builder& PropertyControl::Builder::Options(const ControlOptions& options) {
  if (options.handles) handles_ = options.handles;
  if (options.settings) settings_ = *options.settings;
  return *this;
}

PropertyControlRef PropertyControl::Builder::Build() const {
  std::vector<Member> members;
  members.reserve(properties_.size() + 1);
  for (const auto& definition : properties_)
    members.push_back(Member{definition, definition.initial});
  if (window_) {
    members.push_back(Member{PropertyDefinition(u"hWnd", PropertyKind::Any).ReadOnly(), Variant()});
  }

  std::vector<std::u16string_view> names;
  for (const auto& m : members) names.push_back(m.definition.name);
  for (const auto& m : methods_) {
    if (!m.call) {
      throw ControlFailure(err::InvalidProcedureCall, u"Method without a body: " + m.name);
    }
    names.push_back(m.name);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) {
      throw ControlFailure(err::InvalidProcedureCall, u"A member of a control needs a name");
    }
    for (size_t j = 0; j < i; ++j) {
      if (SameName(names[i], names[j])) {
        throw ControlFailure(err::InvalidProcedureCall,
                             u"Member defined twice: " + std::u16string(names[i]));
      }
    }
  }

  int defaultIndex = -1;
  if (!defaultName_.empty()) {
    for (size_t i = 0; i < members.size(); ++i) {
      if (SameName(members[i].definition.name, defaultName_)) defaultIndex = static_cast<int>(i);
    }
    if (defaultIndex < 0) {
      throw ControlFailure(err::InvalidProcedureCall,
                           u"The default member is not a property: " + defaultName_);
    }
  }

  auto control =
      std::make_shared<PropertyControl>(typeName_, std::move(members), methods_, defaultIndex,
                                        settings_ ? *settings_ : DefaultSettings());
  if (window_) {
    const int64_t handle = handles_
                               ? handles_->Next()
                               : static_cast<int64_t>(reinterpret_cast<intptr_t>(control.get()));
    control->SetValue(u"hWnd", Variant(handle));
  }
  return control;
}

}  // namespace sqldb
