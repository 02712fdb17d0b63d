// Running a statement of the host's on its connection.
#include "sqldb/clsSQLDB.h"

namespace sqldb {

bool clsSQLDB::Execute(const std::u16string& sSQL) {
  RecoverState();
  try {
    if (!cnSource) {
      throw Failure(err::ObjectNotSet, u"sqldb.clsSQLDB",
                    u"Object variable not set (no connection)");
    }
    cnSource->Execute(sSQL, adOptionUnspecified);  // rows it returns are not read
  } catch (const Failure& failure) {
    SetError(114,
             u"SQL敘述: " + sSQL + u"\r\n無法執行!  \r\n因為: " + failure.Source() + u"發生\r\n" +
                 DescriptionOf(failure),
             failure);
    return false;
  }
  RecoverState();
  return true;
}

}  // namespace sqldb
