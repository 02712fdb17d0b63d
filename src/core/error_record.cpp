// The error record: SetError, which keeps the fixed message of a code
// (core/error_codes.h), and the getters.
#include "core/error_codes.h"
#include "core/text.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {

void clsSQLDB::SetError(int16_t iErrCode, const std::u16string& sErrText) {
  const char16_t* fixed = FixedErrorMessageOf(iErrCode);
  sErrMsg = fixed ? std::u16string(fixed) : sErrText;
  lErrNo = iErrCode == kKeyTaken ? kKeyTakenNumber : 0;
  sErrField.clear();
}

void clsSQLDB::SetError(int16_t iErrCode, const std::u16string& sErrText, const Failure& handled) {
  SetError(iErrCode, sErrText);
  if (iErrCode != kKeyTaken) lErrNo = handled.Number();
}

void clsSQLDB::SetFieldError(int16_t iErrCode, const std::u16string& sErrText, const Failure& handled,
                             const std::u16string& sFieldName) {
  SetError(iErrCode, sErrText, handled);
  sErrField = sFieldName;
}

void clsSQLDB::RecoverState() {
  sErrMsg.clear();
  lErrNo = 0;
  sErrField.clear();
}

std::u16string clsSQLDB::GetErrMsg() const { return text::Trim(sErrMsg); }
int32_t clsSQLDB::GetErrNo() const { return lErrNo; }
std::u16string clsSQLDB::GetErrField() const { return sErrField; }

}  // namespace sqldb
