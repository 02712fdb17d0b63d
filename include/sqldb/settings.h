// Platform settings that the library does not read from the system.
//
// sqldb reads no files, environment or registry. What a desktop platform
// would take from the system (its ANSI code page, its date format, today's
// date) is an explicit value here, with the defaults documented below. A host
// passes Settings to clsSQLDB and to Connection::Open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sqldb/export.h"

namespace sqldb {

struct SQLDB_API Settings {
  // The ANSI code page in which column sizes of char and varchar columns are
  // counted. 950 (Traditional Chinese, Big5) by default; 936, 932, 949 and
  // 1252 are supported as well. Text is measured with glibc's iconv, a
  // character without a form in the code page counting as one byte.
  int codePage = 950;

  // Text forms of dates. Tokens: yyyy, mm (month), dd, hh, nn (minutes), ss;
  // anything else is copied. A date without a time of day uses dateFormat,
  // one with a time uses dateTimeFormat. The ISO defaults are read back by
  // every supported database.
  std::u16string dateFormat = u"yyyy-mm-dd";
  std::u16string dateTimeFormat = u"yyyy-mm-dd hh:nn:ss";

  // Today's date as a date serial (days since 1899-12-30, no time of day).
  // Empty means the local date of the system clock.
  std::function<double()> today;

  // Whether clsSQLDB::WriteIn writes the controls the user left alone when it
  // changes an existing row (Update).
  //
  // false (the default): a bound control that still holds exactly what the
  // object last put into it for the current row (Show, ClearRelative, the
  // column defaults) assigns nothing, whatever its field's type and whether
  // the field is Null; only what the user or the host changed is converted,
  // cut and assigned. A text that reads as the stored value at the precision
  // shown (a date-time shown at whole seconds, a number) is no change either.
  // Nothing the user did not change is ever written back.
  //
  // true: the older rule. Every binding is written by comparing its value
  // with the field's: a Null field receives what the control holds (the
  // empty text or 0 that Show put there for the Null), and a text for a
  // number or date field is always assigned, so a date-time loses what it
  // had below whole seconds. Only for hosts that rely on Update turning
  // Nulls into blanks and zeros.
  //
  // Adding a row (Add) writes every binding either way.
  bool writeUntouchedControls = false;

  // What clsSQLDB::WriteIn stores for a box the user emptied (a text box,
  // caption or custom control, kinds 1, 2 and 9, whose text is empty or
  // only blanks) bound to an integer, floating-point or Boolean column.
  //
  // false (the default): 0, or False, as the column's empty value; Show
  // shows a Null of these columns as 0 too.
  //
  // true: Null where the column takes Null (0 or False where it does not),
  // so that an optional number can be cleared from the form.
  //
  // Either way an emptied box of a date, currency or exact-decimal column
  // (or one bound with kind 0) stores Null where the column takes Null: no
  // date or amount reads from the empty text, so the box is refused (13,
  // type mismatch, with GetErrField naming the field) only where the column
  // is NOT NULL.
  bool emptiedBoxStoresNull = false;

  // Today's date by the clock above.
  double Today() const;
};

// The defaults, for conversions made without an explicit Settings.
SQLDB_API const Settings& DefaultSettings();

// The bytes text takes in the code page of settings (settings.codePage):
// what the size of a char or varchar column counts, and what
// clsSQLDB::LenC returns, without its limit of 32767. A character takes the
// bytes of its form in the code page (in 950, 2 for a Chinese character and
// 1 for ASCII); one without a form takes one byte, the substitute, and so
// does a pair of surrogates; counting stops at the first U+0000, as a C
// string's length does. For checking an entry as it is typed, with no
// clsSQLDB at hand. Failure 5 (invalid procedure call) for a code page that
// iconv does not know.
SQLDB_API int64_t ByteLength(std::u16string_view text,
                             const Settings& settings = DefaultSettings());

}  // namespace sqldb
