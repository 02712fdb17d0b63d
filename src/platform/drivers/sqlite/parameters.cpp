// Binding values to the placeholders of a statement.
#include "platform/drivers/sqlite/sqlite_driver_impl.h"

namespace sqldb::drivers::sqlite {

void SqliteDriver::Bind(sqlite3_stmt* stmt, int index, const Variant& v) {
  int rc = SQLITE_OK;
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: rc = sqlite3_bind_null(stmt, index); break;
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Byte: rc = sqlite3_bind_int64(stmt, index, v.ToLongLong()); break;
    case VarType::Boolean: rc = sqlite3_bind_int(stmt, index, v.ToBoolean() ? 1 : 0); break;
    case VarType::Single:
    case VarType::Double: rc = sqlite3_bind_double(stmt, index, v.ToDouble()); break;
    case VarType::Currency:
      rc = sqlite3_bind_double(stmt, index, static_cast<double>(v.CurrencyScaled()) / 10000.0);
      break;
    case VarType::Date: {
      // The ISO text the file keeps, with the fraction of the second.
      const std::string text = ToUtf8(IsoDateText(v.DateSerial()));
      rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
      break;
    }
    case VarType::Decimal: {
      // Its digits: a numeric column keeps them as an integer or a real,
      // as SQLite stores that text, and compares them as numbers.
      const std::string text = ToUtf8(v.ToText());
      rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case VarType::String: {
      // As UTF-8: SQLite takes a leading U+FEFF or U+FFFE of UTF-16 text
      // for a byte-order mark and drops or misreads it.
      const std::string text = ToUtf8(v.Text());
      rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case VarType::Object:
    case VarType::Array:
      Throw(err::TypeMismatch, u"Type mismatch: parameter " + Num(index) +
                                   u" is an object or an array, which cannot be stored in a column.");
  }
  if (rc != SQLITE_OK) Fail(rc);
}

// Binds v as Bind does, a text (and the text of a date or a Decimal) from
// buffer, which must stay as it is until the statement is reset.
void SqliteDriver::BindKept(sqlite3_stmt* stmt, int index, const Variant& v, std::string& buffer) {
  switch (v.Type()) {
    case VarType::String: {
      const std::u16string& text = v.Text();
      bool ascii = true;
      for (char16_t c : text) ascii = ascii && c < 0x80;
      if (ascii) {
        buffer.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<char>(text[i]);
      } else {
        buffer = ToUtf8(text);
      }
      break;
    }
    case VarType::Date:
      buffer = ToUtf8(IsoDateText(v.DateSerial()));
      break;
    case VarType::Decimal:
      buffer = ToUtf8(v.ToText());
      break;
    default:
      return Bind(stmt, index, v);
  }
  const int rc = sqlite3_bind_text(stmt, index, buffer.data(), static_cast<int>(buffer.size()),
                                   SQLITE_STATIC);
  if (rc != SQLITE_OK) Fail(rc);
}

}  // namespace sqldb::drivers::sqlite
