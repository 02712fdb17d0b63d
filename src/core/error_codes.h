// The object's error codes, each with the message the error record receives.
//
// A code chooses the message; the number the record holds is the number of
// the failure being handled (0 when none is), except for kKeyTaken, which
// records kKeyTakenNumber. A code of the fixed-message table records its
// table text whatever the caller passes; for every other code the message is
// the caller's text, made by the functions below, so that no call site
// writes a message of its own. Hosts read these numbers and texts: each
// stays as it is, to the byte.
#pragma once

#include <cstdint>
#include <string>

#include "core/text.h"
#include "sqldb/failure.h"

namespace sqldb {

// RelativeObj: a binding could not be added. BindingNotAddedMessage.
inline constexpr int16_t kBindingNotAdded = 103;
// Add: starting the new row or writing the controls into it failed. The
// database's own description, else the failure's.
inline constexpr int16_t kNewRowNotWritten = 110;
// Update: writing the controls into the row failed. No message.
inline constexpr int16_t kRowNotWritten = 112;
// Add, Update: the database refused the stored row's key as taken.
// kKeyTakenWhenStoredMessage.
inline constexpr int16_t kKeyTakenWhenStored = 113;
// Execute: the statement failed, or its outcome is unknown.
// StatementNotRunMessage.
inline constexpr int16_t kStatementNotRun = 114;
// Add, Update: an entered key holds a unit no statement can carry.
// UnwritableKeyMessage.
inline constexpr int16_t kUnwritableKey = 118;
// Add, Update: the duplicate-key check found a stored row with the key.
inline constexpr int16_t kKeyTaken = 119;
// IsReadOnly: the object is read-only.
inline constexpr int16_t kReadOnly = 120;
// Delete: the key list holds no row after the deletion.
inline constexpr int16_t kNoRowsLeft = 121;
// Delete: the key list has no current row to delete.
inline constexpr int16_t kNoRowToDelete = 122;
// Move: a move to the next row passed the last one.
inline constexpr int16_t kPastLastRow = 123;
// Move: a move to the previous row passed the first one.
inline constexpr int16_t kBeforeFirstRow = 124;
// Move: the key list holds no rows.
inline constexpr int16_t kNoRowsToMove = 126;
// Move: the move failed. No message.
inline constexpr int16_t kMoveFailed = 127;
// ReAddItem: filling a list control failed. ListNotFilledMessage.
inline constexpr int16_t kListNotFilled = 128;
// Find: the search failed. The failure's description.
inline constexpr int16_t kSearchFailed = 129;
// SetDefaultValue: a control could not take its default.
// DefaultNotSetMessage.
inline constexpr int16_t kDefaultNotSet = 134;
// ReAddItem: the text a list control shows could not be read. No message.
inline constexpr int16_t kListTextNotRead = 135;
// The general code of every other failure and refusal; the message is the
// caller's (often none, or a description of the database's).
inline constexpr int16_t kFailed = 199;
// WriteIn: a value is too long for its field. ValueTooLongMessage.
inline constexpr int16_t kValueTooLong = 200;

// The number the record holds for kKeyTaken, in place of a failure's.
inline constexpr int32_t kKeyTakenNumber = -999;

// The codes whose message is fixed, with their messages.
struct FixedErrorMessage {
  int16_t code;
  const char16_t* message;
};
inline constexpr FixedErrorMessage kFixedErrorMessages[] = {
    {kKeyTaken, u"資料編號已重複, 不可存檔!"},
    {kReadOnly, u"Snapshot 型態之記錄集是無法修改的!"},
    {kNoRowsLeft, u"記錄集已無任何記錄囉!"},
    {kNoRowToDelete, u"記錄集原無任何記錄,刪除動作自動取消!"},
    {kPastLastRow, u"這是最後一筆記錄,無法再退後了!"},
    {kBeforeFirstRow, u"這是第一筆記錄,無法再前進了!"},
    {kNoRowsToMove, u""},
};

// The fixed message of a code, or nullptr when the caller's text stands.
constexpr const char16_t* FixedErrorMessageOf(int16_t code) {
  for (const FixedErrorMessage& m : kFixedErrorMessages) {
    if (m.code == code) return m.message;
  }
  return nullptr;
}

// The messages callers pass, fixed and composed.

// kKeyTakenWhenStored.
inline constexpr char16_t kKeyTakenWhenStoredMessage[] = u"編號已重複,無法再存檔了!";

// kFailed: the current row cannot be fetched by more key fields than its
// statement takes.
inline constexpr char16_t kTooManyKeyFieldsMessage[] = u"鍵值欄位超過 4 個,無法讀取目前記錄!";

// kStatementNotRun: the statement, what became of it, and why. An outcome
// that is unknown (the link broke while the statement was out) says so in
// place of "could not run", so that the host looks before it runs it again.
inline std::u16string StatementNotRunMessage(const std::u16string& statement, bool outcomeUnknown,
                                             const std::u16string& source,
                                             const std::u16string& description) {
  return u"SQL敘述: " + statement +
         (outcomeUnknown
              ? u"\r\n執行結果不明: 連線在執行中斷開, 敘述可能已經執行, 請先查看資料再決定是否重新執行!  "
              : u"\r\n無法執行!  ") +
         u"\r\n因為: " + source + u"發生\r\n" + description;
}

// kListNotFilled: the control being filled and the failure.
inline std::u16string ListNotFilledMessage(const std::u16string& controlName,
                                           const Failure& failure) {
  return u"整理" + controlName + u" 時發生錯誤!\r\n因為:" + failure.Source() + u"發生\r\n" +
         failure.Description();
}

// kBindingNotAdded: the control, its field and the failure.
inline std::u16string BindingNotAddedMessage(const std::u16string& controlName,
                                             const std::u16string& fieldName,
                                             const Failure& failure) {
  return controlName + u"與" + fieldName + u"無法對應加入陣列中!\r\n因為:" + failure.Source() +
         u"發生\r\n" + failure.Description();
}

// kDefaultNotSet: the control that refused its default.
inline std::u16string DefaultNotSetMessage(const std::u16string& controlName) {
  return u"資料未寫入記錄,因為:\r\n本物件不支援 " + controlName +
         u"此類的物件! 或是\r\n記錄集指標指向空記錄!";
}

// kValueTooLong: the field and its defined size, in bytes of the code page
// or, for a wide-text column, in characters.
inline std::u16string ValueTooLongMessage(const std::u16string& fieldName, long long definedSize,
                                          bool sizeInCharacters) {
  return u"「" + fieldName + u"」欄位內容太長,請減少至 " + text::Digits(definedSize) +
         (sizeInCharacters ? u"字元!" : u"位元組!");
}

// kUnwritableKey: the key field whose entered value cannot be stored.
inline std::u16string UnwritableKeyMessage(const std::u16string& fieldName) {
  return u"「" + fieldName + u"」的資料編號含有無法存檔的字元 (U+0000 或不成對的代理字元), 不可存檔!";
}

// kFailed, after a save stored the row and then could not bring the key
// list or the current row into step: what was done, then why.
inline std::u16string SavedButNotReadMessage(const std::u16string& description) {
  return u"資料已存檔,但無法重新讀取記錄: " + description;
}

// kFailed, after a delete removed the row from the table and then could not
// fetch the row that takes its place.
inline std::u16string DeletedButNoNeighbourMessage(const std::u16string& description) {
  return u"資料已刪除,但無法讀取相鄰記錄: " + description;
}

// The same for Delete(False), which removed only the key from the key list.
inline std::u16string KeyRemovedButNoNeighbourMessage(const std::u16string& description) {
  return u"資料已自記錄清單移除,但無法讀取相鄰記錄: " + description;
}

}  // namespace sqldb
