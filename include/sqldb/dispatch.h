// Late binding: the members of clsSQLDB and of the platform objects, reached
// by name and dispatch id.
//
// Hosts and scripts that cannot include the C++ headers reach an object the
// way a late-bound host does: GetIDsOfNames turns a member name into a
// dispatch id, Invoke calls the member with Variant arguments. One table per
// class lists every member once (name, id, kind, parameters with types,
// defaults and by-reference flags, a description); everything that reaches
// the object by name reads it.
//
// Dispatch ids of clsSQLDB are stable: each member has the 1-based position
// it has in the interface's member list (Refresh 1, RecoverRS 2, ... LenC 43;
// a property read and write share one id; ChangedFields 44 and
// HasUnsavedChanges 45 follow them), and a member added later takes
// the next free number. Interface::Describe lists them. Id 0 is the default
// member of the platform objects (a Field's Value, a Recordset's Fields, the
// Item of Fields and Errors, a control's value).
//
// Calls:
//  - Arguments come in parameter order. An absent argument (Arg()) or one
//    left off the end takes the parameter's default.
//  - Arguments convert to the parameter's type with the Variant conversions;
//    an object given for a text, number or Boolean stands for its default
//    member (a control's value). Objects travel as object references.
//  - A by-reference parameter that the member changes is written back into
//    its argument when the member returns or fails, as into the caller's
//    variable.
//  - Failures of the call itself carry the source u"sqldb.Dispatch": 438 for
//    an unknown name or id or a kind the member lacks, 449 for a missing
//    required argument, 450 for too many arguments, 13 for an argument that
//    does not convert (6 when it overflows). A failure inside the member
//    reaches the caller unchanged: the same number, source and description
//    as a direct call.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sqldb/clsSQLDB.h"
#include "sqldb/export.h"
#include "sqldb/variant.h"

namespace sqldb::dispatch {

using DispId = int32_t;
inline constexpr DispId kDefaultMember = 0;
inline constexpr DispId kUnknownName = -1;

// How a member is reached: a call, a property read, a property write of a
// value (let) or of an object reference (set). The numbers are the
// platform's invoke flags; a caller that cannot tell a call from a read
// passes Method | Get.
enum Kind : uint16_t { Method = 1, Get = 2, Let = 4, Set = 8 };
constexpr Kind operator|(Kind a, Kind b) {
  return static_cast<Kind>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}

// Parameter and result types.
enum class Type : uint8_t {
  None,  // no result
  Text,
  Boolean,
  Integer,  // 16-bit signed
  Long,     // 32-bit signed
  Variant,
  Object,  // any object reference (a host control)
  Connection,
  Recordset,
};
SQLDB_API std::u16string_view TypeName(Type type);
SQLDB_API std::u16string_view KindName(Kind kind);

struct Parameter {
  std::u16string name;
  Type type = Type::Variant;
  bool byRef = false;
  bool optional = false;
  Variant defaultValue;  // what an absent argument takes, when optional
};

// One entry of a table: a method, or one access (get, let, set) of a property.
struct Member {
  std::u16string name;
  DispId id = kUnknownName;
  Kind kind = Method;
  std::vector<Parameter> parameters;
  Type result = Type::None;
  std::u16string description;
  // For an object result, the name of the interface of the objects it hands
  // out ("Recordset", "Fields", "Field", ...), for hosts that type their
  // variables; empty when it may be any object or the result is no object.
  std::u16string resultInterface;
};

// One entry as the listing shows it: "Move(lMoveTarget As Long) As Boolean",
// "[Index As Integer = 0]" for an optional parameter, "ByRef " for a
// by-reference one, " = value" for the value of a let or set.
SQLDB_API std::u16string Signature(const Member& member);

// One argument of a call: a value, or absent (the parameter's default).
class Arg {
 public:
  Arg() = default;
  template <class T>
  requires std::constructible_from<Variant, T> Arg(T&& value)
      : value_(std::forward<T>(value)), present_(true) {}

  bool Present() const noexcept { return present_; }
  const Variant& Value() const noexcept { return value_; }
  Variant& Value() noexcept { return value_; }

 private:
  Variant value_;
  bool present_ = false;
};

// The members of one class.
class SQLDB_API Interface {
 public:
  struct Impl;
  explicit Interface(std::unique_ptr<Impl> impl);
  ~Interface();
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;

  // "_clsSQLDB", "Connection", "Recordset", "Fields", "Field", ...
  const std::u16string& Name() const noexcept;
  // Every entry, in the order of the interface.
  const std::vector<Member>& Members() const noexcept;
  // The id of a member name, matched without regard to ASCII letter case;
  // kUnknownName when the class has no such member.
  DispId GetIDsOfNames(std::u16string_view name) const noexcept;
  // The entry of an id that can be reached with kind (Method | Get finds
  // either), or nullptr.
  const Member* Find(DispId id, Kind kind) const noexcept;
  // Every entry on its own line: id, kind, name, parameters with types,
  // defaults and ByRef, result type, description.
  std::u16string Describe() const;

  const Impl& impl() const noexcept { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// clsSQLDB (its interface is _clsSQLDB).
SQLDB_API const Interface& ClassInterface();
SQLDB_API Variant Invoke(clsSQLDB& object, DispId id, Kind kind, std::span<Arg> args = {});
SQLDB_API Variant Invoke(clsSQLDB& object, std::u16string_view name, Kind kind,
                         std::span<Arg> args = {});

// The platform objects: Connection, Recordset, and the Fields, Field,
// Properties, Property, Errors and Error objects their members hand out.
// nullptr for an object without a table: a control, reached by member name
// (Get, Put, PutRef or Call of the control; id 0 is its default member).
SQLDB_API const Interface* InterfaceOf(const Object& object);
// The tables of the platform objects, in a fixed order: Connection,
// Recordset, Fields, Field, Properties, Property, Errors, Error.
SQLDB_API std::vector<const Interface*> PlatformInterfaces();
SQLDB_API Variant Invoke(const ObjectRef& object, DispId id, Kind kind, std::span<Arg> args = {});
SQLDB_API Variant Invoke(const ObjectRef& object, std::u16string_view name, Kind kind,
                         std::span<Arg> args = {});

// The failure numbers of a call that does not reach its member.
namespace err {
inline constexpr int32_t ArgumentNotOptional = 449;
inline constexpr int32_t WrongArgumentCount = 450;
}  // namespace err

}  // namespace sqldb::dispatch
