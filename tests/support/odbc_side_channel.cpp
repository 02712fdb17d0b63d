#if SQLDB_WITH_ODBC
#include "support/odbc_side_channel.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <stdexcept>

#include "sqldb/failure.h"

namespace sqldb::testing {
namespace {

SQLWCHAR* W(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

std::string DiagText(SQLSMALLINT type, SQLHANDLE handle) {
  std::string out;
  for (SQLSMALLINT i = 1; i <= 5; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::u16string message(1024, u'\0');
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, W(message), 1023, &length)))
      break;
    message.resize(std::min<size_t>(static_cast<size_t>(length), 1023));
    out += " " + ToUtf8(message);
  }
  return out;
}

}  // namespace

void OdbcSideChannel::Connect(const std::string& connection) {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  std::u16string text = FromUtf8(connection);
  if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc_, nullptr, W(text),
                                       static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                       SQL_DRIVER_NOPROMPT))) {
    const std::string diag = DiagText(SQL_HANDLE_DBC, dbc_);
    Disconnect();
    throw std::runtime_error(what_ + " test database: cannot connect:" + diag);
  }
  connected_ = true;
}

void OdbcSideChannel::Disconnect() {
  if (connected_) SQLDisconnect(dbc_);
  connected_ = false;
  if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
  dbc_ = env_ = nullptr;
}

void OdbcSideChannel::Run(std::string_view sql, std::string* first) {
  if (!connected_) throw std::runtime_error(what_ + " test database: not connected");
  SQLHANDLE stmt = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  std::u16string text = FromUtf8(sql);
  SQLRETURN r = SQLExecDirectW(stmt, W(text), static_cast<SQLINTEGER>(text.size()));
  // Every result of a batch, so that a failure in a later statement is seen.
  while (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) {
    if (first) break;
    r = SQLMoreResults(stmt);
    if (r == SQL_NO_DATA) break;
  }
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    const std::string diag = DiagText(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    throw std::runtime_error(what_ + ":" + diag + " in: " + std::string(sql));
  }
  if (first) {
    *first = "<none>";
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    if (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
      std::u16string value(8192, u'\0');
      SQLLEN indicator = 0;
      SQLGetData(stmt, 1, SQL_C_WCHAR, value.data(), static_cast<SQLLEN>(value.size() * 2),
                 &indicator);
      if (indicator == SQL_NULL_DATA) {
        *first = "<null>";
      } else {
        // MariaDB's driver reports too short a length for texts beyond
        // ASCII but writes them whole, with a terminator.
        size_t n = std::min<size_t>(static_cast<size_t>(indicator) / 2, value.size() - 1);
        while (n < value.size() - 1 && value[n] != u'\0') ++n;
        value.resize(n);
        *first = ToUtf8(value);
      }
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

}  // namespace sqldb::testing
#endif  // SQLDB_WITH_ODBC
