// The ODBC driver's statements with parameters (QueryWith): the current row
// of a key, the duplicate-key lookup. Each text is prepared once and kept;
// the next call with the same text (the next key) finds it by comparison
// with the last one and binds the new values, every value as a parameter of
// its own type, on every server: no value is ever written into the text.
#include <algorithm>

#include "platform/drivers/odbc/mariadb_dialect.h"
#include "platform/drivers/odbc/odbc_driver_impl.h"

namespace sqldb::drivers::odbc {

void OdbcDriver::EraseBound(BoundStatement* entry) {
  if (lastBound_ == entry) lastBound_ = nullptr;
  for (auto i = bound_.begin(); i != bound_.end(); ++i)
    if (i->second.get() == entry) {
      bound_.erase(i);
      return;
    }
}

// The kept statement of text, prepared when it is new, with room for its
// parameters. Failure 3001 when text has another number of them.
OdbcDriver::BoundStatement& OdbcDriver::BoundFor(std::u16string_view text, size_t params) {
  BoundStatement* entry = nullptr;
  if (lastBound_ && text == lastBoundText_) {
    entry = lastBound_;
  } else {
    std::u16string key(text);
    auto it = bound_.find(key);
    if (it == bound_.end()) {
      auto fresh = std::make_unique<BoundStatement>();
      fresh->stmt = NewStatement();
      Check(SQLPrepareW(fresh->stmt.get(), W(key.data()), static_cast<SQLINTEGER>(key.size())),
            fresh->stmt, u"prepare the query");
      SQLSMALLINT count = 0;
      if (SQL_SUCCEEDED(SQLNumParams(fresh->stmt.get(), &count)) &&
          static_cast<size_t>(count) != params)
        throw ProviderFailure(err::InvalidArgument, std::u16string(kSource),
                              u"The statement has " + Number(count) + u" placeholders but " +
                                  Number(static_cast<int64_t>(params)) + u" values were given.",
                              {});
      fresh->slots.resize(params);
      if (bound_.size() >= static_cast<size_t>(std::max(options_.preparedStatements, 1))) {
        auto oldest = bound_.begin();
        for (auto i = bound_.begin(); i != bound_.end(); ++i)
          if (i->second->lastUse < oldest->second->lastUse) oldest = i;
        EraseBound(oldest->second.get());
      }
      it = bound_.emplace(std::move(key), std::move(fresh)).first;
    }
    entry = it->second.get();
    lastBound_ = entry;
    lastBoundText_.assign(text);
  }
  if (entry->slots.size() != params)
    throw ProviderFailure(
        err::InvalidArgument, std::u16string(kSource),
        u"The statement has " + Number(static_cast<int64_t>(entry->slots.size())) +
            u" placeholders but " + Number(static_cast<int64_t>(params)) + u" values were given.",
        {});
  return *entry;
}

// Puts value into parameter n's buffer and binds it, unless it is bound
// that way already.
void OdbcDriver::BindSlot(BoundStatement& entry, SQLUSMALLINT n, const Variant& value) {
  BoundStatement::Slot& slot = entry.slots[n - 1];
  SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
  SQLULEN size = 1;
  void* at = nullptr;
  SQLLEN room = 0;  // bytes of the buffer at
  const auto text = [&](const std::u16string& from, SQLSMALLINT type, SQLULEN columnSize) {
    if (slot.text.capacity() < 64) slot.text.reserve(64);
    slot.text.assign(from);
    slot.length = static_cast<SQLLEN>(slot.text.size() * sizeof(char16_t));
    at = slot.text.data();
    room = static_cast<SQLLEN>(slot.text.capacity() * sizeof(char16_t));
    sqlType = type;
    size = columnSize;
  };
  switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
      slot.length = SQL_NULL_DATA;
      break;
    case VarType::String: {
      if (utf8Session_) {
        // MariaDB Connector/ODBC 3.1 writes some texts beyond ASCII sent as
        // UTF-16 with a stray byte at their end (parameters.cpp): the
        // session's UTF-8 bytes are sent instead.
        if (slot.utf8.capacity() < 64) slot.utf8.reserve(64);
        if (!Utf8Into(value.Text(), slot.utf8)) throw LoneSurrogate(n);
        slot.length = static_cast<SQLLEN>(slot.utf8.size());
        at = slot.utf8.data();
        room = static_cast<SQLLEN>(slot.utf8.capacity());
        cType = SQL_C_CHAR;
        sqlType = slot.utf8.size() > 4 * static_cast<size_t>(kMaxBoundText) ? SQL_LONGVARCHAR
                                                                            : SQL_VARCHAR;
        size = slot.utf8.capacity();
        break;
      }
      const size_t length = value.Text().size();
      // Bound for the room of its buffer: a later text that fits needs no
      // new binding, only its length.
      text(value.Text(),
           length > static_cast<size_t>(kMaxBoundText) ? SQL_WLONGVARCHAR : SQL_WVARCHAR, 0);
      size = length > static_cast<size_t>(kMaxBoundText)
                 ? slot.text.capacity()
                 : std::min<SQLULEN>(slot.text.capacity(), kMaxBoundText);
      break;
    }
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Byte: {
      slot.integer = value.ToLongLong();
      const bool narrow = slot.integer >= INT32_MIN && slot.integer <= INT32_MAX;
      cType = SQL_C_SBIGINT;
      sqlType = narrow ? SQL_INTEGER : SQL_BIGINT;
      size = narrow ? 10 : 19;
      at = &slot.integer;
      slot.length = 0;
      break;
    }
    case VarType::Boolean: {
      // As the driver describes the parameter: a Boolean column takes 1/0
      // as a bit, a number column as an integer.
      if (slot.booleanType == 0) slot.booleanType = DescribedType(entry.stmt, n, SQL_INTEGER);
      const SQLSMALLINT t = slot.booleanType;
      const bool bit = t == SQL_BIT || t == SQL_VARCHAR || t == SQL_WVARCHAR || t == SQL_CHAR;
      slot.integer = value.ToBoolean() ? 1 : 0;
      cType = SQL_C_SBIGINT;
      sqlType = bit ? SQL_BIT : SQL_INTEGER;
      size = bit ? 1 : 10;
      at = &slot.integer;
      slot.length = 0;
      break;
    }
    case VarType::Single:
    case VarType::Double:
      slot.real = value.ToDouble();
      cType = SQL_C_DOUBLE;
      sqlType = SQL_DOUBLE;
      size = 15;
      at = &slot.real;
      slot.length = 0;
      break;
    case VarType::Decimal: {
      // Exact: its digits, as a numeric of their precision and scale.
      const std::u16string digitsText = value.ToText();
      const size_t point = digitsText.find(u'.');
      size_t precision = 0;
      for (char16_t c : digitsText) precision += c >= u'0' && c <= u'9';
      text(digitsText, SQL_NUMERIC, std::max<size_t>(precision, 1));
      digits = static_cast<SQLSMALLINT>(
          point == std::u16string::npos ? 0 : digitsText.size() - point - 1);
      break;
    }
    case VarType::Currency:
      text(value.ToDecimal().ToText(), SQL_DECIMAL, 19);
      digits = 4;
      break;
    case VarType::Date:
      slot.timestamp = TimestampFromSerial(value.DateSerial());
      cType = SQL_C_TYPE_TIMESTAMP;
      sqlType = SQL_TYPE_TIMESTAMP;
      size = 23;
      digits = 3;
      at = &slot.timestamp;
      room = sizeof slot.timestamp;
      slot.length = 0;
      break;
    case VarType::Array: {
      slot.bytes.clear();
      for (const Variant& e : value.Elements()) slot.bytes.push_back(e.ToByte());
      if (slot.bytes.capacity() < 16) slot.bytes.reserve(16);
      cType = SQL_C_BINARY;
      sqlType = SQL_VARBINARY;
      size = std::max<SQLULEN>(slot.bytes.capacity(), 1);
      at = slot.bytes.data();
      room = static_cast<SQLLEN>(slot.bytes.capacity());
      slot.length = static_cast<SQLLEN>(slot.bytes.size());
      break;
    }
    default:
      throw ProviderFailure(
          err::TypeMismatch, std::u16string(kSource),
          u"Parameter " + Number(n) + u" holds a value that cannot be sent to the database.", {});
  }
  if (slot.at == at && slot.cType == cType && slot.sqlType == sqlType && slot.size == size &&
      slot.digits == digits && at != nullptr)
    return;
  slot.at = nullptr;
  Check(SQLBindParameter(entry.stmt.get(), n, SQL_PARAM_INPUT, cType, sqlType, size, digits, at,
                         room, &slot.length),
        entry.stmt, u"bind a parameter");
  slot.at = at;
  slot.cType = cType;
  slot.sqlType = sqlType;
  slot.size = size;
  slot.digits = digits;
}

