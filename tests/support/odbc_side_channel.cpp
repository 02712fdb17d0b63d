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

// The text of a column of the current row; nothing for Null. As UTF-8
// bytes with utf8 (MariaDB's sessions are UTF-8, and its driver reports
// wrong lengths for UTF-16 texts), else as UTF-16.
std::optional<std::string> ReadText(SQLHANDLE stmt, SQLUSMALLINT column, bool utf8) {
  SQLLEN indicator = 0;
  if (utf8) {
    std::string bytes(32768, '\0');
    SQLGetData(stmt, column, SQL_C_CHAR, bytes.data(), static_cast<SQLLEN>(bytes.size()),
               &indicator);
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    bytes.resize(std::min<size_t>(static_cast<size_t>(indicator), bytes.size() - 1));
    return bytes;
  }
  std::u16string value(8192, u'\0');
  SQLGetData(stmt, column, SQL_C_WCHAR, value.data(), static_cast<SQLLEN>(value.size() * 2),
             &indicator);
  if (indicator == SQL_NULL_DATA) return std::nullopt;
  value.resize(std::min<size_t>(static_cast<size_t>(indicator) / 2, value.size() - 1));
  return ToUtf8(value);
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
    if (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) *first = ReadText(stmt, 1, utf8_).value_or("<null>");
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

void* OdbcSideChannel::NewStatement(std::string_view sql) {
  if (!connected_) throw std::runtime_error(what_ + " test database: not connected");
  SQLHANDLE stmt = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  std::u16string text = FromUtf8(sql);
  const SQLRETURN r = SQLExecDirectW(stmt, W(text), static_cast<SQLINTEGER>(text.size()));
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    const std::string diag = DiagText(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    throw std::runtime_error(what_ + ":" + diag + " in: " + std::string(sql));
  }
  return stmt;
}

std::vector<std::string> OdbcSideChannel::Column(std::string_view sql) {
  SQLHANDLE stmt = NewStatement(sql);
  std::vector<std::string> out;
  while (SQL_SUCCEEDED(SQLFetch(stmt))) out.push_back(ReadText(stmt, 1, utf8_).value_or("<null>"));
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return out;
}

std::optional<std::vector<OdbcSideChannel::Value>> OdbcSideChannel::FirstRow(std::string_view sql) {
  SQLHANDLE stmt = NewStatement(sql);
  std::optional<std::vector<Value>> row;
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt, &columns);
  if (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
    row.emplace();
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(columns); ++i) {
      Value value;
      SQLLEN type = 0;
      SQLColAttributeW(stmt, i, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type);
      value.sqlType = static_cast<short>(type);
      value.text = ReadText(stmt, i, utf8_);
      row->push_back(std::move(value));
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return row;
}

std::string OdbcSideChannel::FirstWith(std::string_view sql,
                                       const std::vector<std::optional<std::string>>& texts,
                                       bool utf8Texts) {
  if (!connected_) throw std::runtime_error(what_ + " test database: not connected");
  SQLHANDLE stmt = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
  std::vector<std::u16string> wide(texts.size());
  std::vector<SQLLEN> lengths(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto number = static_cast<SQLUSMALLINT>(i + 1);
    if (!texts[i]) {
      lengths[i] = SQL_NULL_DATA;
      SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                       &lengths[i]);
    } else if (utf8Texts) {
      const std::string& bytes = *texts[i];
      lengths[i] = static_cast<SQLLEN>(bytes.size());
      SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                       std::max<size_t>(bytes.size(), 1), 0, const_cast<char*>(bytes.data()),
                       lengths[i], &lengths[i]);
    } else {
      wide[i] = FromUtf8(*texts[i]);
      lengths[i] = static_cast<SQLLEN>(wide[i].size() * 2);
      SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                       std::max<size_t>(wide[i].size(), 1), 0, wide[i].data(), lengths[i],
                       &lengths[i]);
    }
  }
  std::u16string text = FromUtf8(sql);
  const SQLRETURN r = SQLExecDirectW(stmt, W(text), static_cast<SQLINTEGER>(text.size()));
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    const std::string diag = DiagText(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    throw std::runtime_error(what_ + ":" + diag + " in: " + std::string(sql));
  }
  std::string out = "<none>";
  if (SQL_SUCCEEDED(SQLFetch(stmt))) out = ReadText(stmt, 1, utf8_).value_or("<null>");
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return out;
}

}  // namespace sqldb::testing
#endif  // SQLDB_WITH_ODBC
