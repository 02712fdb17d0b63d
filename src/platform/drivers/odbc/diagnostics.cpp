// The ODBC driver's diagnostics: the records of a handle (passwords blanked)
// and the ProviderFailure they become, classified as a duplicate key, a lock,
// a lost connection (after which the driver refuses every call) or the
// database's own refusal.
#include "platform/drivers/odbc/odbc_driver_impl.h"

#include <algorithm>

#include "platform/drivers/odbc/postgres_dialect.h"

namespace sqldb::drivers::odbc {

// The diagnostic records of a handle, passwords blanked.
std::vector<ProviderError> Diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::u16string_view secret) {
  std::vector<ProviderError> records;
  if (!handle) return records;
  for (SQLSMALLINT i = 1; i <= 50; ++i) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    std::u16string message(512, u'\0');
    SQLRETURN r = SQLGetDiagRecW(type, handle, i, state, &native, W(message.data()),
                                 static_cast<SQLSMALLINT>(message.size()), &length);
    if (r == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
      message.assign(static_cast<size_t>(length) + 1, u'\0');
      r = SQLGetDiagRecW(type, handle, i, state, &native, W(message.data()),
                         static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(r)) break;
    message.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), message.size()));
    ProviderError e;
    e.description = BlankSecret(std::move(message), secret);
    e.nativeError = native;
    e.sqlState.assign(reinterpret_cast<const char16_t*>(state), 5);
    e.sqlState.resize(std::char_traits<char16_t>::length(e.sqlState.c_str()));
    e.source = std::u16string(kSource);
    records.push_back(std::move(e));
  }
  return records;
}

// Throws the handle's diagnostics as a ProviderFailure, classified.
void OdbcDriver::FailOn(const Handle& handle, std::u16string_view what) {
  auto records = Diagnostics(handle.type(), handle.get(), secret_);
  if (handle.type() == SQL_HANDLE_STMT && records.empty())
    records = Diagnostics(SQL_HANDLE_DBC, dbc_.get(), secret_);
  ThrowRecords(std::move(records), what);
}

// Throws diagnostic records as a ProviderFailure, classified.
void OdbcDriver::ThrowRecords(std::vector<ProviderError> records, std::u16string_view what, bool timeoutIsLock) {
  int32_t number = err::ProviderFailed;
  for (const auto& record : records) {
    DiagKind kind = ClassifyDiagnostic(record.sqlState, record.nativeError, record.description);
    if (timeoutIsLock && kind == DiagKind::Other && dialect_ == Dialect::PostgreSQL &&
        PostgresStatementTimeout(record.sqlState, record.description))
      kind = DiagKind::Locked;
    if (kind == DiagKind::DuplicateKey && number == err::ProviderFailed) number = err::DuplicateKey;
    if (kind == DiagKind::Locked && number == err::ProviderFailed) number = err::DatabaseLocked;
    if (kind == DiagKind::ConnectionLost) number = err::ConnectionLost;
  }
  if (number == err::ConnectionLost) broken_ = true;
  std::u16string text;
  if (records.empty()) {
    text = u"The database failed to " + std::u16string(what) + u".";
  } else {
    text = records.front().description;
  }
  if (number == err::DuplicateKey && !records.empty()) {
    // The record-set service reads the duplicate from the first record;
    // the driver's own code stays in the text.
    records.front().description += u" (SQL state " + records.front().sqlState + u", native " +
                                   Number(records.front().nativeError) + u")";
    records.front().nativeError = err::DuplicateKey;
  }
  for (auto& record : records) record.number = number;
  throw ProviderFailure(number, std::u16string(kSource), std::move(text), std::move(records));
}

}  // namespace sqldb::drivers::odbc