bool OdbcDriver::QueryWith(std::u16string_view statement, const std::vector<Variant>& params,
                           RowSink& sink) {
  EnsureUsable();
  // Dates are read in DateStyle's ISO output: after a query that read a
  // date psqlODBC could not (a DateStyle set out of sight), it is set to
  // ISO again, as after any query (statements.cpp). The query itself is
  // one plain SELECT: the session's transaction state stays as it was.
  struct IsoDatesAfter {
    OdbcDriver& driver;
    ~IsoDatesAfter() {
      if (driver.dialect_ == Dialect::PostgreSQL && driver.datesUnsure_) driver.PinIsoDates();
    }
  } isoDatesAfter{*this};
  std::u16string rewritten;
  std::u16string_view text = statement;
  if (RewritesTop(dialect_) && MayHaveTop(statement)) {
    rewritten = RewriteTopToLimit(statement);
    text = rewritten;
  }
  for (int attempt = 0;; ++attempt) {
    BoundStatement& entry = BoundFor(text, params.size());
    entry.lastUse = ++clock_;
    try {
      for (size_t i = 0; i < params.size(); ++i)
        BindSlot(entry, static_cast<SQLUSMALLINT>(i + 1), params[i]);
    } catch (...) {
      EraseBound(&entry);
      throw;
    }
    const SQLRETURN r = SQLExecute(entry.stmt.get());
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
      // The statement is prepared afresh next time, in case it no longer
      // fits the table. A table that another session changed under it
      // (0A000, "cached plan must not change result type") is no refusal
      // of these values: it is prepared again and run once more.
      Handle failed = std::move(entry.stmt);
      EraseBound(&entry);
      const auto records = Diagnostics(SQL_HANDLE_STMT, failed.get(), secret_);
      if (attempt == 0 && !records.empty() && records.front().sqlState == u"0A000" &&
          !inTransaction_)
        continue;
      // MariaDB's 2057: the result has other columns than those the kept
      // statement bound (the table was altered). A query of rows is run
      // again on a statement prepared afresh; the failure undid nothing.
      if (attempt == 0 && !records.empty() && dialect_ == Dialect::MariaDB &&
          MariaDbResultChanged(records.front().nativeError))
        continue;
      FailOn(failed, u"run the query");
    }
    try {
      SQLSMALLINT count = 0;
      Check(SQLNumResultCols(entry.stmt.get(), &count), entry.stmt, u"read the result columns");
      if (count <= 0) {
        SQLFreeStmt(entry.stmt.get(), SQL_CLOSE);
        return false;
      }
      if (!entry.plan.infos || entry.plan.columns.size() != static_cast<size_t>(count)) {
        entry.plan = Describe(entry.stmt, static_cast<size_t>(count));
        BindPlan(entry.stmt, entry.plan);
      }
      sink.SharedColumns(entry.plan.infos);
      FetchRows(entry.stmt, entry.plan, sink);
    } catch (...) {
      EraseBound(&entry);
      throw;
    }
    SQLFreeStmt(entry.stmt.get(), SQL_CLOSE);
    return true;
  }
}

}  // namespace sqldb::drivers::odbc
