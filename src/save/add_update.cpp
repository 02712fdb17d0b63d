// Adding and updating rows, with the check that no other row has the key.
#include <optional>

#include "core/error_codes.h"
#include "core/text.h"
#include "source/sql_composition.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {
constexpr int32_t kMaxCheckedKeyFields = 4;

// Runs its action when the scope ends without Succeeded() (a False result
// or a failure passing through).
template <class F>
class UnlessSucceeded {
 public:
  explicit UnlessSucceeded(F action) : action_(std::move(action)) {}
  ~UnlessSucceeded() {
    if (!succeeded_) action_();
  }
  UnlessSucceeded(const UnlessSucceeded&) = delete;
  UnlessSucceeded& operator=(const UnlessSucceeded&) = delete;
  void Succeeded() { succeeded_ = true; }

 private:
  F action_;
  bool succeeded_ = false;
};

// Cancels the pending edit or new row of a record set, if it has one.
void CancelPending(Recordset* rs) noexcept {
  try {
    if (rs && rs->State() == adStateOpen && rs->EditMode() != adEditNone) rs->CancelUpdate();
  } catch (const Failure&) {
    // A record set that cannot cancel has nothing a later save could write.
  }
}
}  // namespace

void clsSQLDB::CancelPendingSave() noexcept {
  CancelPending(rsCurrent.get());
  CancelPending(rsKeys.get());
}

std::u16string clsSQLDB::DescriptionOf(const Failure& failure) const {
  const ProviderError* provider = ProviderErrorFor(failure);
  return provider ? provider->description : failure.Description();
}

bool clsSQLDB::IsDuplicateKey(const Failure& failure) const {
  if (failure.Number() == err::DuplicateKey) return true;
  try {
    return cnSource && cnSource->GetErrors().Count() > 0 &&
           cnSource->GetErrors().Item(0).nativeError == err::DuplicateKey;
  } catch (const Failure&) {
    return false;
  }
}

void clsSQLDB::RecordSavedButNotInStep(const Failure& failure) {
  SetError(kFailed, SavedButNotReadMessage(failure.Description()), failure);
}

void clsSQLDB::RecordSavedButNotFetched() {
  // The record holds the failed open of the fetch; its number stays.
  const Failure fetch(lErrNo, u"sqldb.clsSQLDB", sErrMsg);
  SetError(kFailed, SavedButNotReadMessage(sErrMsg), fetch);
}

void clsSQLDB::RecordCheckFailure(const Failure& failure) {
  // Nothing was written: the database's own description (a lock, a lost
  // connection, a lookup it refused) or the failure's.
  SetError(kFailed, DescriptionOf(failure), failure);
}

void clsSQLDB::RecordSaveFailure(const Failure& failure) {
  if (IsDuplicateKey(failure)) {
    SetError(kKeyTakenWhenStored, kKeyTakenWhenStoredMessage, failure);
  } else if (failure.Number() == err::ConnectionLost) {
    // The link broke while saving: the provider says whether the outcome is
    // known (a commit whose reply was lost may have been stored).
    SetError(kFailed, DescriptionOf(failure), failure);
  } else {
    SetError(kFailed, u"", failure);
  }
}

bool clsSQLDB::CheckDuplicateKey(bool bIsNew) {
  const int32_t upper = vIDName.UBound();
  if (upper < 0) return false;
  std::u16string criteria;
  std::vector<Variant> params;
  if (upper < kMaxCheckedKeyFields) {
    // The key the save will write: each key field as WriteIn will leave it,
    // converted as the record set converts it.
    std::vector<Variant> entered;
    try {
      for (int32_t i = 0; i <= upper; ++i) {
        entered.push_back(ValueToBeWritten(vIDName.At(i).ToText(settings_), bIsNew));
      }
    } catch (const Failure&) {
      return false;  // a key that cannot be written: WriteIn refuses it and says why
    }
    // A key with a Null part equals no other row's key.
    for (const Variant& value : entered) {
      if (value.IsNull()) return false;
    }
    std::vector<Variant> own;  // the updated row's key, as the database holds it
    if (!bIsNew) {
      Recordset& keys = Keys();
      Recordset& current = Current();
      const bool onRow = !current.IsBOF() && !current.IsEOF();
      for (int32_t i = 0; i <= upper; ++i) {
        own.push_back(keys.GetField(vIDName.At(i)).StoredValue());
        // A key field the save leaves as the row has it is looked up by its
        // stored value: the row's own text (SQLite's
        // '2024-01-01T10:00:00.5') need not be the text the value would be
        // written as, which another row may hold.
        Variant& value = entered[static_cast<size_t>(i)];
        if (onRow && value == current.GetField(vIDName.At(i)).Value()) value = own.back();
      }
    }
    // The entered values are bound, as the save binds them, and compared
    // by the database as it compares them with its keys (the blanks of a
    // char(n), its collation).
    const KeyParts& parts = KeyStatementParts();
    criteria = parts.standing;
    detail::AppendKeyTerms(criteria, parts.keys, entered.data(), params);
    if (!bIsNew) {
      // The row being updated is no other row: the database leaves out the
      // row of the key list's current key, found by the key as it holds it
      // (its own digits, the text of its date-time), so that only another
      // row with the entered key is found.
      std::u16string itself;
      detail::AppendKeyTerms(itself, parts.keys, own.data(), params);
      criteria += u" And Not (" + itself + u")";
    }
  }
  std::u16string statement;
  const size_t where = text::FindIgnoreCase(sRecordSource, u" Where ");
  const size_t order = text::FindIgnoreCase(sRecordSource, u" Order By ");
  if (where != std::u16string::npos) {
    statement = sRecordSource.substr(0, where + 1) + u" Where " + criteria;
  } else if (order != std::u16string::npos) {
    statement = sRecordSource.substr(0, order + 1) + u" Where " + criteria;
  } else {
    statement = sRecordSource + u" Where " + criteria;
  }
  auto lookup = std::make_shared<Recordset>();
  lookup->CursorLocation(adUseServer);
  lookup->Open(statement, params, cnSource, adOpenStatic, adLockReadOnly);
  const bool taken = !lookup->IsBOF() && !lookup->IsEOF();
  lookup->Close();
  return taken;
}

