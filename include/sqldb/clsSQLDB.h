// clsSQLDB: the data-access object behind one database form.
//
// A host creates one instance per table that a form edits, names the table,
// its key fields, a standing filter and a sort order, hands over an open
// Connection and binds its controls. The object keeps a client-side list of
// the key columns of the matching rows (browsed, counted and searched
// locally) and fetches the full current row by key on every move.
//
// Failures: most operations record an error number and a Traditional
// Chinese message, read with GetErrNo and GetErrMsg, and return their
// failure result (False, 0, -1, the empty text or none). The operations
// documented as unguarded let a sqldb::Failure reach the host instead, with
// the error record untouched.
//
// An instance and the record sets it holds are used from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sqldb/control.h"
#include "sqldb/failure.h"
#include "sqldb/recordset.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb {

class clsSQLDB {
 public:
  // settings: the code page, date format and clock the object uses for
  // byte lengths, text forms of dates and today's date.
  explicit clsSQLDB(Settings settings = {});
  // Runs CloseDBObj, then releases the connection and the bound controls.
  ~clsSQLDB();
  clsSQLDB(const clsSQLDB&) = delete;
  clsSQLDB& operator=(const clsSQLDB&) = delete;

  // The table name, trimmed of spaces.
  std::u16string TableName() const;
  void TableName(const std::u16string& sTableName);

  // Free text kept for the host, trimmed of spaces.
  std::u16string Tag() const;
  void Tag(const std::u16string& sTag);

  // The key field name at Index (an Index past the last one reads the
  // first). Unguarded: a negative Index, or any Index when there are no key
  // fields, is failure 9; key fields that are not an array are failure 13.
  // The empty text before IDName has been set.
  std::u16string GetIDName(int16_t Index = 0) const;
  // The key fields: a zero-based array of field names, in key order; an
  // empty array means no key fields. Stored as given, unchecked.
  void IDName(const Variant& vIDName);

  // The standing filter, joined with " And " to the filter last given to
  // RecoverRS (no parentheses).
  std::u16string WhereClause() const;
  void WhereClause(const std::u16string& sWhereClause);

  // The sort order last given to RecoverRS, or the standing one. An order
  // that contains " Desc" (any case) reads as its part before that text
  // followed by " Desc".
  std::u16string OrderClause() const;
  void OrderClause(const std::u16string& sOrderClause);

  // Clears the error record.
  void RecoverState();

  // Closes and drops both record sets and resets the state; the connection,
  // the read-only flag, the bindings and Tag are kept. Always True.
  bool CloseDBObj();

  // The message of the error record, trimmed of spaces.
  std::u16string GetErrMsg() const;
  // The number of the error record: the number of the failure being handled,
  // 0 for a refused condition, -999 for a duplicate key found before saving.
  int32_t GetErrNo() const;

  // True once a record source has been opened or a row added, updated or
  // deleted; False again after the list controls have been refilled.
  bool IsDataChanged() const;

  // Bytes sSource takes in the code page of the settings. Unguarded:
  // failure 6 (overflow) above 32767 bytes.
  int16_t LenC(const std::u16string& sSource) const;

 private:
  friend class clsSQLDBTestPeer;

  void InitState();
  // Records code and message; with a failure being handled, its number.
  void SetError(int16_t iErrCode, const std::u16string& sErrText);
  void SetError(int16_t iErrCode, const std::u16string& sErrText, const Failure& handled);

  std::u16string LeftBytes(const std::u16string& sText, int16_t iMaxBytes) const;

  Settings settings_;

  // The instance's state, in the order the object's data model lists it.
  ConnectionRef cnSource;
  RecordsetRef rsCurrent;
  RecordsetRef rsKeys;
  int16_t bUpdatable = 0;
  std::vector<std::u16string> sBoundField;
  std::vector<ControlRef> oBoundControl;
  std::vector<int16_t> iBoundType;
  int16_t iBoundCount = 0;
  bool bDataChanged = false;
  std::u16string sErrMsg;
  int32_t lErrNo = 0;
  std::u16string sRecordSource;
  std::u16string sTableName;
  Variant vIDName;
  std::u16string sBaseWhere;
  std::u16string sExtraWhere;
  std::u16string sBaseOrder;
  std::u16string sExtraOrder;
  std::u16string sTag;
};

}  // namespace sqldb
