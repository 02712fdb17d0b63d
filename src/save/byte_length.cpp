// Byte-length measures of text in the code page of the settings.
#include "platform/codepage/codepage.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {

int16_t clsSQLDB::LenC(const std::u16string& sSource) const {
  return codepage::LenC(sSource, settings_);
}

std::u16string clsSQLDB::LeftBytes(const std::u16string& sText, int16_t iMaxBytes) const {
  return codepage::ByteMeasure::For(settings_.codePage).LeftBytes(sText, iMaxBytes);
}

}  // namespace sqldb
