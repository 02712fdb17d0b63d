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
  const std::u16string statement = detail::ApplyTop1(
      vIDName.UBound() < 0 ? detail::FirstRowSql(sTableName, where, OrderClause())
                           : detail::BuildKeyListSql(sTableName, vIDName, where, OrderClause()));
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
  const std::u16string statement =
      vIDName.UBound() < 0 ? detail::WholeRowSql(sTableName, where, OrderClause())
                           : detail::BuildKeyListSql(sTableName, vIDName, where, OrderClause());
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
  const std::u16string statement = detail::BuildKeyListSql(sTableName, vIDName, where, OrderClause());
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
  const std::u16string keyName = GetIDName(0);
  // The value as a criteria literal: quotes doubled (O'Neil is still
  // found), a date in ISO form whatever the display format, Null as Null.
  const std::u16string value = detail::CriteriaLiteral(Keys().GetField(Variant(keyName)).Value());
  if (!ReopenKeys(u"", u"")) RaiseFailedOpen(cnSource, lErrNo, sErrMsg);
  Recordset& keys = Keys();
  keys.Find(keyName + u"=" + value, 0, adSearchForward, Variant(int32_t{adBookmarkFirst}));
  if (!keys.IsEOF() && !keys.IsBOF()) return SyncCurrent();
  if (keys.RecordCount() > 0) {
    keys.MoveFirst();
    return SyncCurrent();  // True unless the first row's fetch failed
  }
  // No row is left: the current row becomes the empty one, as for an empty
  // source, rather than the row of the key list that was replaced.
  SyncCurrent();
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
