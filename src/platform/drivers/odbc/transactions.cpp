// Transactions on the ODBC connection: begun by turning autocommit off,
// ended with SQLEndTran; a commit whose link broke before its reply came is
// reported as an unknown outcome, never as a plain refusal.
#include "platform/drivers/odbc/odbc_driver_impl.h"

namespace sqldb::drivers::odbc {

void OdbcDriver::BeginTransaction() {
  EnsureUsable();
  DropPrepared();  // kept statements do not outlive a transaction's end
  if (inTransaction_)
    throw ProviderFailure(err::IllegalOperation, std::u16string(kSource),
                          u"A transaction is already open on this connection.", {});
  CheckDbc(SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
           u"begin a transaction");
  inTransaction_ = true;
}

void OdbcDriver::Commit() { EndTransaction(SQL_COMMIT, u"commit the transaction"); }

void OdbcDriver::Rollback() { EndTransaction(SQL_ROLLBACK, u"roll back the transaction"); }

void OdbcDriver::EndTransaction(SQLSMALLINT completion, std::u16string_view what) {
  EnsureUsable();
  if (!inTransaction_)
    throw ProviderFailure(err::IllegalOperation, std::u16string(kSource),
                          u"No transaction is open on this connection.", {});
  DropPrepared();
  const SQLRETURN r = SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), completion);
  inTransaction_ = false;
  if (!SQL_SUCCEEDED(r) && completion == SQL_COMMIT) {
    // The records go with the next call on the connection: read them first.
    auto records = Diagnostics(SQL_HANDLE_DBC, dbc_.get(), secret_);
    if (LinkLost(records)) CommitOutcomeUnknown(std::move(records));
    SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    ThrowRecords(std::move(records), what);
  }
  SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  CheckDbc(r, what);
}

// Whether a failed call lost the link: a record says so, or the driver
// reports the connection dead.
bool OdbcDriver::LinkLost(const std::vector<ProviderError>& records) {
  for (const auto& record : records)
    if (ClassifyDiagnostic(record.sqlState, record.nativeError, record.description) == DiagKind::ConnectionLost)
      return true;
  SQLUINTEGER dead = SQL_CD_FALSE;
  return SQL_SUCCEEDED(SQLGetConnectAttrW(dbc_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
         dead == SQL_CD_TRUE;
}

// COMMIT was sent and the link broke before its reply came: the server may
// have stored the transaction or not. Reported as the lost connection with
// SQL state 08007 (connection failure during transaction), never as a
// plain refusal, so that the caller reads the data again before retrying.
void OdbcDriver::CommitOutcomeUnknown(std::vector<ProviderError> records) {
  broken_ = true;
  ProviderError first;
  first.description =
      u"The connection to the database server was lost after the commit was sent: whether the "
      u"changes were stored is unknown. Read the data again before retrying.";
  first.sqlState = u"08007";
  first.source = std::u16string(kSource);
  first.nativeError = err::ConnectionLost;
  records.insert(records.begin(), std::move(first));
  for (auto& record : records) record.number = err::ConnectionLost;
  const std::u16string text = records.front().description;
  throw ProviderFailure(err::ConnectionLost, std::u16string(kSource), text, std::move(records));
}

}  // namespace sqldb::drivers::odbc
