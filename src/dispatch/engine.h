// The machinery behind the dispatch tables: a table row is written once, as
// the member's name, id, kind, parameter names with their defaults and a
// description beside the C++ function it calls; the parameter and result
// types, the conversions of the arguments and the write-back of by-reference
// arguments all follow from that function's signature.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "sqldb/control.h"
#include "sqldb/dispatch.h"
#include "sqldb/recordset.h"

namespace sqldb::dispatch {

namespace detail {

inline constexpr char16_t kSource[] = u"sqldb.Dispatch";
inline constexpr size_t kMaxParameters = 8;

// Failure of the call itself (438, 449, 450, 13, 6), with this service's source.
[[noreturn]] void Fail(int32_t number, std::u16string description);
[[noreturn]] void MemberNotFound(std::u16string_view name);

// What a conversion needs to say which argument it was.
struct CallSite {
  const Member* member;
  size_t index;
};

// Argument conversions; a value that does not convert is failure 13 (6 when
// it overflows) naming the member and the parameter.
std::u16string TextArg(const Variant& value, const CallSite& site);
bool BooleanArg(const Variant& value, const CallSite& site);
int16_t IntegerArg(const Variant& value, const CallSite& site);
int32_t LongArg(const Variant& value, const CallSite& site);
// An object reference of class T, or none for Nothing; 13 for anything else.
ObjectRef ObjectArg(const Variant& value, const CallSite& site);
[[noreturn]] void WrongObject(const CallSite& site);

template <class T>
struct Conv;

template <>
struct Conv<std::u16string> {
  static constexpr Type type = Type::Text;
  static std::u16string From(const Variant& v, const CallSite& s) { return TextArg(v, s); }
  static Variant To(std::u16string v) { return Variant(std::move(v)); }
};
template <>
struct Conv<bool> {
  static constexpr Type type = Type::Boolean;
  static bool From(const Variant& v, const CallSite& s) { return BooleanArg(v, s); }
  static Variant To(bool v) { return Variant(v); }
};
template <>
struct Conv<int16_t> {
  static constexpr Type type = Type::Integer;
  static int16_t From(const Variant& v, const CallSite& s) { return IntegerArg(v, s); }
  static Variant To(int16_t v) { return Variant(v); }
};
template <>
struct Conv<int32_t> {
  static constexpr Type type = Type::Long;
  static int32_t From(const Variant& v, const CallSite& s) { return LongArg(v, s); }
  static Variant To(int32_t v) { return Variant(v); }
};
template <>
struct Conv<Variant> {
  static constexpr Type type = Type::Variant;
  static const Variant& From(const Variant& v, const CallSite&) { return v; }
  static Variant To(Variant v) { return v; }
};

template <class T>
constexpr Type ObjectType() {
  if constexpr (std::is_same_v<T, Connection>) {
    return Type::Connection;
  } else if constexpr (std::is_same_v<T, Recordset>) {
    return Type::Recordset;
  } else {
    return Type::Object;
  }
}
template <class T>
struct Conv<std::shared_ptr<T>> {
  static constexpr Type type = ObjectType<T>();
  static std::shared_ptr<T> From(const Variant& v, const CallSite& s) {
    ObjectRef object = ObjectArg(v, s);
    if (!object) return nullptr;
    auto typed = std::dynamic_pointer_cast<T>(std::move(object));
    if (!typed) WrongObject(s);
    return typed;
  }
  static Variant To(std::shared_ptr<T> v) { return Variant(ObjectRef(std::move(v))); }
};

// The interface of the objects of class T that a table hands out
// (Member::resultInterface); objects.h names the platform's own.
template <class T>
inline constexpr std::u16string_view kInterfaceOf = u"";
template <>
inline constexpr std::u16string_view kInterfaceOf<Connection> = u"Connection";
template <>
inline constexpr std::u16string_view kInterfaceOf<Recordset> = u"Recordset";

template <class R>
struct ResultInterface {
  static constexpr std::u16string_view name = u"";
};
template <class T>
struct ResultInterface<std::shared_ptr<T>> {
  static constexpr std::u16string_view name = kInterfaceOf<T>;
};

// Enumerations of the record-set service travel as Long.
template <class T>
requires std::is_enum_v<T>
struct Conv<T> {
  static constexpr Type type = Type::Long;
  static T From(const Variant& v, const CallSite& s) { return static_cast<T>(LongArg(v, s)); }
  static Variant To(T v) { return Variant(static_cast<int32_t>(v)); }
};

// The C++ function behind an entry: a member function of the class, or a
// captureless lambda taking the object first (for members that need a few
// lines).
template <class F>
struct Signature;
template <class C, class R, class... A>
struct Signature<R (C::*)(A...)> {
  using Class = C;
  using Result = R;
  using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};

template <class F>
struct LambdaSignature;
template <class L, class C, class R, class... A>
struct LambdaSignature<R (L::*)(C&, A...) const> : Signature<R (C::*)(A...)> {};

template <auto F>
struct MemberFunction {
  using S = Signature<decltype(F)>;
  template <class... X>
  static decltype(auto) Run(typename S::Class& object, X&... args) {
    return (object.*F)(args...);
  }
};
template <class L>
struct LambdaFunction {
  using S = LambdaSignature<decltype(&L::operator())>;
  template <class... X>
  static decltype(auto) Run(typename S::Class& object, X&... args) {
    return L{}(object, args...);
  }
};

// A parameter that the function can change: written back after the call.
template <class A>
constexpr bool kWritesBack =
    std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

template <class S, size_t I>
using ArgType = std::decay_t<std::tuple_element_t<I, typename S::Args>>;

using Thunk = Variant (*)(void* self, Variant* values, const Member& member);

template <class Fn, size_t... I>
Variant CallWith(void* self, Variant* values, const Member& member, std::index_sequence<I...>) {
  using S = typename Fn::S;
  using R = typename S::Result;
  auto& object = *static_cast<typename S::Class*>(self);
  // Converted in parameter order, held for the call.
  std::tuple<ArgType<S, I>...> locals{
      Conv<ArgType<S, I>>::From(values[I], CallSite{&member, I})...};
  auto writeBack = [&] {
    ((kWritesBack<std::tuple_element_t<I, typename S::Args>>
          ? void(values[I] = Conv<ArgType<S, I>>::To(std::get<I>(locals)))
          : void()),
     ...);
  };
  try {
    if constexpr (std::is_void_v<R>) {
      Fn::Run(object, std::get<I>(locals)...);
      writeBack();
      return Variant();
    } else {
      Variant result = Conv<std::decay_t<R>>::To(Fn::Run(object, std::get<I>(locals)...));
      writeBack();
      return result;
    }
  } catch (...) {
    writeBack();
    throw;
  }
}

template <class Fn>
Variant Call(void* self, Variant* values, const Member& member) {
  return CallWith<Fn>(self, values, member,
                      std::make_index_sequence<std::tuple_size_v<typename Fn::S::Args>>());
}

// One entry as it is kept: what the public Member says, and the call.
struct Row {
  Member info;
  Thunk call = nullptr;
  std::array<bool, kMaxParameters> writesBack{};
};

// A parameter as a table writes it: its name, whether the interface passes
// it by reference, and its default when it is optional.
struct Param {
  std::u16string name;
  bool byRef = false;
  std::optional<Variant> defaultValue;
};
inline Param In(std::u16string name) { return Param{std::move(name), false, std::nullopt}; }
inline Param Opt(std::u16string name, Variant value) {
  return Param{std::move(name), false, std::move(value)};
}
inline Param ByRef(std::u16string name) { return Param{std::move(name), true, std::nullopt}; }

template <class Fn>
Row MakeRow(std::u16string name, DispId id, Kind kind, std::vector<Param> params,
            std::u16string description) {
  using S = typename Fn::S;
  constexpr size_t arity = std::tuple_size_v<typename S::Args>;
  static_assert(arity <= kMaxParameters);
  Row row;
  row.info.name = std::move(name);
  row.info.id = id;
  row.info.kind = kind;
  row.info.description = std::move(description);
  if constexpr (std::is_void_v<typename S::Result>) {
    row.info.result = Type::None;
  } else {
    row.info.result = Conv<std::decay_t<typename S::Result>>::type;
    row.info.resultInterface = ResultInterface<std::decay_t<typename S::Result>>::name;
  }
  row.call = &Call<Fn>;
  if (params.size() != arity) std::abort();  // a table row that does not match its function
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((row.info.parameters.push_back(Parameter{std::move(params[I].name), Conv<ArgType<S, I>>::type,
                                              params[I].byRef, params[I].defaultValue.has_value(),
                                              params[I].defaultValue.value_or(Variant())}),
      row.writesBack[I] = kWritesBack<std::tuple_element_t<I, typename S::Args>>),
     ...);
  }
  (std::make_index_sequence<arity>());
  return row;
}

// A row for member function F. The parameter list names every parameter.
template <auto F>
Row Entry(std::u16string name, DispId id, Kind kind, std::vector<Param> params,
          std::u16string description) {
  return MakeRow<MemberFunction<F>>(std::move(name), id, kind, std::move(params),
                                    std::move(description));
}
// A row for a captureless lambda taking the object first.
template <class L>
Row Entry(std::u16string name, DispId id, Kind kind, std::vector<Param> params,
          std::u16string description, L) {
  return MakeRow<LambdaFunction<L>>(std::move(name), id, kind, std::move(params),
                                    std::move(description));
}

}  // namespace detail

struct Interface::Impl {
  Impl(std::u16string name, std::vector<detail::Row> rows);

  // Calls the entry of id and kind on self (an object of the table's class).
  Variant Call(void* self, DispId id, Kind kind, std::span<Arg> args) const;
  const detail::Row* FindRow(DispId id, Kind kind) const noexcept;
  DispId Lookup(std::u16string_view name) const noexcept;

  std::u16string name;
  std::vector<detail::Row> rows;
  std::vector<Member> members;
  // (folded name, id), sorted by folded name.
  std::vector<std::pair<std::u16string, DispId>> names;
  // Rows by id: the first row of each id, and how many follow it.
  std::vector<std::pair<int32_t, int32_t>> byId;
};

// Builds an interface from its rows.
std::unique_ptr<Interface> MakeInterface(std::u16string name, std::vector<detail::Row> rows);

}  // namespace sqldb::dispatch
