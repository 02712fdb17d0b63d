// Moving through the key list, positions and counts.
#include <optional>

#include "core/error_codes.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {

bool clsSQLDB::Move(int32_t lMoveTarget) {
  RecoverState();
  std::optional<FormPosition> before;
  try {
    Recordset& keys = Keys();
    if (keys.IsBOF() && keys.IsEOF()) {
      SetError(kNoRowsToMove);
      return false;
    }
    before = SavePosition();
    switch (lMoveTarget) {
      case 0:
        keys.MoveFirst();
        break;
      case -2:
        keys.MoveLast();
        break;
      case -1:
        keys.MoveNext();
        if (keys.IsEOF()) {
          keys.MoveLast();
          SetError(kPastLastRow);
          return false;
        }
        break;
      case -3:
        keys.MovePrevious();
        if (keys.IsBOF()) {
          keys.MoveFirst();
          SetError(kBeforeFirstRow);
          return false;
        }
        break;
      default:
        if (keys.Supports(adBookmark)) {
          keys.Move(lMoveTarget, keys.Bookmark());
          // Past an end: the last or the first row, as Move(-2) and Move(0).
          if (keys.IsEOF()) {
            keys.MoveLast();
          } else if (keys.IsBOF()) {
            keys.MoveFirst();
          }
        }
        break;
    }
    // A row that cannot be fetched fails the move: the form stays where it
    // was, with the failed open in the record.
    if (!SyncCurrent()) {
      RestorePosition(*before);
      return false;
    }
    return true;
  } catch (const Failure& failure) {
    SetError(kMoveFailed, u"", failure);
    // A key whose row cannot be asked for (a Null key): back to the row shown.
    if (before) RestorePosition(*before);
    return false;
  }
}

bool clsSQLDB::MoveTo(int32_t lTargetPos) {
  Recordset& keys = Keys();
  const int32_t count = keys.RecordCount();
  if (count == 0) throw Failure(err::DivisionByZero, u"sqldb.clsSQLDB", u"Division by zero");
  const FormPosition before = SavePosition();
  keys.Move(lTargetPos % count, Variant(int32_t{adBookmarkFirst}));
  // Past an end: the last or the first row, as Move(-2) and Move(0) would
  // go, clearing the error record as they do.
  if (keys.IsEOF()) {
    RecoverState();
    keys.MoveLast();
  } else if (keys.IsBOF()) {
    RecoverState();
    keys.MoveFirst();
  }
  if (!SyncCurrent()) {
    RestorePosition(before);
    return false;  // the record holds the failed open
  }
  return true;
}

int32_t clsSQLDB::GetRSCount() {
  RecoverState();
  if (!rsKeys) return 0;
  Recordset& keys = *rsKeys;
  try {
    if (keys.Supports(adApproxPosition)) return keys.RecordCount();
  } catch (const Failure&) {
  }
  try {
    if (keys.IsBOF() && keys.IsEOF()) return 0;
  } catch (const Failure&) {
  }
  // The counting walk skips failing steps, and ends at the first step that
  // cannot tell whether the end is reached or cannot move on.
  int32_t count = 0;
  try {
    keys.MoveFirst();
  } catch (const Failure&) {
  }
  for (;;) {
    try {
      if (keys.IsEOF()) break;
    } catch (const Failure&) {
      break;
    }
    ++count;
    try {
      keys.MoveNext();
    } catch (const Failure&) {
      break;
    }
  }
  try {
    keys.MoveFirst();
  } catch (const Failure&) {
  }
  return count;
}

int32_t clsSQLDB::GetRSPosition() const {
  int32_t result = -1;
  if (!rsKeys) return result;
  try {
    const Recordset& keys = *rsKeys;
    const CursorLocationEnum location = keys.CursorLocation();
    const CursorTypeEnum type = keys.CursorType();
    if ((location == adUseClient && type == adOpenStatic) ||
        (location == adUseServer && type == adOpenKeyset)) {
      return keys.AbsolutePosition();
    }
    const bool bof = keys.IsBOF(), eof = keys.IsEOF();
    if (bof && eof) return -1;
    if (bof) return -1;
    if (eof) return -2;
    result = keys.AbsolutePosition();
  } catch (const Failure&) {
  }
  return result;
}

bool clsSQLDB::IsZeroRecords() const {
  if (!rsCurrent) return true;
  if (rsCurrent->Supports(adApproxPosition)) return rsCurrent->RecordCount() == 0;
  return rsCurrent->IsBOF() && rsCurrent->IsEOF();
}

}  // namespace sqldb
