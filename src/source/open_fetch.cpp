// Opening statements on the host's connection, and fetching the full row
// of the key list's current key.
#include "core/text.h"
#include "platform/drivers/sql_literal.h"
#include "source/sql_composition.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {
constexpr char16_t kSource[] = u"sqldb.clsSQLDB";
// The most key fields a current-row fetch names; with more, the fetch would
// have to select rows of other keys, so it is refused.
constexpr int32_t kMaxKeyFields = 4;
}  // namespace

Recordset& clsSQLDB::Keys() const {
  if (!rsKeys) throw Failure(err::ObjectNotSet, kSource, u"Object variable not set (no key list is open)");
  return *rsKeys;
}

Recordset& clsSQLDB::Current() const {
  if (!rsCurrent) {
    throw Failure(err::ObjectNotSet, kSource, u"Object variable not set (no current row is open)");
  }
  return *rsCurrent;
}

std::u16string clsSQLDB::ProviderDescription() const {
  if (!cnSource) throw Failure(err::ObjectNotSet, kSource, u"Object variable not set (no connection)");
  return cnSource->GetErrors().Item(0).description;
}

RecordsetRef clsSQLDB::OpenRecordset(const std::u16string& sStatement, int32_t lLockType,
                                     int32_t lCursorType) {
  auto recordset = std::make_shared<Recordset>();
  recordset->CursorLocation(adUseClient);
  recordset->StayInSync(false);
  try {
    recordset->Open(sStatement, cnSource, static_cast<CursorTypeEnum>(lCursorType),
                    static_cast<LockTypeEnum>(lLockType), adCmdText);
  } catch (const Failure& failure) {
    // Reading the provider's description may itself fail (no connection,
    // no provider error): that failure goes to the caller.
    SetError(199, ProviderDescription(), failure);
    return nullptr;
  }
  return recordset;
}

std::u16string clsSQLDB::KeyCriteria(const std::vector<Variant>& values) const {
  return detail::BuildKeyCriteria(sBaseWhere, vIDName, values, [this](const Variant& value) {
    if (!cnSource) throw Failure(err::ObjectNotSet, kSource, u"Object variable not set (no connection)");
    // A closed connection has no database to ask; the open that follows
    // fails and records why, as any failed open does.
    if (cnSource->State() != adStateOpen)
      return drivers::SqlLiteral(value, drivers::LiteralDialect::Standard);
    return cnSource->SqlLiteral(value);
  });
}

void clsSQLDB::DetachKeys() {
  Recordset& keys = Keys();
  keys.ActiveConnection(nullptr);
  const int32_t upper = vIDName.UBound();
  for (int32_t i = 0; i <= upper; ++i) {
    keys.GetField(vIDName.At(i)).GetProperties().Item(Variant(u"Optimize")).Value(Variant(true));
  }
}

bool clsSQLDB::FetchCurrent() {
  Recordset& keys = Keys();
  const int32_t upper = vIDName.UBound();
  if (upper >= kMaxKeyFields) {
    SetError(199, u"鍵值欄位超過 4 個,無法讀取目前記錄!");
    return false;
  }
  std::u16string criteria;
  if (upper >= 0 && (keys.IsBOF() || keys.IsEOF())) {
    // No current key: a criterion every database accepts for a key of any
    // type and that matches no row, so rsCurrent gets the table's columns
    // and no row.
    criteria = u"1=0";
  } else if (upper >= 0) {
    std::vector<Variant> values;
    for (int32_t i = 0; i <= upper; ++i) values.push_back(keys.GetField(vIDName.At(i)).Value());
    criteria = KeyCriteria(values);
  }
  RecordsetRef current = OpenRecordset(detail::CurrentRowSql(sTableName, criteria), adLockOptimistic,
                                       adOpenStatic);
  if (!current) return false;
  rsCurrent = std::move(current);
  return true;
}

// Fetches the row of the key list's current key (at EOF, of its last key).
// A fetch that fails is not a missing row: the call fails at once, without
// trying other keys, leaves the key list where it is and rsCurrent none; the
// error record holds the failed open. Callers that moved the key list put
// the form back with RestorePosition.
bool clsSQLDB::SyncCurrent() {
  Recordset& keys = Keys();
  if (keys.IsEOF() && keys.RecordCount() > 0) keys.MoveLast();
  if (FetchCurrent()) return true;
  rsCurrent.reset();
  return false;
}

clsSQLDB::FormPosition clsSQLDB::SavePosition() const {
  FormPosition position;
  position.current = rsCurrent;
  try {
    const Recordset& keys = Keys();
    if (!keys.IsBOF() && !keys.IsEOF()) position.bookmark = keys.Bookmark();
  } catch (const Failure&) {
    // No row to return to: a failed fetch then leaves no current row.
  }
  return position;
}

void clsSQLDB::RestorePosition(const FormPosition& position) {
  if (!position.bookmark || !rsKeys) return;
  try {
    rsKeys->Bookmark(*position.bookmark);
    rsCurrent = position.current;
  } catch (const Failure&) {
    rsCurrent.reset();
  }
}

}  // namespace sqldb
