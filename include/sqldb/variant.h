// Variant: the tagged value that flows between the database, the object and
// the host's controls, with the platform's standard conversions.
//
// Conversions follow the usual rules of a business-form platform:
//  - to text: numbers in their shortest round-trip decimal form, Booleans as
//    "True"/"False", dates in the date format of the settings, Empty as the
//    empty text; a Null has no text (failure 94, "Invalid use of Null").
//  - to an integer width: the nearest integer, halves to the even neighbour
//    (2.5 -> 2, 3.5 -> 4); out of range is failure 6 ("Overflow"); a text that
//    is not a number is failure 13 ("Type mismatch"); Null is failure 94;
//    Empty is 0. ToLongLong reads a decimal text without an exponent digit by
//    digit, so every 64-bit integer typed as text reads exactly (through a
//    double, 9007199254740993 would become 9007199254740992).
//  - to Boolean: a number is True when non-zero; the texts "True"/"False" in
//    any letter case (and numeric texts); anything else is failure 13.
// Booleans are -1 (True) and 0 (False) as numbers.
//
// Decimal holds a number exactly, as its decimal digits, of any length: the
// value of a numeric or decimal column (numeric(20,0) past 2^53,
// numeric(30,10)), which a Double could only approximate. Its text is the
// plain decimal form, in full: an optional "-", the integer digits (no
// leading zeros, "0" when there are none), and, when the value has a
// fraction, "." and its digits without trailing zeros ("-12.5", "0.0001",
// "9007199254740993"; never an exponent). Two Decimals of the same value
// have the same text, so == compares values. Conversions from it are exact
// where the target can hold the value: to an integer width and to Currency
// with halves to the even neighbour (failure 6 out of range); to Double and
// Single the nearest one; to Date the nearest serial; to Boolean True when
// non-zero. ToDecimal makes one: from a text as written (blanks, sign,
// digits, a point, an exponent; failure 13 otherwise), from integers,
// Booleans and Currency exactly, from Single and Double their shortest
// round-trip digits (failure 6 for NaN and the infinities), from Empty 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sqldb/export.h"
#include "sqldb/settings.h"

namespace sqldb {

// Base of every shared object a Variant can hold: controls, record sets,
// fields, pictures. Identity is the identity of the object.
class SQLDB_API Object {
 public:
  virtual ~Object() = default;
};
using ObjectRef = std::shared_ptr<Object>;

// Type codes, numbered as the platform numbers them.
enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,  // 16-bit signed
  Long = 3,     // 32-bit signed
  Single = 4,
  Double = 5,
  Currency = 6,  // 64-bit, scaled by 10,000
  Date = 7,      // days since 1899-12-30 as a double
  String = 8,
  Decimal = 14,  // exact decimal digits (see the top of this file)
  Object = 9,
  Boolean = 11,
  Byte = 17,      // 8-bit unsigned
  LongLong = 20,  // 64-bit signed
  Array = 0x200C,
};

// Tags that select a constructor for values of the same C++ type.
struct CurrencyValue {
  int64_t scaled;  // value * 10,000
};
struct DateValue {
  double serial;  // days since 1899-12-30; the fraction is the time of day
};

class SQLDB_API Variant {
 public:
  Variant() = default;  // Empty
  static Variant Null();
  // A Decimal of the number the text writes (blanks, sign, digits with at
  // most one point, an optional exponent), exactly; failure 13 for any
  // other text.
  static Variant Decimal(std::u16string_view number);
  static Variant Decimal(std::string_view number);

  Variant(int16_t v) : type_(VarType::Integer), value_(int64_t{v}) {}
  Variant(int32_t v) : type_(VarType::Long), value_(int64_t{v}) {}
  Variant(int64_t v) : type_(VarType::LongLong), value_(v) {}
  Variant(uint8_t v) : type_(VarType::Byte), value_(int64_t{v}) {}
  Variant(float v) : type_(VarType::Single), value_(double{v}) {}
  Variant(double v) : type_(VarType::Double), value_(v) {}
  Variant(bool v) : type_(VarType::Boolean), value_(int64_t{v ? -1 : 0}) {}
  Variant(CurrencyValue v) : type_(VarType::Currency), value_(v.scaled) {}
  Variant(DateValue v) : type_(VarType::Date), value_(v.serial) {}
  Variant(std::u16string v) : type_(VarType::String), value_(std::move(v)) {}
  Variant(std::u16string_view v) : Variant(std::u16string(v)) {}
  Variant(const char16_t* v) : Variant(std::u16string(v)) {}
  Variant(ObjectRef v) : type_(VarType::Object), value_(std::move(v)) {}
  template <class T>
  Variant(std::shared_ptr<T> v) : Variant(std::static_pointer_cast<Object>(std::move(v))) {}
  // A zero-based array (upper bound size - 1).
  Variant(std::vector<Variant> elements);
  // A narrow string literal would otherwise become a Boolean.
  Variant(const char*) = delete;

