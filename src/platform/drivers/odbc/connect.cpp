// Connecting the ODBC driver: the environment and connection handles, the
// connection string handed to unixODBC (a driver it cannot load is a missing
// provider), what the server tells of itself (its name, dialect, identifier
// case, SQLGetData extensions; on PostgreSQL and MariaDB the probes of their
// dialect files, and PostgreSQL's DateStyle set to ISO output), closing, and
// a new statement handle with the query timeout. MariaDB is always reached
// with its found-rows option (mariadb_dialect.h).
#include <algorithm>

#include "platform/drivers/odbc/mariadb_dialect.h"
#include "platform/drivers/odbc/odbc_driver_impl.h"

namespace sqldb::drivers::odbc {

OdbcDriver::OdbcDriver(const OdbcTarget& target, const OdbcOptions& options)
    : options_(options), secret_(target.password) {
  SQLHANDLE env = nullptr;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
    throw ProviderFailure(err::ProviderFailed, std::u16string(kSource),
                          u"The ODBC driver manager could not be started.", {});
  env_ = Handle(SQL_HANDLE_ENV, env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHANDLE dbc = nullptr;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) FailOn(env_, u"allocate a connection");
  dbc_ = Handle(SQL_HANDLE_DBC, dbc);
  if (options_.loginTimeoutSeconds > 0)
    SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options_.loginTimeoutSeconds)), 0);
  // An UPDATE on MariaDB must count the rows it matched, or a save that
  // changes nothing the server stores (20.004 into a numeric(12,2) holding
  // 20.00) reads as another user's change.
  std::u16string in = target.connectionString;
  if (NamesMariaDbDriver(in) && !HasFoundRowsOption(in)) in = WithFoundRowsOption(in);
  DriverConnect(in);
  dbmsName_ = InfoText(SQL_DBMS_NAME);
  dialect_ = DialectFromDbmsName(dbmsName_);
  if (dialect_ == Dialect::MariaDB && !HasFoundRowsOption(in)) {
    // A DSN or a driver registered under another name: once more, with the
    // option (a DSN's own OPTION is replaced by the string's; see README).
    SQLDisconnect(dbc);
    connected_ = false;
    DriverConnect(WithFoundRowsOption(in));
    dbmsName_ = InfoText(SQL_DBMS_NAME);
  }
  SQLUSMALLINT identifierCase = 0;
  if (SQL_SUCCEEDED(
          SQLGetInfoW(dbc, SQL_IDENTIFIER_CASE, &identifierCase, sizeof identifierCase, nullptr)))
    identifierCase_ = identifierCase;
  identifierQuote_ = InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
  SQLUINTEGER getData = 0;
  if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr)))
    getDataExtensions_ = getData;
  if (dialect_ == Dialect::PostgreSQL && (options_.shapeCache || options_.rawUtf8Texts))
    ProbePostgres();
  if (dialect_ == Dialect::MariaDB) ProbeMariaDb();
  // A new session in autocommit has no transaction block open.
  outsideBlock_ = dialect_ == Dialect::PostgreSQL || dialect_ == Dialect::MariaDB;
  if (dialect_ == Dialect::PostgreSQL) PinIsoDates();
  if (dialect_ == Dialect::PostgreSQL) LimitPostgresStatements();
}

// Connects dbc_ with the string; a ProviderFailure (a missing provider when
// unixODBC cannot load the driver) when it cannot.
void OdbcDriver::DriverConnect(std::u16string in) {
  SQLHANDLE dbc = dbc_.get();
  std::u16string out(1024, u'\0');
  SQLSMALLINT outLength = 0;
  const SQLRETURN r = SQLDriverConnectW(dbc, nullptr, W(in.data()), static_cast<SQLSMALLINT>(in.size()),
                                        W(out.data()), static_cast<SQLSMALLINT>(out.size()), &outLength,
                                        SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(r)) {
    auto records = Diagnostics(SQL_HANDLE_DBC, dbc, secret_);
    // A driver that unixODBC cannot find or load is a missing provider.
    int32_t number = err::ProviderFailed;
    for (const auto& record : records)
      if (record.sqlState == u"IM003" ||
          record.description.find(u"Can't open lib") != std::u16string::npos)
        number = kProviderNotFound;
    std::u16string text = number == kProviderNotFound ? u"Provider cannot be found: the ODBC driver could not be loaded"
                                                      : u"Could not connect through ODBC";
    if (!records.empty()) text += u": " + records.front().description;
    for (auto& record : records) record.number = number;
    throw ProviderFailure(number, std::u16string(kSource), std::move(text), std::move(records));
  }
  connected_ = true;
  if (options_.connectionTimeoutSeconds > 0)  // not every driver has it; ignored then
    SQLSetConnectAttrW(
        dbc, SQL_ATTR_CONNECTION_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options_.connectionTimeoutSeconds)), 0);
}