bool clsSQLDB::Add() {
  RecoverState();
  // Whatever way Add ends without saving, nothing it started stays pending.
  UnlessSucceeded cleanup([this] { CancelPendingSave(); });
  Recordset* listed = nullptr;
  try {
    if (RefuseUnwritableKey(true)) return false;
    if (CheckDuplicateKey(true)) {
      SetError(kKeyTaken);
      return false;
    }
    listed = &Keys();
    if (!listed->Supports(adAddNew)) return false;
  } catch (const Failure& failure) {
    RecordCheckFailure(failure);
    return false;
  }
  Recordset& keys = *listed;
  std::optional<Variant> savedBookmark;
  std::optional<int32_t> savedPosition;
  try {
    if (keys.Supports(adBookmark)) {
      savedBookmark = Variant(keys.Bookmark().ToLong());
    } else if (keys.Supports(adApproxPosition)) {
      savedPosition = keys.AbsolutePosition();
    }
  } catch (const Failure&) {
  }
  Recordset* started = nullptr;
  try {
    Recordset& current = Current();
    // An edit of the current row left pending (a direct WriteIn) holds what
    // the controls show for the new row: it is dropped, not saved into the
    // row the form stood on.
    CancelPending(&current);
    current.AddNew();
    started = &current;
    if (!WriteIn()) return false;  // the record says why; the new row is cancelled
  } catch (const Failure& failure) {
    SetError(kNewRowNotWritten, DescriptionOf(failure), failure);
    return false;
  }
  Recordset& current = *started;
  const int32_t upper = vIDName.UBound();
  std::vector<Variant> values;
  try {
    current.Update();
    for (int32_t i = 0; i <= upper; ++i) values.push_back(current.GetField(vIDName.At(i)).Value());
    if (upper < 0) {
      // Without key fields there is no key row to add; the row is fetched again.
      if (!SyncCurrent()) {
        RecordSavedButNotFetched();
        return false;
      }
      cleanup.Succeeded();
      RememberShown();  // the controls hold the saved row
      RecoverState();
      bDataChanged = true;
      return true;
    }
  } catch (const Failure& failure) {
    RecordSaveFailure(failure);
    return false;  // the new row is cancelled
  }
  // The row is saved; what follows brings the key list into step.
  try {
    keys.AddNew(vIDName, Variant(std::move(values)));
    if (!SyncCurrent()) {
      RecordSavedButNotFetched();
      return false;
    }
  } catch (const Failure& failure) {
    RecordSavedButNotInStep(failure);
    try {
      if (savedBookmark) {
        keys.Bookmark(*savedBookmark);
      } else if (savedPosition) {
        keys.AbsolutePosition(*savedPosition);
      }
    } catch (const Failure&) {
    }
    return false;
  }
  cleanup.Succeeded();
  RememberShown();  // the controls hold the saved row
  RecoverState();
  bDataChanged = true;
  return true;
}

bool clsSQLDB::Update() {
  RecoverState();
  // Whatever way Update ends without saving, its edit does not stay pending.
  UnlessSucceeded cleanup([this] { CancelPendingSave(); });
  Recordset* row = nullptr;
  try {
    if (RefuseUnwritableKey(false)) return false;
    row = &Current();
    // No row to write into (an empty source, a row another user deleted
    // and the form read again): nothing can be stored, whatever the
    // controls hold.
    if (row->IsBOF() || row->IsEOF()) {
      SetError(kFailed, u"",
               Failure(err::NoCurrentRecord, u"sqldb.clsSQLDB", u"There is no current row to update."));
      return false;
    }
    if (CheckDuplicateKey(false)) {
      SetError(kKeyTaken);
      return false;
    }
    if (!row->Supports(adUpdate)) return false;
  } catch (const Failure& failure) {
    RecordCheckFailure(failure);
    return false;
  }
  Recordset& current = *row;
  try {
    if (!WriteIn()) return false;  // the record says why; the edit is cancelled
  } catch (const Failure& failure) {
    SetError(kRowNotWritten, u"", failure);
    return false;
  }
  // Only a pending edit sends a statement: without one nothing is stored,
  // and a later failure must not say the row was.
  const bool storing = current.EditMode() != adEditNone;
  try {
    current.Update();
  } catch (const Failure& failure) {
    RecordSaveFailure(failure);  // the edit is cancelled; the controls still hold it
    return false;
  }
  try {
    Recordset& keys = Keys();
    bool keyChanged = false;
    const int32_t upper = vIDName.UBound();
    for (int32_t i = 0; i <= upper; ++i) {
      const Variant saved = current.GetField(vIDName.At(i)).Value();
      Field listed = keys.GetField(vIDName.At(i));
      const Comparison c = Compare(saved, listed.Value());
      if (c != Comparison::Equal && c != Comparison::NullSide) {
        listed.Value(saved);
        keyChanged = true;
      }
    }
    if (keyChanged) keys.Update();
  } catch (const Failure& failure) {
    if (storing) {
      RecordSavedButNotInStep(failure);
    } else {
      SetError(kFailed, u"", failure);
    }
    return false;
  }
  cleanup.Succeeded();
  RememberShown();  // the controls hold the saved row
  RecoverState();
  bDataChanged = true;
  return true;
}

}  // namespace sqldb
