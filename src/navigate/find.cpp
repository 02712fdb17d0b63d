// Searching the key list for a row by one column and a criterion.
#include "core/error_codes.h"
#include "core/text.h"
#include "platform/recordset/text_compare.h"
#include "source/sql_composition.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

constexpr int16_t kLikeMode = 8;

// The operator of a comparison mode; any mode not in the table is "=".
const char16_t* OperatorText(int16_t iCompareMode) {
  switch (iCompareMode) {
    case 1:
      return u" < ";
    case 3:
      return u" <= ";
    case 4:
      return u" > ";
    case 5:
      return u" <> ";
    case 6:
      return u" >= ";
    case kLikeMode:
      return u" Like ";
    default:
      return u" = ";
  }
}

// True when text is a number as criteria read one: an optional sign, digits
// with an optional decimal point (or a point and digits), an optional
// exponent. Anything else goes into a criterion only as a quoted value.
bool IsNumberLiteral(std::u16string_view text) {
  size_t i = 0;
  const auto digit = [&](size_t k) {
    return k < text.size() && text[k] >= u'0' && text[k] <= u'9';
  };
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  const size_t start = i;
  while (digit(i)) ++i;
  const bool whole = i > start;
  if (i < text.size() && text[i] == u'.') {
    ++i;
    if (!whole && !digit(i)) return false;
    while (digit(i)) ++i;
  } else if (!whole) {
    return false;
  }
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == text.size();
}

// A value typed for the search as the literal of a criterion: a number as
// written, anything else a quoted text.
std::u16string CriterionValue(std::u16string_view value, bool asNumber) {
  if (asNumber) return std::u16string(value);
  return detail::CriteriaLiteral(Variant(value));
}

}  // namespace

bool clsSQLDB::Find(const std::u16string& sFieldName, const std::u16string& sCriteria,
                    int16_t iCompareMode, int16_t iDirection, bool /*bAllCase*/) {
  RecoverState();
  std::u16string criterion;
  std::vector<Variant> was;  // the key of the row current before the search
  const RecordsetRef before = rsKeys;
  const RecordsetRef shown = rsCurrent;
  Variant mark;
  try {
    Recordset& keys = Keys();
    // Without a current key row (an empty key list) these reads fail, as
    // they do without key fields.
    const int32_t upper = vIDName.UBound();
    if (upper < 0) GetIDName(0);
    for (int32_t i = 0; i <= upper; ++i) was.push_back(keys.GetField(vIDName.At(i)).Value());
    was[0].ToText(settings_);
    mark = keys.Bookmark();
    // Ask for a local index on the searched column; it stays for later searches.
    Property optimize =
        keys.GetField(Variant(sFieldName)).GetProperties().Item(Variant(u"Optimize"));
    const Variant optimized = optimize.Value();
    if (!optimized.IsNull() && !optimized.ToBoolean()) optimize.Value(Variant(true));
    // The criterion is a value, never criteria syntax: a number goes in as
    // written for a number column, anything else quoted (its quotes
    // doubled). With Like it is a pattern (*, %, ?, _ and [...] are the
    // host's wildcards; the search runs on the key list, never in a
    // statement), and on a text column it matches anywhere in the value.
    const bool numeric = IsNumericField(sFieldName);
    std::u16string value = sCriteria;
    if (iCompareMode == kLikeMode && !numeric) value = detail::Enclose(value, u"*");
    criterion = sFieldName + OperatorText(iCompareMode) +
                CriterionValue(value, numeric && IsNumberLiteral(sCriteria));
  } catch (const Failure& failure) {
    SetError(kFailed, u"", failure);
    return false;
  }
  // A search that fails leaves the form exactly where it was: the key list
  // it had (a reloaded one may lack the row shown), on the row shown, and
  // the current row fetched for it, so that an edit saves that row.
  auto stay = [&] {
    rsKeys = before;
    rsCurrent = shown;
    try {
      before->Filter(u"");
      before->Bookmark(mark);
    } catch (const Failure&) {
    }
  };
  try {
    // Mode 2 and every direction but 0 find the first match from the top.
    const bool backward = iCompareMode != 2 && iDirection == 0;
    if (FindInKeys(criterion, backward)) {
      if (!FetchCurrent()) {  // the failed fetch is recorded
        stay();
        return false;
      }
      if (!Current().IsEOF()) return true;
      // Another user deleted the row or changed its key: the list is stale.
    }
    // A miss: load the key list again, so that rows other users added (and
    // not those they deleted) are searched, and search once more.
    if (!ReloadKeys()) {
      stay();
      return false;
    }
    if (FindInKeys(criterion, backward)) {
      if (!FetchCurrent()) {
        stay();
        return false;
      }
      if (!Current().IsEOF()) return true;
    }
    // Nothing matches: back to the row the user was on, in the reloaded list.
    if (!ReturnToKey(was)) {
      stay();  // its fetch failed, and the record says why
      return false;
    }
    RecoverState();
    return false;
  } catch (const Failure& failure) {
    SetError(kSearchFailed, failure.Description(), failure);
    stay();
    return false;
  }
}

bool clsSQLDB::FindInKeys(const std::u16string& sCriteria, bool bBackward) {
  Recordset& keys = Keys();
  keys.Filter(u"");  // on the first row
  if (bBackward) {
    if (keys.IsEOF()) return false;
    keys.MoveLast();
    keys.Find(sCriteria, 0, adSearchBackward);
  } else {
    keys.Find(sCriteria, 0, adSearchForward);
  }
  return !keys.IsEOF() && !keys.IsBOF();
}

bool clsSQLDB::ReloadKeys() {
  // The statement the list was opened with, which keeps a filter RecoverRS
  // added; sRecordSource for a list that is not open.
  const std::u16string statement =
      rsKeys && rsKeys->State() == adStateOpen ? rsKeys->Source() : sRecordSource;
  RecordsetRef fresh = OpenRecordset(statement, adLockOptimistic, adOpenStatic);
  if (!fresh) return false;  // the old list stays; the failed opening is recorded
  rsKeys = std::move(fresh);
  DetachKeys();
  return true;
}

bool clsSQLDB::ReturnToKey(const std::vector<Variant>& vKey) {
  PositionOnKey(vKey);
  return SyncCurrent();
}

void clsSQLDB::PositionOnKey(const std::vector<Variant>& vKey) {
  Recordset& keys = Keys();
  keys.Filter(u"");
  bool found = false;
  if (!vKey.empty() && !keys.IsEOF()) {
    const std::u16string criterion = GetIDName(0) + u" = " + detail::CriteriaLiteral(vKey[0]);
    keys.Find(criterion, 0, adSearchForward);
    while (!keys.IsEOF()) {
      // The rest of the key, compared as the database compares each column.
      found = true;
      for (size_t i = 1; i < vKey.size() && found; ++i)
        found = detail::SameAsStored(keys, vIDName.At(static_cast<int32_t>(i)), vKey[i]);
      if (found) break;
      keys.Find(criterion, 1, adSearchForward);
    }
  }
  if (!found && keys.RecordCount() > 0) keys.MoveFirst();
}

}  // namespace sqldb
