// Creation, reset and release of the object.
#include "platform/recordset/field_lookup.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {

clsSQLDB::clsSQLDB(Settings settings)
    : settings_(std::move(settings)),
      shown_(NewShownValues()),
      shownFields_(std::make_unique<detail::FieldLookup>()) {
  InitState();
}

clsSQLDB::~clsSQLDB() { CloseDBObj(); }

void clsSQLDB::InitState() {
  bDataChanged = false;
  sErrMsg.clear();
  lErrNo = 0;
  sErrField.clear();
  sRecordSource.clear();
  sTableName.clear();
  sBaseWhere.clear();
  sExtraWhere.clear();
  sBaseOrder.clear();
  sExtraOrder.clear();
  vIDName = Variant();
  keyParts_ = KeyParts{};
  rsKeys.reset();
  rsCurrent.reset();
}

bool clsSQLDB::CloseDBObj() {
  // Each step runs whatever the step before did: closing never fails. A
  // record set the host shares (GetRSObj, SetRecords) is closed for the host
  // too.
  auto closeIfOpen = [](RecordsetRef& recordset, bool fetchingToo) {
    try {
      if (recordset) {
        const ObjectStateEnum state = recordset->State();
        if (state == adStateOpen || (fetchingToo && state == adStateFetching)) recordset->Close();
      }
    } catch (const Failure&) {
    }
    recordset.reset();
  };
  closeIfOpen(rsKeys, true);
  closeIfOpen(rsCurrent, false);
  InitState();
  return true;
}

}  // namespace sqldb
