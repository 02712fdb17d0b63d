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

// The upper bound of the key fields: -1 for none (an empty array). Key
// fields never set, or set to something other than an array of names, are
// failure 13 with a description that names IDName, as the host must set it
// before the source can be opened.
int32_t KeyFieldsUpper(const Variant& names) {
  if (names.IsArray()) return names.UBound();
  throw Failure(err::TypeMismatch, u"sqldb.clsSQLDB",
                names.IsEmpty()
                    ? u"Type mismatch (IDName is not set: give the key field names, an array)"
                    : u"Type mismatch (IDName is not an array of key field names)");
}

}  // namespace

bool clsSQLDB::OpenRSObj(ConnectionRef& cnSrc, const std::u16string& /*sRecordsrc*/,
                         int16_t iRecordType) {
  cnSource = cnSrc;
  const std::u16string where = detail::JoinFilters(sBaseWhere, sExtraWhere, /*check=*/true);
  const std::u16string statement = detail::ApplyTop1(
      KeyFieldsUpper(vIDName) < 0 ? detail::FirstRowSql(KeyStatementParts().table, where, OrderClause())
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
  const std::u16string statement =
      KeyFieldsUpper(vIDName) < 0 ? detail::WholeRowSql(KeyStatementParts().table, where, OrderClause())
                           : KeyListStatement(where);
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
  // A filter that cannot stand in its parentheses is refused before
  // anything changes.
  const std::u16string extra = text::Trim(sWhereClause);
  const std::u16string where = detail::JoinFilters(sBaseWhere, extra, /*check=*/true);
  FormSnapshot before(rsKeys, rsCurrent, sExtraWhere, sExtraOrder);
  sExtraWhere = extra;
  sExtraOrder = text::Trim(sOrderClause);
  const std::u16string statement = KeyListStatement(where);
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
  GetIDName(0);  // no key fields: failure 9, before anything changes
  // The key of the row the host is on, every key field as the database
  // holds it, so that the row found again is that row and no other; without
  // a current key row the call fails here, before anything changed.
  Recordset& old = Keys();
  const int32_t upper = vIDName.UBound();
  std::vector<Variant> stored, was;
  bool texts = true;
  for (int32_t i = 0; i <= upper; ++i) {
    const Field field = old.GetField(vIDName.At(i));
    stored.push_back(field.StoredValue());
    was.push_back(field.Value());
    texts = texts && was.back().IsText();
  }
  // Whatever fails from here on (the re-open raises, a fetch fails) leaves
  // the form on the key list and the row it had.
  FormSnapshot before(rsKeys, rsCurrent, sExtraWhere, sExtraOrder);
  if (!ReopenKeys(u"", u"")) RaiseFailedOpen(cnSource, lErrNo, sErrMsg);
  Recordset& keys = Keys();
  if (!PositionOnStoredKey(stored, was[0]) && keys.RecordCount() > 0) {
    // Not as it was stored: another user may have written the key again
    // in a form the database calls the same (c04 for C04 where letter case
    // does not count, 'ab  ' for 'ab' where trailing blanks do not): that
    // row, found as the database compares texts; else the first row.
    if (texts) {
      PositionOnKey(was);
    } else {
      keys.MoveFirst();
    }
  }
  const bool found = keys.RecordCount() > 0;  // a row to stand on
  // No row is left: the current row becomes the empty one, as for an empty
  // source, rather than the row of the key list that was replaced.
  if (!SyncCurrent()) return false;
  before.Keep();
  return found;
}

bool clsSQLDB::PositionOnStoredKey(const std::vector<Variant>& vStored, const Variant& vFirst) {
  Recordset& keys = Keys();
  keys.Filter(u"");  // on the first row
  if (keys.IsEOF()) return false;
  std::vector<Field> fields;
  for (size_t i = 0; i < vStored.size(); ++i)
    fields.push_back(keys.GetField(vIDName.At(static_cast<int32_t>(i))));
  Variant cell;
  const auto here = [&] {
    for (size_t i = 0; i < fields.size(); ++i) {
      fields[i].StoredValueInto(cell);
      if (!(cell == vStored[i])) return false;
    }
    return true;
  };
  // A text, an integer or an exact decimal key narrows the search through
  // the key list's index: every row its criterion finds is looked at, as no
  // other row can hold the key. Any other key (a date, a real, whose
  // criterion compares converted values) is looked for row by row.
  const std::u16string name = GetIDName(0);
  const VarType type = vFirst.Type();
  const bool exact = type == VarType::Integer || type == VarType::Long ||
                     type == VarType::LongLong || type == VarType::Byte || type == VarType::Decimal;
  if ((type == VarType::String || exact) && name.find(u']') == std::u16string::npos) {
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
