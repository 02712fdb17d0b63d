// Adding and updating rows, with the check that no other row has the key.
#include <optional>

#include "core/text.h"
#include "source/sql_composition.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {
constexpr int32_t kMaxCheckedKeyFields = 4;
}

std::u16string clsSQLDB::DescriptionOf(const Failure& failure) const {
  try {
    if (cnSource && cnSource->GetErrors().Count() > 0) {
      const ProviderError& first = cnSource->GetErrors().Item(0);
      if (first.number == 0 || first.number == failure.Number()) return first.description;
    }
  } catch (const Failure&) {
  }
  return failure.Description();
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

bool clsSQLDB::CheckDuplicateKey(bool bIsNew) {
  const int32_t upper = vIDName.UBound();
  if (upper < 0) return false;
  std::u16string criteria;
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
    criteria = detail::BuildKeyCriteria(sBaseWhere, vIDName, entered, settings_);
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
  lookup->Open(statement, cnSource, adOpenStatic, adLockReadOnly, adCmdText);
  bool taken = false;
  if (!lookup->IsBOF() && !lookup->IsEOF()) {
    if (bIsNew) {
      taken = true;
    } else {
      // The row found is the row being updated unless some key differs.
      Recordset& keys = Keys();
      for (int32_t i = 0; i <= upper && !taken; ++i) {
        const Comparison c = Compare(lookup->GetField(vIDName.At(i)).Value(),
                                     keys.GetField(vIDName.At(i)).Value());
        taken = c != Comparison::Equal && c != Comparison::NullSide;
      }
    }
  }
  lookup->Close();
  return taken;
}

bool clsSQLDB::Add() {
  RecoverState();
  if (CheckDuplicateKey(true)) {
    SetError(119, u"");
    return false;
  }
  Recordset& keys = Keys();
  if (!keys.Supports(adAddNew)) return false;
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
  Recordset& current = Current();
  try {
    current.AddNew();
    if (!WriteIn()) return false;  // the new row stays pending, the record says why
  } catch (const Failure& failure) {
    SetError(110, DescriptionOf(failure), failure);
    return false;
  }
  const int32_t upper = vIDName.UBound();
  std::vector<Variant> values;
  try {
    current.Update();
    for (int32_t i = 0; i <= upper; ++i) values.push_back(current.GetField(vIDName.At(i)).Value());
    if (upper < 0) {
      // Without key fields there is no key row to add; the row is fetched again.
      if (!SyncCurrent()) return false;
      RememberShown();  // the controls hold the saved row
      RecoverState();
      bDataChanged = true;
      return true;
    }
  } catch (const Failure& failure) {
    if (IsDuplicateKey(failure)) {
      SetError(113, u"編號已重複,無法再存檔了!", failure);
    } else {
      SetError(199, u"", failure);
    }
    try {
      current.CancelUpdate();
    } catch (const Failure&) {
    }
    return false;
  }
  try {
    keys.AddNew(vIDName, Variant(std::move(values)));
    if (!SyncCurrent()) return false;  // the row is saved; the record holds the failed fetch
  } catch (const Failure& failure) {
    SetError(199, failure.Description(), failure);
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
  RememberShown();  // the controls hold the saved row
  RecoverState();
  bDataChanged = true;
  return true;
}

bool clsSQLDB::Update() {
  RecoverState();
  if (CheckDuplicateKey(false)) {
    SetError(119, u"");
    return false;
  }
  Recordset& current = Current();
  if (!current.Supports(adUpdate)) return false;
  try {
    if (!WriteIn()) {
      current.CancelUpdate();  // nothing half-written stays behind
      return false;
    }
  } catch (const Failure& failure) {
    SetError(112, u"", failure);
    return false;
  }
  try {
    current.Update();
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
    // The edit stays pending: the controls and the row still hold it.
    if (IsDuplicateKey(failure)) {
      SetError(113, u"編號已重複,無法再存檔了!", failure);
    } else {
      SetError(199, u"", failure);
    }
    return false;
  }
  RememberShown();  // the controls hold the saved row
  RecoverState();
  bDataChanged = true;
  return true;
}

}  // namespace sqldb
