// The public operations that open, re-filter, refresh and re-read the
// record source.
#include "core/text.h"
#include "source/sql_composition.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

// The failure of an open that ReopenKeys recorded, raised for its unguarded
// callers: the provider's own number, source and description (a lost
// connection stays a lost connection), else what the record holds.
[[noreturn]] void RaiseFailedOpen(const ConnectionRef& cn, int32_t number, const std::u16string& message) {
  if (cn && cn->GetErrors().Count() > 0) {
    const ProviderError& first = cn->GetErrors().Item(0);
    throw Failure(first.number != 0 ? first.number : number, first.source, first.description);
  }
  throw Failure(number, u"sqldb.clsSQLDB", message);
}

}  // namespace

bool clsSQLDB::OpenRSObj(ConnectionRef& cnSrc, const std::u16string& /*sRecordsrc*/,
                         int16_t iRecordType) {
  cnSource = cnSrc;
  const std::u16string where = detail::JoinFilters(sBaseWhere, sExtraWhere, /*check=*/true);
  const std::u16string statement =
      detail::ApplyTop1(vIDName.UBound() < 0 ? detail::FirstRowSql(KeyStatementParts().table, where, OrderClause())
                                             : KeyListStatement(where));
  rsKeys = OpenRecordset(statement, adLockOptimistic, adOpenStatic);
  if (!rsKeys) return false;
  rsKeys->ActiveConnection(nullptr);
  if (!SyncCurrent()) return false;
  bUpdatable = iRecordType;
  bDataChanged = true;
  sRecordSource = statement;
  iBoundCount = 0;
  sBoundField.assign(1, std::u16string());
  oBoundControl.assign(1, nullptr);
  iBoundType.assign(1, 0);
  RecoverState();
  return true;
}

bool clsSQLDB::GetAllID() {
  if (!text::ContainsIgnoreCase(Keys().Source(), u"Select Top ")) return true;
  const std::u16string where = detail::JoinFilters(sBaseWhere, sExtraWhere, /*check=*/true);
  const std::u16string statement = vIDName.UBound() < 0
                                       ? detail::WholeRowSql(KeyStatementParts().table, where, OrderClause())
                                       : KeyListStatement(where);
  RecordsetRef keys = OpenRecordset(statement, adLockOptimistic, adOpenStatic);
  if (!keys) return false;
  rsKeys = std::move(keys);
  rsKeys->ActiveConnection(nullptr);
  sRecordSource = rsKeys->Source();
  DetachKeys();
  return true;
}

bool clsSQLDB::ReopenKeys(const std::u16string& sWhereClause, const std::u16string& sOrderClause) {
  // A filter that cannot stand in its parentheses is refused before
  // anything changes.
  const std::u16string extra = text::Trim(sWhereClause);
  const std::u16string where = detail::JoinFilters(sBaseWhere, extra, /*check=*/true);
  sExtraWhere = extra;
  sExtraOrder = text::Trim(sOrderClause);
  const std::u16string statement = KeyListStatement(where);
  rsKeys = OpenRecordset(statement, bUpdatable == 0 ? adLockReadOnly : adLockOptimistic, adOpenStatic);
  if (!rsKeys) {
    rsCurrent.reset();
    return false;
  }
  DetachKeys();
  return true;
}

bool clsSQLDB::RecoverRS(const std::u16string& sWhereClause, const std::u16string& sOrderClause,
                         bool ShowToFront) {
  if (!ReopenKeys(sWhereClause, sOrderClause)) RaiseFailedOpen(cnSource, lErrNo, sErrMsg);
  const bool result = SyncCurrent();
  if (ShowToFront) Show();
  return result;
}

bool clsSQLDB::Refresh() {
  GetIDName(0);  // no key fields: failure 9, before anything changes
  // The key of the row the host is on, every key field as the database
  // holds it, so that the row found again is that row and no other.
  Recordset& before = Keys();
  const int32_t upper = vIDName.UBound();
  std::vector<Variant> stored, was;
  bool texts = true;
  for (int32_t i = 0; i <= upper; ++i) {
    const Field field = before.GetField(vIDName.At(i));
    stored.push_back(field.StoredValue());
    was.push_back(field.Value());
    texts = texts && was.back().IsText();
  }
  if (!ReopenKeys(u"", u"")) RaiseFailedOpen(cnSource, lErrNo, sErrMsg);
  Recordset& keys = Keys();
  if (PositionOnStoredKey(stored, was[0])) return SyncCurrent();
  if (keys.RecordCount() > 0) {
    // Not as it was stored: another user may have written the key again
    // in a form the database calls the same (c04 for C04 where letter case
    // does not count, 'ab  ' for 'ab' where trailing blanks do not): that
    // row, found as the database compares texts; else the first row.
    if (texts) {
      PositionOnKey(was);
    } else {
      keys.MoveFirst();
    }
    return SyncCurrent();  // True unless that fetch failed
  }
  // No row is left: the current row becomes the empty one, as for an empty
  // source, rather than the row of the key list that was replaced.
  SyncCurrent();
  return false;
}

bool clsSQLDB::PositionOnStoredKey(const std::vector<Variant>& vStored, const Variant& vFirst) {
  Recordset& keys = Keys();
  keys.Filter(u"");  // on the first row
  if (keys.IsEOF()) return false;
  std::vector<Field> fields;
  for (size_t i = 0; i < vStored.size(); ++i) fields.push_back(keys.GetField(vIDName.At(static_cast<int32_t>(i))));
  Variant cell;
  const auto here = [&] {
    for (size_t i = 0; i < fields.size(); ++i) {
      fields[i].StoredValueInto(cell);
      if (!(cell == vStored[i])) return false;
    }
    return true;
  };
  // A text or an integer key narrows the search through the key list's
  // index: every row its criterion finds is looked at, as no other row can
  // hold the key. Any other key (a date, a decimal, a real, whose criterion
  // compares converted values) is looked for row by row.
  const std::u16string name = GetIDName(0);
  const VarType type = vFirst.Type();
  const bool integral = type == VarType::Integer || type == VarType::Long || type == VarType::LongLong ||
                        type == VarType::Byte;
  if ((type == VarType::String || integral) && name.find(u']') == std::u16string::npos) {
    try {
      const std::u16string criterion = u"[" + name + u"] = " + detail::CriteriaLiteral(vFirst);
      keys.Find(criterion, 0, adSearchForward, Variant(int32_t{adBookmarkFirst}));
      while (!keys.IsEOF()) {
        if (here()) return true;
        keys.Find(criterion, 1, adSearchForward);
      }
      return false;
    } catch (const Failure&) {
      // A criterion the key list cannot read for this column: row by row.
    }
  }
  for (keys.MoveFirst(); !keys.IsEOF(); keys.MoveNext())
    if (here()) return true;
  return false;
}

bool clsSQLDB::ReGetRecords() {
  const FormPosition before = SavePosition();
  if (!SyncCurrent()) {
    // The row could not be fetched: the form keeps the row it showed, and
    // the record says why.
    RestorePosition(before);
    return false;
  }
  RecoverState();
  return true;
}

void clsSQLDB::SetRecords(RecordsetRef& rsObj) {
  rsKeys = rsObj;
  SyncCurrent();
}

}  // namespace sqldb
