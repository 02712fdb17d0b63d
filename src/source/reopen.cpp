// Reopening the form on another connection where it stood: after the link
// to a server was lost, or to move a form to another node of a cluster.
#include "core/text.h"
#include "platform/recordset/text_compare.h"
#include "source/sql_composition.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {
// The start of the message of a reopen that found the row it stood on gone.
constexpr char16_t kReopenedBut[] = u"資料已重新開啟,但原來的記錄已不存在,現在停在第一筆記錄!";
}  // namespace

bool clsSQLDB::ReopenOn(ConnectionRef& cnSrc) {
  RecoverState();
  if (!cnSrc || cnSrc->State() != adStateOpen) {
    SetError(
        199, u"連線未開啟,無法重新開啟資料!",
        Failure(err::InvalidConnection, u"sqldb.clsSQLDB",
                u"The connection cannot be used to perform this operation. It is either closed "
                u"or invalid in this context."));
    return false;
  }
  if (sTableName.empty()) {
    SetError(199, u"尚未開啟資料,無法重新開啟!");
    return false;
  }
  // Where the form stands now: the key of its row, whether the whole key
  // list was loaded, and how it was opened. Read from the key list alone:
  // the old connection may be gone.
  const int32_t upper = vIDName.UBound();
  std::vector<Variant> stored, key;
  bool texts = true;
  bool wholeList = false;
  LockTypeEnum lock = bUpdatable == 0 ? adLockReadOnly : adLockOptimistic;
  try {
    if (rsKeys && rsKeys->State() == adStateOpen) {
      wholeList = !text::ContainsIgnoreCase(rsKeys->Source(), u"Select Top ");
      lock = rsKeys->LockType();
      if (!rsKeys->IsBOF() && !rsKeys->IsEOF())
        for (int32_t i = 0; i <= upper; ++i) {
          const Field field = rsKeys->GetField(vIDName.At(i));
          stored.push_back(field.StoredValue());
          key.push_back(field.Value());
          texts = texts && key.back().IsText();
        }
    }
  } catch (const Failure&) {
    stored.clear();  // no row to return to: the first row
    key.clear();
  }

  // Opened beside the old state, which stays whole when anything fails, so
  // that the host can try another connection.
  const ConnectionRef oldSource = cnSource;
  const RecordsetRef oldKeys = rsKeys, oldCurrent = rsCurrent;
  const std::u16string oldRecordSource = sRecordSource;
  const auto restore = [&] {
    cnSource = oldSource;
    rsKeys = oldKeys;
    rsCurrent = oldCurrent;
    sRecordSource = oldRecordSource;
  };
  bool keyFound = key.empty();
  try {
    // A row saved through the old connection (another node of a cluster)
    // reads as saved here.
    cnSrc->AwaitClusterWrites();
    cnSource = cnSrc;
    const std::u16string where = detail::JoinFilters(sBaseWhere, sExtraWhere, /*check=*/true);
    const std::u16string table = KeyStatementParts().table;  // as the new database reads it
    std::u16string statement;
    if (upper < 0) {
      statement = wholeList ? detail::WholeRowSql(table, where, OrderClause())
                            : detail::FirstRowSql(table, where, OrderClause());
    } else {
      statement = KeyListStatement(where);
      if (!wholeList) statement = detail::ApplyTop1(statement);
    }
    RecordsetRef keys = OpenRecordset(statement, lock, adOpenStatic);
    if (!keys) {  // recorded (199, the database's description)
      restore();
      return false;
    }
    rsKeys = std::move(keys);
    sRecordSource = statement;
    if (wholeList) {
      DetachKeys();
    } else {
      rsKeys->ActiveConnection(nullptr);
    }
    if (!key.empty()) {
      // The key as it was stored; else the row the database calls the same
      // key (letter case, trailing blanks), as Refresh finds it.
      keyFound = PositionOnStoredKey(stored, key[0]);
      if (!keyFound && texts) {
        PositionOnKey(key);
        keyFound = !rsKeys->IsBOF() && !rsKeys->IsEOF();
        for (int32_t i = 0; i <= upper && keyFound; ++i)
          keyFound = detail::SameAsStored(*rsKeys, vIDName.At(i), key[static_cast<size_t>(i)]);
      }
      if (!keyFound && rsKeys->RecordCount() > 0) rsKeys->MoveFirst();
    }
    if (!SyncCurrent()) {  // recorded
      restore();
      return false;
    }
  } catch (const Failure& failure) {
    const std::u16string description = DescriptionOf(failure);  // the new connection's
    restore();
    SetError(199, description, failure);
    return false;
  }
  bDataChanged = true;
  if (!keyFound) {
    // Reopened all the same: the row it stood on was deleted meanwhile.
    SetError(199, kReopenedBut);
    return false;
  }
  RecoverState();
  return true;
}

}  // namespace sqldb
