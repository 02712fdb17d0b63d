// Opening statements on the host's connection, and fetching the full row
// of the key list's current key.
#include "core/text.h"
#include "platform/drivers/sql_literal.h"
#include "platform/recordset/recycle.h"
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

const ProviderError* clsSQLDB::ProviderErrorFor(const Failure& failure) const {
  if (!cnSource || cnSource->GetErrors().Count() == 0) return nullptr;
  const ProviderError& first = cnSource->GetErrors().Item(0);
  if (first.number != 0 && first.number != failure.Number()) return nullptr;
  return &first;
}

RecordsetRef clsSQLDB::OpenRecordset(const std::u16string& sStatement, int32_t lLockType,
                                     int32_t lCursorType, RecordsetRef recordset) {
  if (!recordset) recordset = std::make_shared<Recordset>();
  recordset->CursorLocation(adUseClient);
  recordset->StayInSync(false);
  try {
    recordset->Open(sStatement, cnSource, static_cast<CursorTypeEnum>(lCursorType),
                    static_cast<LockTypeEnum>(lLockType), adCmdText);
  } catch (const Failure& failure) {
    // A failure the database did not report (a closed connection, none at
    // all) has no provider description: it goes to the caller as it is,
    // never as a failed read of an empty error list.
    const ProviderError* provider = ProviderErrorFor(failure);
    if (!provider) throw;
    SetError(199, provider->description, failure);
    return nullptr;
  }
  return recordset;
}

namespace {
// A key value as a literal of the connection's database.
std::u16string KeyLiteral(const ConnectionRef& connection, const Variant& value) {
  if (!connection) throw Failure(err::ObjectNotSet, kSource, u"Object variable not set (no connection)");
  // A closed connection has no database to ask; the open that follows
  // fails and records why, as any failed open does.
  if (connection->State() != adStateOpen) return drivers::SqlLiteral(value, drivers::LiteralDialect::Standard);
  return connection->SqlLiteral(value);
}
}  // namespace

std::u16string clsSQLDB::KeyCriteria(const std::vector<Variant>& values) const {
  return detail::BuildKeyCriteria(sBaseWhere, vIDName, values,
                                  [this](const Variant& value) { return KeyLiteral(cnSource, value); });
}

void clsSQLDB::DetachKeys() {
  Recordset& keys = Keys();
  keys.ActiveConnection(nullptr);
  const int32_t upper = vIDName.UBound();
  for (int32_t i = 0; i <= upper; ++i) {
    keys.GetField(vIDName.At(i)).GetProperties().Item(Variant(u"Optimize")).Value(Variant(true));
  }
}

// The statement is "Select * From <table> Where <KeyCriteria>" ("Where 1=0"
// off the keys, no Where without key fields), composed in place in a
// buffer kept from the last fetch: this runs on every move.
bool clsSQLDB::FetchCurrent() {
  Recordset& keys = Keys();
  const int32_t upper = vIDName.UBound();
  if (upper >= kMaxKeyFields) {
    SetError(199, u"鍵值欄位超過 4 個,無法讀取目前記錄!");
    return false;
  }
  std::u16string& statement = sFetchStatement;
  statement.assign(u"Select * From ").append(sTableName);
  if (upper >= 0 && (keys.IsBOF() || keys.IsEOF())) {
    // No current key: a criterion every database accepts for a key of any
    // type and that matches no row, so rsCurrent gets the table's columns
    // and no row.
    statement.append(u" Where 1=0");
  } else if (upper >= 0) {
    Variant values[kMaxKeyFields];
    for (int32_t i = 0; i <= upper; ++i) values[static_cast<size_t>(i)] = keys.GetField(vIDName.At(i)).Value();
    statement.append(u" Where ");
    const size_t criteria = statement.size();
    statement.append(sBaseWhere);
    for (int32_t i = 0; i <= upper; ++i) {
      if (statement.size() != criteria) statement.append(u" And ");
      const Variant& key = vIDName.At(i);
      if (key.IsText()) {
        statement.append(key.Text());
      } else {
        statement.append(key.ToText());
      }
      const Variant& value = values[static_cast<size_t>(i)];
      if (value.IsNull()) {
        statement.append(u" Is Null");
        continue;
      }
      statement += u'=';
      if (!cnSource) throw Failure(err::ObjectNotSet, kSource, u"Object variable not set (no connection)");
      if (!detail::AppendPlainTextLiteral(statement, value)) statement.append(KeyLiteral(cnSource, value));
    }
  }
  if (!currentRows_) currentRows_ = detail::RecordsetPool::Make();
  RecordsetRef current = OpenRecordset(statement, adLockOptimistic, adOpenStatic, currentRows_->Take());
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
