// Running a statement of the host's on its connection.
#include "core/error_codes.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

// The SQL state of a connection that was already known to be lost when the
// statement came: nothing was sent.
constexpr char16_t kNoConnection[] = u"08003";

}  // namespace

bool clsSQLDB::Execute(const std::u16string& sSQL) {
  RecoverState();
  try {
    if (!cnSource) {
      throw Failure(err::ObjectNotSet, u"sqldb.clsSQLDB",
                    u"Object variable not set (no connection)");
    }
    cnSource->Execute(sSQL, adOptionUnspecified);  // rows it returns are not read
  } catch (const Failure& failure) {
    const ProviderError* provider = ProviderErrorFor(failure);
    // The link broke while the statement was out: the server may have run
    // it (and, outside a transaction, stored it). The host is told so, not
    // that it could not run, so that it looks before it runs it again.
    const bool unknown =
        failure.Number() == err::ConnectionLost && !(provider && provider->sqlState == kNoConnection);
    SetError(kStatementNotRun,
             StatementNotRunMessage(sSQL, unknown, failure.Source(), DescriptionOf(failure)), failure);
    return false;
  }
  RecoverState();
  return true;
}

}  // namespace sqldb
