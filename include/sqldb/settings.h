// Platform settings that the library does not read from the system.
//
// sqldb reads no files, environment or registry. What a desktop platform
// would take from the system (its ANSI code page, its date format, today's
// date) is an explicit value here, with the defaults documented below. A host
// passes Settings to clsSQLDB and to Connection::Open.
#pragma once

#include <functional>
#include <string>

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

  // Today's date by the clock above.
  double Today() const;
};

// The defaults, for conversions made without an explicit Settings.
SQLDB_API const Settings& DefaultSettings();

}  // namespace sqldb
