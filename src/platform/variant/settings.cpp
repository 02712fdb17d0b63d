/*
 * Supplies today's date serial, from the today callback when one is set and otherwise from the
 * local clock, and shared default settings.
 */
#include "sqldb/settings.h"

#include <ctime>

#include "sqldb/variant.h"

namespace sqldb {

double Settings::Today() const {
  if (today) return today();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateSerialFromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

const Settings& DefaultSettings() {
  static const Settings defaults;
  return defaults;
}

}  // namespace sqldb
