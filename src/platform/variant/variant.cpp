// Variant: construction, and access to what a variant holds.
#include "platform/variant/variant_internal.h"

namespace sqldb {

using namespace variant_detail;

Variant Variant::Null() {
  Variant v;
  // Only the kind marks a Null; the value keeps what the default constructor gave it and isn't to
  // be read.
  v.type_ = VarType::Null;
  return v;
}

// The elements sit behind a shared pointer, so several variants can hold one array; the writable
// At separates them.
Variant::Variant(std::vector<Variant> elements)
    : type_(VarType::Array),
      value_(std::make_shared<std::vector<Variant>>(std::move(elements))) {}

// Boolean counts as a number, while Date, Empty and numeric text don't.
bool Variant::IsNumber() const noexcept {
  switch (type_) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Byte:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Decimal:
    case VarType::Boolean:
      return true;
    default:
      return false;
  }
}

// Converts nothing: a number fails here, where ToText would write it out.
const std::u16string& Variant::Text() const {
  if (type_ != VarType::String) TypeMismatch();
  return std::get<std::u16string>(value_);
}

// Text already held is kept, not cleared, so the caller can reuse its storage but must overwrite
// the old content.
std::u16string& Variant::TextToFill() {
  if (type_ != VarType::String) {
    value_ = std::u16string();
    type_ = VarType::String;
  }
  return std::get<std::u16string>(value_);
}

const ObjectRef& Variant::AsObject() const {
  if (type_ != VarType::Object) TypeMismatch();
  const auto& object = std::get<ObjectRef>(value_);
  // A variant of kind Object may still hold an empty reference, which is a failure of its own.
  if (!object) Throw(err::ObjectNotSet, u"Object variable not set");
  return object;
}

double Variant::DateSerial() const {
  if (type_ != VarType::Date) TypeMismatch();
  return std::get<double>(value_);
}

int64_t Variant::CurrencyScaled() const {
  if (type_ != VarType::Currency) TypeMismatch();
  return std::get<int64_t>(value_);
}

// The highest index, not the count: 2 for three elements and -1 for an empty array.
int32_t Variant::UBound() const {
  if (type_ != VarType::Array) TypeMismatch();
  return static_cast<int32_t>(std::get<std::shared_ptr<std::vector<Variant>>>(value_)->size()) - 1;
}

const std::vector<Variant>& Variant::Elements() const {
  if (type_ != VarType::Array) TypeMismatch();
  return *std::get<std::shared_ptr<std::vector<Variant>>>(value_);
}

const Variant& Variant::At(int32_t index) const {
  const auto& elements = Elements();
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  if (index < 0 || static_cast<size_t>(index) >= elements.size()) {
    Throw(err::SubscriptOutOfRange, u"Subscript out of range");
  }
  return elements[static_cast<size_t>(index)];
}

Variant& Variant::At(int32_t index) {
  if (type_ != VarType::Array) TypeMismatch();
  auto& shared = std::get<std::shared_ptr<std::vector<Variant>>>(value_);
  if (index < 0 || static_cast<size_t>(index) >= shared->size()) {
    Throw(err::SubscriptOutOfRange, u"Subscript out of range");
  }
  // Comes after the index check, so a failed access copies nothing. Without the copy, a write
  // through the returned reference would change every variant sharing the array.
  if (shared.use_count() > 1) shared = std::make_shared<std::vector<Variant>>(*shared);  // copy on write
  return (*shared)[static_cast<size_t>(index)];
}

}  // namespace sqldb
