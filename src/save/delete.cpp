// Deleting the current row from the table and from the key list.
#include "core/error_codes.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
bool clsSQLDB::Delete(bool IsActual) {
  RecoverState();
  Recordset& keys = Keys();  // no key list: the failure reaches the caller
  if (keys.IsEOF()) {
    SetError(kNoRowToDelete);
    return false;
  }
  // A key list that cannot drop the key must not lose the row either.
  if (!keys.Supports(adDelete)) {
    const Failure failure(err::FeatureNotAvailable, u"sqldb.Recordset",
                          u"The key list was opened read-only: its rows cannot be deleted.");
    SetError(kFailed, failure.Description(), failure);
    return false;
  }
  bool tableChanged = false;
  if (IsActual) {
    try {
      // A pending edit of the row goes with it; a pending new row is not
      // the row being deleted.
      CancelPendingSave();
      Current().Delete(adAffectCurrent);
      tableChanged = true;
    } catch (const Failure& failure) {
      // The database refused (another user deleted the row or changed its
      // key, so that no row or several would go): nothing was deleted.
      SetError(kFailed, DescriptionOf(failure), failure);
      CancelPendingSave();
      FollowGoneRow();
      return false;
    }
  }
  try {
    keys.Delete(adAffectCurrent);
  } catch (const Failure& failure) {
    // A row gone from the table says so even when its key stays listed.
    SetError(kFailed,
             tableChanged ? DeletedButNoNeighbourMessage(failure.Description())
                          : failure.Description(),
             failure);
    keys.Cancel();
    CancelPendingSave();
    if (tableChanged) bDataChanged = true;
    return false;
  }
  bDataChanged = true;
  // From here on the row (or with IsActual False its key) is gone: a failure
  // says so, so that nobody deletes again what is deleted, nor the next row
  // in its place.
  auto goneBut = [tableChanged](const std::u16string& why) {
    return tableChanged ? DeletedButNoNeighbourMessage(why) : KeyRemovedButNoNeighbourMessage(why);
  };
  try {
    // With the list's only row gone the list is at its end already.
    if (!keys.IsEOF()) keys.MoveNext();
    if (keys.IsEOF()) {
      if (keys.RecordCount() > 0) {
        keys.MoveLast();  // the deleted row was the last one
      } else {
        SetError(kNoRowsLeft);  // the list is empty; the fetch below clears this
      }
    }
    if (!SyncCurrent()) {
      // The failed opening is recorded; the message adds what is gone.
      const Failure fetch(lErrNo, u"sqldb.clsSQLDB", sErrMsg);
      SetError(kFailed, goneBut(sErrMsg), fetch);
      return false;
    }
  } catch (const Failure& failure) {
    SetError(kFailed, goneBut(failure.Description()), failure);
    // Back onto a row of the list as the database has it now; the record
    // keeps the failure above whatever the recovery meets.
    const int32_t number = lErrNo;
    const std::u16string message = sErrMsg;
    try {
      if (ReloadKeys() && Keys().RecordCount() > 0) {
        Keys().MoveLast();
        SyncCurrent();
      }
    } catch (const Failure&) {
    }
    lErrNo = number;
    sErrMsg = message;
    return false;
  }
  RecoverState();
  return true;
}

void clsSQLDB::FollowGoneRow() {
  // The row of the current key is read again. When the database has no row
  // for the key any more, the key leaves the list and its neighbour becomes
  // current, as after a delete; otherwise the row shows what is stored. The
  // error record keeps the refusal that led here.
  const int32_t number = lErrNo;
  const std::u16string message = sErrMsg;
  try {
    if (FetchCurrent() && Current().IsEOF()) {
      Recordset& keys = Keys();
      keys.Delete(adAffectCurrent);
      bDataChanged = true;
      if (!keys.IsEOF()) keys.MoveNext();
      if (keys.IsEOF() && keys.RecordCount() > 0) keys.MoveLast();
      SyncCurrent();
    }
  } catch (const Failure&) {
  }
  lErrNo = number;
  sErrMsg = message;
}

}  // namespace sqldb
