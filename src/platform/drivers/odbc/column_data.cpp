// One value of the current row read whole with SQLGetData: as UTF-16 text,
// as the server's UTF-8 bytes, as an integer or as bytes.
#include "platform/drivers/odbc/odbc_driver_impl.h"

#include <algorithm>

namespace sqldb::drivers::odbc {

bool OdbcDriver::Fetch(const Handle& stmt) {
  const SQLRETURN r = SQLFetch(stmt.get());
  if (r == SQL_NO_DATA) return false;
  Check(r, stmt, u"fetch a row");
  return true;
}

// A column read whole as wide text; nullopt for Null. A value longer
// than the first piece whose length the driver tells is read in one more
// piece straight into the result; otherwise piece after piece.
std::optional<std::u16string> OdbcDriver::StringData(const Handle& stmt, SQLUSMALLINT column) {
  std::u16string value;
  char16_t chunk[2048];
  const size_t capacity = sizeof chunk / sizeof(char16_t) - 1;
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN r = SQLGetData(stmt.get(), column, SQL_C_WCHAR, chunk, sizeof chunk, &indicator);
    if (r == SQL_NO_DATA) break;
    Check(r, stmt, u"read a value");
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    const size_t got = indicator == SQL_NO_TOTAL || indicator / static_cast<SQLLEN>(sizeof(char16_t)) >
                                                         static_cast<SQLLEN>(capacity)
                           ? capacity
                           : static_cast<size_t>(indicator) / sizeof(char16_t);
    const size_t total = indicator == SQL_NO_TOTAL ? 0 : static_cast<size_t>(indicator) / sizeof(char16_t);
    value.append(chunk, got);
    if (r == SQL_SUCCESS) break;
    if (total > got) {
      // The rest, with room for its terminator.
      const size_t at = value.size();
      value.resize(at + (total - got) + 1);
      SQLLEN rest = 0;
      const SQLRETURN more = SQLGetData(stmt.get(), column, SQL_C_WCHAR, value.data() + at,
                                        static_cast<SQLLEN>((value.size() - at) * sizeof(char16_t)), &rest);
      if (more == SQL_NO_DATA) {
        value.resize(at);
        break;
      }
      Check(more, stmt, u"read a value");
      const size_t room = value.size() - at - 1;
      const size_t read = rest == SQL_NO_TOTAL || rest < 0 ? room
                                                           : std::min(room, static_cast<size_t>(rest) / sizeof(char16_t));
      value.resize(at + read);
      if (more == SQL_SUCCESS) break;
    }
  }
  return value;
}

std::optional<int64_t> OdbcDriver::IntegerData(const Handle& stmt, SQLUSMALLINT column) {
  SQLBIGINT value = 0;
  SQLLEN indicator = 0;
  Check(SQLGetData(stmt.get(), column, SQL_C_SBIGINT, &value, sizeof value, &indicator), stmt, u"read a value");
  if (indicator == SQL_NULL_DATA) return std::nullopt;
  return value;
}

std::optional<std::vector<unsigned char>> OdbcDriver::BinaryData(const Handle& stmt, SQLUSMALLINT column) {
  std::vector<unsigned char> value;
  unsigned char chunk[8192];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN r = SQLGetData(stmt.get(), column, SQL_C_BINARY, chunk, sizeof chunk, &indicator);
    if (r == SQL_NO_DATA) break;
    Check(r, stmt, u"read a value");
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    const size_t got = indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof chunk)
                           ? sizeof chunk
                           : static_cast<size_t>(indicator);
    value.insert(value.end(), chunk, chunk + got);
    if (r == SQL_SUCCESS) break;
  }
  return value;
}

// A text column read whole as the bytes the driver holds (into bytes_),
// nullopt for Null. In one piece: its length first, then all of it, as
// psqlODBC loses the last byte of a text read as bytes in several pieces.
std::optional<std::string_view> OdbcDriver::Utf8Data(const Handle& stmt, SQLUSMALLINT column) {
  char none = 0;
  SQLLEN length = 0;
  SQLRETURN r = SQLGetData(stmt.get(), column, SQL_C_BINARY, &none, 0, &length);
  if (r == SQL_NO_DATA) return std::string_view();
  Check(r, stmt, u"read a value");
  if (length == SQL_NULL_DATA) return std::nullopt;
  if (length == 0) return std::string_view();
  if (length < 0)
    throw ProviderFailure(err::ProviderFailed, std::u16string(kSource),
                          u"The database did not tell the length of a text value.", {});
  const auto size = static_cast<size_t>(length);
  if (bytes_.size() < size) bytes_.resize(size);
  SQLLEN got = 0;
  r = SQLGetData(stmt.get(), column, SQL_C_BINARY, bytes_.data(), length, &got);
  Check(r, stmt, u"read a value");
  if (r != SQL_SUCCESS || got != length)
    throw ProviderFailure(err::ProviderFailed, std::u16string(kSource),
                          u"A text value changed its length while it was read.", {});
  return std::string_view(bytes_.data(), size);
}

}  // namespace sqldb::drivers::odbc
