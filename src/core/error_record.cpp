// The error record: SetError with its fixed messages, and the getters.
#include "core/text.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

// The fixed message of a code, or nullptr when the caller's text stands.
const char16_t* FixedMessage(int16_t code) {
  switch (code) {
    case 119: return u"資料編號已重複, 不可存檔!";
    case 120: return u"Snapshot 型態之記錄集是無法修改的!";
    case 121: return u"記錄集已無任何記錄囉!";
    case 122: return u"記錄集原無任何記錄,刪除動作自動取消!";
    case 123: return u"這是最後一筆記錄,無法再退後了!";
    case 124: return u"這是第一筆記錄,無法再前進了!";
    case 126: return u"";
    default: return nullptr;
  }
}

constexpr int32_t kDuplicateFoundBeforeSaving = -999;

}  // namespace

void clsSQLDB::SetError(int16_t iErrCode, const std::u16string& sErrText) {
  const char16_t* fixed = FixedMessage(iErrCode);
  sErrMsg = fixed ? std::u16string(fixed) : sErrText;
  lErrNo = iErrCode == 119 ? kDuplicateFoundBeforeSaving : 0;
  sErrField.clear();
}

void clsSQLDB::SetError(int16_t iErrCode, const std::u16string& sErrText, const Failure& handled) {
  SetError(iErrCode, sErrText);
  if (iErrCode != 119) lErrNo = handled.Number();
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