OdbcDriver::~OdbcDriver() { Disconnect(); }

std::u16string OdbcDriver::DbmsName() const { return dbmsName_; }

LikeCase OdbcDriver::TextLikeCase() const {
  if (dialect_ == Dialect::PostgreSQL) return LikeCase::Exact;
  if (dbmsName_ == u"SQLite") return LikeCase::Ascii;
  return LikeCase::Broad;  // SQL Server's usual collations ignore case
}

LiteralDialect OdbcDriver::Literals() const { return LiteralDialectOf(dialect_, dbmsName_); }

std::u16string OdbcDriver::Literal(const Variant& value) const {
  if (dialect_ == Dialect::MariaDB) return MariaDbLiteral(value, backslashEscapes_);
  return SqlLiteral(value, Literals());
}

void OdbcDriver::Close() { Disconnect(); }

void OdbcDriver::Disconnect() {
  DropPrepared();  // statement handles go before their connection
  if (connected_) {
    // A save's own transaction is rolled back; a host's block the save
    // joined ends with the connection, as the server ends it.
    if (inTransaction_ && !joined_ && !broken_)
      SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), SQL_ROLLBACK);
    SQLDisconnect(dbc_.get());
    connected_ = false;
  }
  closed_ = true;
  dbc_.Reset();
  env_.Reset();
}

void OdbcDriver::EnsureUsable() const {
  if (closed_)
    throw ProviderFailure(err::ObjectClosed, std::u16string(kSource), u"The ODBC connection is closed.", {});
  if (broken_) {
    ProviderError record;
    record.description = u"The connection to the database server was lost; open a new connection.";
    record.sqlState = u"08003";
    record.source = std::u16string(kSource);
    record.number = err::ConnectionLost;
    throw ProviderFailure(err::ConnectionLost, std::u16string(kSource), record.description, {record});
  }
}

Handle OdbcDriver::NewStatement() {
  EnsureUsable();
  SQLHANDLE stmt = nullptr;
  CheckDbc(SQLAllocHandle(SQL_HANDLE_STMT, dbc_.get(), &stmt), u"allocate a statement");
  Handle handle(SQL_HANDLE_STMT, stmt);
  // psqlODBC puts a statement's query timeout in force by setting the
  // session's statement_timeout whenever it differs from the last one it
  // set, and its own catalog statements run with none: a host's SET
  // statement_timeout would be undone at the next save. On PostgreSQL the
  // limit is the session's own instead (LimitPostgresStatements).
  if (options_.queryTimeoutSeconds > 0 && dialect_ != Dialect::PostgreSQL)
    SQLSetStmtAttrW(stmt, SQL_ATTR_QUERY_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options_.queryTimeoutSeconds)), 0);
  return handle;
}

std::u16string OdbcDriver::InfoText(SQLUSMALLINT info) {
  char16_t buffer[256] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_.get(), info, buffer, sizeof buffer - sizeof(char16_t), &length)))
    return {};
  return std::u16string(
      buffer,
      WrittenLength(buffer, static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)) / 2, 255));
}

std::unique_ptr<Driver> OpenOdbcDriver(std::u16string_view connectionString, const OdbcOptions& options) {
  const OdbcTarget target = MapConnectionString(connectionString, options.sqlServerDriver);
  return std::make_unique<OdbcDriver>(target, options);
}

}  // namespace sqldb::drivers::odbc
