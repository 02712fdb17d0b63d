// Opening statements on the host's connection, and fetching the full row
// of the key list's current key.
#include "core/error_codes.h"
#include "core/text.h"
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
    SetError(kFailed, provider->description, failure);
    return nullptr;
  }
  return recordset;
}

RecordsetRef clsSQLDB::OpenRecordset(const std::u16string& sStatement,
                                     const std::vector<Variant>& parameters, int32_t lLockType,
                                     int32_t lCursorType, RecordsetRef recordset) {
  if (!recordset) recordset = std::make_shared<Recordset>();
  recordset->CursorLocation(adUseClient);
  recordset->StayInSync(false);
  try {
    recordset->Open(sStatement, parameters, cnSource, static_cast<CursorTypeEnum>(lCursorType),
                    static_cast<LockTypeEnum>(lLockType));
  } catch (const Failure& failure) {
    // As above: only a failure the database reported is recorded.
    const ProviderError* provider = ProviderErrorFor(failure);
    if (!provider) throw;
    SetError(kFailed, provider->description, failure);
    return nullptr;
  }
  return recordset;
}

const clsSQLDB::KeyParts& clsSQLDB::KeyStatementParts() {
  KeyParts& parts = keyParts_;
  if (parts.ready && parts.connection == cnSource.get()) return parts;
  // Names as the database reads them; as written while there is no open
  // connection to ask (the open that follows fails and says why).
  const bool canAsk = cnSource && cnSource->State() == adStateOpen;
  const detail::NameWriter name = [&](const std::u16string& n) {
    return canAsk ? cnSource->QuoteName(n) : n;
  };
  const int32_t upper = vIDName.UBound();
  KeyParts made;
  made.table = name(sTableName);
  for (int32_t i = 0; i <= upper; ++i) made.keys.push_back(name(vIDName.At(i).ToText()));
  for (size_t i = 0; i < made.keys.size(); ++i)
    made.joinedKeys += (i > 0 ? u"," : u"") + made.keys[i];
  if (!sBaseWhere.empty()) made.standing = detail::Parenthesized(sBaseWhere);
  made.connection = cnSource.get();
  made.ready = canAsk;
  parts = std::move(made);
  return parts;
}

std::u16string clsSQLDB::KeyListStatement(const std::u16string& sWhere) {
  const KeyParts& parts = KeyStatementParts();
  return detail::BuildKeyListSql(parts.table, parts.joinedKeys, sWhere, OrderClause());
}

void clsSQLDB::DetachKeys() {
  Recordset& keys = Keys();
  keys.ActiveConnection(nullptr);
  const int32_t upper = vIDName.UBound();
  for (int32_t i = 0; i <= upper; ++i) {
    keys.GetField(vIDName.At(i)).GetProperties().Item(Variant(u"Optimize")).Value(Variant(true));
  }
}

// The statement is "Select * From <table> Where (<standing filter>) And
// <key>=? ..." ("Where 1=0" off the keys, no Where without key fields), its
// values the key's as the key list holds them, bound: each finds exactly
// its row, whatever its type and the server. It is composed in place in a
// buffer kept from the last fetch, and the driver keeps it prepared: this
// runs on every move.
bool clsSQLDB::FetchCurrent() {
  Recordset& keys = Keys();
  const int32_t upper = vIDName.UBound();
  if (upper >= kMaxKeyFields) {
    SetError(kFailed, kTooManyKeyFieldsMessage);
    return false;
  }
  const KeyParts& parts = KeyStatementParts();
  std::u16string& statement = sFetchStatement;
  statement.assign(u"Select * From ").append(parts.table);
  size_t bound = 0;
  if (upper >= 0 && (keys.IsBOF() || keys.IsEOF())) {
    // No current key: a criterion every database accepts for a key of any
    // type and that matches no row, so rsCurrent gets the table's columns
    // and no row.
    statement.append(u" Where 1=0");
  } else if (upper >= 0) {
    statement.append(u" Where ");
    statement.append(parts.standing);
    for (int32_t i = 0; i <= upper; ++i) {
      if (fetchValues_.size() <= bound) fetchValues_.emplace_back();
      Variant& value = fetchValues_[bound];
      keys.GetField(vIDName.At(i)).StoredValueInto(value);
      if (i > 0 || !parts.standing.empty()) statement.append(u" And ");
      statement.append(parts.keys[static_cast<size_t>(i)]);
      if (value.IsNull()) {
        statement.append(u" Is Null");
      } else {
        statement.append(u"=?");
        ++bound;
      }
    }
  }
  if (fetchValues_.size() > bound) fetchValues_.resize(bound);
  if (!currentRows_) currentRows_ = detail::RecordsetPool::Make();
  RecordsetRef current =
      upper >= 0 ? OpenRecordset(statement, fetchValues_, adLockOptimistic, adOpenStatic,
                                 currentRows_->Take())
                 : OpenRecordset(statement, adLockOptimistic, adOpenStatic, currentRows_->Take());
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
