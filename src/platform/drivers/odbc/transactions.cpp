// Transactions on the ODBC connection: a save's own begun by turning
// autocommit off and ended with SQLEndTran; inside a transaction the host
// began on the connection itself (on PostgreSQL, a "BEGIN" sent as text,
// which leaves ODBC's autocommit on), a savepoint that joins it and never
// commits it. A commit whose link broke before its reply came is reported
// as an unknown outcome, never as a plain refusal.
#include "platform/drivers/odbc/odbc_driver_impl.h"

#include "platform/drivers/odbc/postgres_dialect.h"

namespace sqldb::drivers::odbc {

void OdbcDriver::BeginTransaction() {
  EnsureUsable();
  DropPrepared();  // kept statements do not outlive a transaction's end
  if (inTransaction_)
    throw ProviderFailure(err::IllegalOperation, std::u16string(kSource),
                          u"A transaction is already open on this connection.", {});
  if (dialect_ == Dialect::PostgreSQL && JoinHostTransaction()) {
    inTransaction_ = true;
    joined_ = true;
    return;
  }
  CheckDbc(SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
           u"begin a transaction");
  inTransaction_ = true;
  joined_ = false;
}

// PostgreSQL: sets the save's savepoint when the host has a transaction
// block open on the connection, and says whether it did. The server
// refuses a savepoint outside a block (25P01), which is the answer "none";
// that answer is kept until a statement that could open a block runs, so
// that a form's saves between moves ask once. Turning autocommit off here
// would make psqlODBC commit the host's block first.
bool OdbcDriver::JoinHostTransaction() {
  if (outsideBlock_) return false;
  Handle stmt = NewStatement();
  std::u16string text(kPostgresSaveSavepoint);
  const SQLRETURN r = SQLExecDirectW(stmt.get(), W(text.data()), static_cast<SQLINTEGER>(text.size()));
  if (SQL_SUCCEEDED(r)) return true;
  auto records = Diagnostics(SQL_HANDLE_STMT, stmt.get(), secret_);
  if (!records.empty() && records.front().sqlState == kPostgresNoTransaction) {
    outsideBlock_ = true;
    return false;
  }
  // Another refusal (the host's block failed and waits for its ROLLBACK,
  // the link broke) fails the save before it writes anything.
  ThrowRecords(std::move(records), u"join the open transaction");
}

// Runs a statement of the driver's own as written.
void OdbcDriver::RunText(std::u16string text, std::u16string_view what) {
  Handle stmt = NewStatement();
  Check(SQLExecDirectW(stmt.get(), W(text.data()), static_cast<SQLINTEGER>(text.size())), stmt, what);
}

void OdbcDriver::Commit() { EndTransaction(SQL_COMMIT, u"commit the transaction"); }

void OdbcDriver::Rollback() { EndTransaction(SQL_ROLLBACK, u"roll back the transaction"); }

void OdbcDriver::EndTransaction(SQLSMALLINT completion, std::u16string_view what) {
  EnsureUsable();
  if (!inTransaction_)
    throw ProviderFailure(err::IllegalOperation, std::u16string(kSource),
                          u"No transaction is open on this connection.", {});
  DropPrepared();
  if (joined_) {
    // The host's block goes on: the save is kept in it or undone, and
    // stored only when the host commits. A link that breaks here stores
    // nothing (the server ends the block), so it is a plain lost link.
    inTransaction_ = false;
    joined_ = false;
    if (completion != SQL_COMMIT) RunText(std::u16string(kPostgresRollbackToSavepoint), what);
    RunText(std::u16string(kPostgresReleaseSavepoint), what);
    return;
  }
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