  VarType Type() const noexcept { return type_; }
  bool IsEmpty() const noexcept { return type_ == VarType::Empty; }
  bool IsNull() const noexcept { return type_ == VarType::Null; }
  bool IsObject() const noexcept { return type_ == VarType::Object; }
  bool IsArray() const noexcept { return type_ == VarType::Array; }
  bool IsText() const noexcept { return type_ == VarType::String; }
  // Integer, Long, LongLong, Byte, Single, Double, Currency, Decimal or
  // Boolean.
  bool IsNumber() const noexcept;

  // Direct access; failure 13 when the variant holds another type.
  const std::u16string& Text() const;
  // The text to change in place: a String keeps its text (and the memory
  // it holds), any other value is first replaced by the empty String. For
  // code that fills the same value again and again without allocating.
  std::u16string& TextToFill();
  const ObjectRef& AsObject() const;  // failure 91 when not an object
  template <class T>
  std::shared_ptr<T> ObjectAs() const {
    return std::dynamic_pointer_cast<T>(AsObject());
  }
  // The Date serial of a Date value, the scaled integer of a Currency.
  double DateSerial() const;
  int64_t CurrencyScaled() const;

  // Arrays: zero-based. UBound is -1 for an empty array; failure 13 when the
  // variant is not an array; At with a bad index is failure 9.
  int32_t UBound() const;
  const Variant& At(int32_t index) const;
  Variant& At(int32_t index);
  const std::vector<Variant>& Elements() const;

  // Standard conversions (see the top of this file).
  std::u16string ToText(const Settings& settings = DefaultSettings()) const;
  // The same text written into `into` (replacing what it held, using its
  // memory); the same failures.
  void ToText(std::u16string& into, const Settings& settings = DefaultSettings()) const;
  int16_t ToInteger() const;
  int32_t ToLong() const;
  int64_t ToLongLong() const;
  uint8_t ToByte() const;
  float ToSingle() const;
  double ToDouble() const;
  CurrencyValue ToCurrency() const;
  DateValue ToDate(const Settings& settings = DefaultSettings()) const;
  bool ToBoolean() const;
  // A Decimal of the same value (see the top of this file).
  Variant ToDecimal() const;

  // Same type and same value (texts exactly; arrays element by element;
  // objects by identity; a NaN is the same value as a NaN). Not the
  // platform comparison: see Compare below.
  friend SQLDB_API bool operator==(const Variant& a, const Variant& b);
  // Exchanges the two values without copying or freeing a text.
  friend void swap(Variant& a, Variant& b) noexcept {
    std::swap(a.type_, b.type_);
    if (a.value_.index() == 3 && b.value_.index() == 3) {
      std::get<3>(a.value_).swap(std::get<3>(b.value_));  // two texts, the usual case
    } else {
      a.value_.swap(b.value_);
    }
  }

 private:
  VarType type_ = VarType::Empty;
  std::variant<std::monostate, int64_t, double, std::u16string, ObjectRef,
               std::shared_ptr<std::vector<Variant>>>
      value_;
};

// The numeric test: a Number, Empty (which reads as 0), or a text that
// parses as a number (optional blanks, sign, digits, one decimal point,
// exponent). The empty text, Null, dates and objects are not numeric.
SQLDB_API bool IsNumeric(const Variant& value);

// The platform comparison of two variants.
enum class Comparison {
  Less,
  Equal,
  Greater,
  Unequal,   // of kinds that never compare equal: a text and a number
  NullSide,  // one side (or both) is Null; callers apply their own rule
};
// Numbers (Booleans, currency, dates included) compare by value, texts
// exactly (code unit by code unit), a text never equals a number or a date,
// Empty compares as 0 with a number and as the empty text with a text.
// A NaN equals only a NaN and is greater than every other number (as
// PostgreSQL orders it), so a number typed over a stored NaN is a change.
// A Decimal compares exactly with a Decimal, an integer, a Boolean,
// Currency and Empty, and as the nearest Double with a Single, a Double or
// a Date (as databases compare a numeric with a floating-point value).
SQLDB_API Comparison Compare(const Variant& a, const Variant& b);

// Date serials from a calendar date and time, and back. Dates run from
// 0100-01-01 to 9999-12-31: DatePartsFromSerial of a serial outside them
// (NaN and the infinities included) is failure 6, and so are ToDate and
// ToText of a Date value outside them.
SQLDB_API double DateSerialFromParts(int year, int month, int day, int hour = 0, int minute = 0,
                           double second = 0);
struct DateParts {
  int year, month, day, hour, minute, second;
};
SQLDB_API DateParts DatePartsFromSerial(double serial);

// Text in the date format of the settings, or ISO forms; failure 13 otherwise.
SQLDB_API double ParseDateText(std::u16string_view text, const Settings& settings = DefaultSettings());

}  // namespace sqldb
