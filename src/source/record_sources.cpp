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

// The form as it stands: its key list, current row and the filter and order
// RecoverRS added. Put back when the scope ends without Keep(): a re-open
// whose key list or row could not be read leaves the form where it was.
class FormSnapshot {
 public:
  FormSnapshot(RecordsetRef& keys, RecordsetRef& current, std::u16string& where, std::u16string& order)
      : keys_(keys), current_(current), where_(where), order_(order), savedKeys_(keys),
        savedCurrent_(current), savedWhere_(where), savedOrder_(order) {}
  ~FormSnapshot() {
    if (kept_) return;
    keys_ = std::move(savedKeys_);
    current_ = std::move(savedCurrent_);
    where_ = std::move(savedWhere_);
    order_ = std::move(savedOrder_);
  }
  FormSnapshot(const FormSnapshot&) = delete;
  FormSnapshot& operator=(const FormSnapshot&) = delete;
  void Keep() { kept_ = true; }

 private:
  RecordsetRef& keys_;
  RecordsetRef& current_;
  std::u16string& where_;
  std::u16string& order_;
  RecordsetRef savedKeys_;
  RecordsetRef savedCurrent_;
  std::u16string savedWhere_;
  std::u16string savedOrder_;
  bool kept_ = false;
};

}  // namespace

bool clsSQLDB::OpenRSObj(ConnectionRef& cnSrc, const std::u16string& /*sRecordsrc*/,
                         int16_t iRecordType) {
  cnSource = cnSrc;
  const std::u16string statement = detail::ApplyTop1(
      vIDName.UBound() < 0 ? detail::FirstRowSql(sTableName, WhereClause(), OrderClause())
                           : detail::BuildKeyListSql(sTableName, vIDName, WhereClause(), OrderClause()));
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
  const std::u16string statement =
      vIDName.UBound() < 0 ? detail::WholeRowSql(sTableName, WhereClause(), OrderClause())
                           : detail::BuildKeyListSql(sTableName, vIDName, WhereClause(), OrderClause());
  RecordsetRef keys = OpenRecordset(statement, adLockOptimistic, adOpenStatic);
  if (!keys) return false;
  rsKeys = std::move(keys);
  rsKeys->ActiveConnection(nullptr);
  sRecordSource = rsKeys->Source();
  DetachKeys();
  return true;
}

// The new key list is opened beside the old one and takes its place only
// once it is open and indexed; until then the form keeps its key list, its
// current row and the filter and order it had. The callers fetch the row.
bool clsSQLDB::ReopenKeys(const std::u16string& sWhereClause, const std::u16string& sOrderClause) {
  FormSnapshot before(rsKeys, rsCurrent, sExtraWhere, sExtraOrder);
  sExtraWhere = text::Trim(sWhereClause);
  sExtraOrder = text::Trim(sOrderClause);
  const std::u16string statement =
      detail::BuildKeyListSql(sTableName, vIDName, WhereClause(), OrderClause());
  RecordsetRef fresh =
      OpenRecordset(statement, bUpdatable == 0 ? adLockReadOnly : adLockOptimistic, adOpenStatic);
  if (!fresh) return false;  // the failed open is recorded
  rsKeys = std::move(fresh);
  DetachKeys();
  before.Keep();
  return true;
}

bool clsSQLDB::RecoverRS(const std::u16string& sWhereClause, const std::u16string& sOrderClause,
                         bool ShowToFront) {
  FormSnapshot before(rsKeys, rsCurrent, sExtraWhere, sExtraOrder);
  if (!ReopenKeys(sWhereClause, sOrderClause)) RaiseFailedOpen(cnSource, lErrNo, sErrMsg);
  // A row that cannot be fetched leaves the form on the list and the row it
  // showed, with the failed fetch in the record (not cleared by a Show).
  if (!SyncCurrent()) return false;
  before.Keep();
  if (ShowToFront) Show();
  return true;
}

bool clsSQLDB::Refresh() {
  // The whole key of the row the host is on; without one (no key fields,
  // no current key row) the call fails here, before anything changed.
  const std::u16string keyName = GetIDName(0);
  std::vector<Variant> was{Keys().GetField(Variant(keyName)).Value()};
  for (int32_t i = 1; i <= vIDName.UBound(); ++i) was.push_back(Keys().GetField(vIDName.At(i)).Value());
  // Whatever fails from here on (the re-open raises, a fetch fails) leaves
  // the form on the key list and the row it had.
  FormSnapshot before(rsKeys, rsCurrent, sExtraWhere, sExtraOrder);
  if (!ReopenKeys(u"", u"")) RaiseFailedOpen(cnSource, lErrNo, sErrMsg);
  // Back to that row, every key field compared as the database compares
  // it (a row of another key with the same first field is another row);
  // the first row when it is gone.
  PositionOnKey(was);
  const bool found = Keys().RecordCount() > 0;  // a row to stand on
  // No row is left: the current row becomes the empty one, as for an empty
  // source, rather than the row of the key list that was replaced.
  if (!SyncCurrent()) return false;
  before.Keep();
  return found;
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
