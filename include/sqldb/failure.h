// The one failure type of sqldb and the failure numbers it uses.
//
// Every error path throws sqldb::Failure. A guarded operation of clsSQLDB
// catches it and records its number in the error record; an unguarded one
// lets it reach the host, which reads Number(), Source() and Description().
// Anything thrown that is not a Failure is a bug.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "sqldb/export.h"

namespace sqldb {

// Failure numbers. The small ones are the platform's run-time errors, the
// 3xxx ones the record-set service's, the negative ones provider results.
namespace err {
inline constexpr int32_t Overflow = 6;
inline constexpr int32_t SubscriptOutOfRange = 9;
inline constexpr int32_t DivisionByZero = 11;
inline constexpr int32_t TypeMismatch = 13;
inline constexpr int32_t ObjectNotSet = 91;
inline constexpr int32_t InvalidUseOfNull = 94;
inline constexpr int32_t InvalidProcedureCall = 5;
inline constexpr int32_t MemberNotFound = 438;

// Record-set service.
inline constexpr int32_t InvalidArgument = 3001;     // bad argument, criterion that does not parse
inline constexpr int32_t NoCurrentRecord = 3021;     // BOF or EOF, or the row was deleted
inline constexpr int32_t FieldTooSmall = 3163;       // value too long for its column
inline constexpr int32_t IllegalOperation = 3219;    // not allowed in this state
inline constexpr int32_t FeatureNotAvailable = 3251; // the record set does not support it
inline constexpr int32_t ItemNotFound = 3265;        // no such field, property or error item
inline constexpr int32_t DataConversion = 3421;      // value of the wrong type for the column
inline constexpr int32_t ObjectClosed = 3704;        // the record set or connection is closed
inline constexpr int32_t ObjectOpen = 3705;          // the record set is already open
inline constexpr int32_t InvalidConnection = 3709;   // no usable connection

// Provider results (HRESULTs as signed 32-bit numbers).
inline constexpr int32_t ProviderFailed = -2147467259;     // 0x80004005, generic database error
inline constexpr int32_t DuplicateKey = -2147217887;       // 0x80040E21, key or unique violation
inline constexpr int32_t RowNotLocated = -2147217864;      // 0x80040E38, row changed or deleted by another user
inline constexpr int32_t DatabaseLocked = -2147217871;     // 0x80040E31, timed out waiting for a lock
inline constexpr int32_t ConnectionLost = -2147467260;     // 0x80004004, link to the server broken
}  // namespace err

class SQLDB_API Failure : public std::exception {
 public:
  Failure(int32_t number, std::u16string source, std::u16string description);

  int32_t Number() const noexcept { return number_; }
  // The component that raised the failure, e.g. u"sqldb.Variant".
  const std::u16string& Source() const noexcept { return source_; }
  const std::u16string& Description() const noexcept { return description_; }
  // The description in UTF-8, for logs and test output.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int32_t number_;
  std::u16string source_;
  std::u16string description_;
  std::string what_;
};

// UTF-16 <-> UTF-8 conversions used across the library (lone surrogates
// become U+FFFD; invalid UTF-8 bytes become U+FFFD).
SQLDB_API std::string ToUtf8(std::u16string_view text);
SQLDB_API std::u16string FromUtf8(std::string_view text);

}  // namespace sqldb
