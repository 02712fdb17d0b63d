// Creation, reset and release of the object.
#include "sqldb/clsSQLDB.h"

namespace sqldb {

clsSQLDB::clsSQLDB(Settings settings) : settings_(std::move(settings)) { InitState(); }

clsSQLDB::~clsSQLDB() { CloseDBObj(); }

void clsSQLDB::InitState() {
  bDataChanged = false;
  sErrMsg.clear();
  lErrNo = 0;
  sRecordSource.clear();
  sTableName.clear();
  sBaseWhere.clear();
  sExtraWhere.clear();
  sBaseOrder.clear();
  sExtraOrder.clear();
  vIDName = Variant();
  rsKeys.reset();
  rsCurrent.reset();
}

bool clsSQLDB::CloseDBObj() {
  rsKeys.reset();
  rsCurrent.reset();
  InitState();
  return true;
}

}  // namespace sqldb
