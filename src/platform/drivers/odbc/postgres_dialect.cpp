// PostgreSQL's own rules in the ODBC driver (psqlODBC): how a name keeps its
// letter case, the statements that read a new row's identity and a table's
// schema, the columns psqlODBC hands over as UTF-8 bytes, and the probe of
// what the session does with texts.
#include "platform/drivers/odbc/postgres_dialect.h"

#include <algorithm>

#include "platform/drivers/odbc/odbc_driver_impl.h"

namespace sqldb::drivers::odbc {

bool PostgresKeepsTransactionState(std::u16string_view statement) {
  bool selected = false;
  bool ended = false;  // a ';' came after the SELECT
  for (size_t pos = 0; pos < statement.size();) {
    const dialect::Token t = dialect::NextToken(statement, pos);
    pos = t.end;
    if (t.kind == dialect::TokenKind::Blank || t.kind == dialect::TokenKind::Comment) continue;
    if (ended) return false;  // a second statement
    if (!selected) {
      if (t.kind == dialect::TokenKind::Punct && statement[t.begin] == u'(') continue;
      if (!dialect::IsKeyword(statement, t, "select")) return false;
      selected = true;
      continue;
    }
    if (t.kind == dialect::TokenKind::Punct && statement[t.begin] == u';') ended = true;
  }
  return selected;
}

bool PostgresStatementTimeout(std::u16string_view sqlState, std::u16string_view message) {
  return sqlState == u"57014" && message.find(u"statement timeout") != std::u16string_view::npos;
}

// A name as PostgreSQL must see it to keep its letter case.
std::u16string PostgresQuoted(std::u16string_view name) {
  std::u16string out = u"\"";
  for (char16_t c : name) {
    out += c;
    if (c == u'"') out += u'"';
  }
  return out + u"\"";
}

Collation PostgresCollation(std::u16string_view typeName) {
  if (typeName == u"char" || typeName == u"bpchar" || typeName == u"character")
    return Collation{LikeCase::Exact, true};
  return Collation{};
}

std::u16string PostgresLastIdentityQuery(std::u16string_view table, std::u16string_view column) {
  // The serial's own sequence when there is one, else the session's last.
  // pg_get_serial_sequence folds the table name but takes the column
  // as written, so a plain column name is folded here.
  std::u16string name(column);
  if (IsPlainIdentifier(name))
    for (auto& c : name)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  // Literals read alike whatever standard_conforming_strings says.
  return u"SELECT COALESCE(currval(pg_get_serial_sequence(" +
         SqlLiteral(Variant(table), LiteralDialect::PostgreSQL) + u", " +
         SqlLiteral(Variant(name), LiteralDialect::PostgreSQL) + u")), lastval())";
}

std::u16string PostgresSchemaQuery(std::u16string_view name) {
  return u"SELECT n.nspname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
         u"ON n.oid = c.relnamespace WHERE c.oid = to_regclass(" +
         SqlLiteral(Variant(PostgresQuoted(name)), LiteralDialect::PostgreSQL) + u")";
}

std::u16string PostgresColumnDefaultQuery(std::u16string_view schema, std::u16string_view table,
                                          std::u16string_view column) {
  const auto literal = [](std::u16string_view text) {
    return SqlLiteral(Variant(std::u16string(text)), LiteralDialect::PostgreSQL);
  };
  std::u16string query =
      u"SELECT pg_catalog.pg_get_expr(d.adbin, d.adrelid) FROM pg_catalog.pg_attrdef d "
      u"JOIN pg_catalog.pg_attribute a ON a.attrelid = d.adrelid AND a.attnum = d.adnum "
      u"JOIN pg_catalog.pg_class c ON c.oid = d.adrelid "
      u"JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = " +
      literal(table) + u" AND a.attname = " + literal(column);
  query += schema.empty() ? u" AND pg_catalog.pg_table_is_visible(c.oid)" : u" AND n.nspname = " + literal(schema);
  return query;
}

bool PostgresRawUtf8Column(int sqlType, std::u16string_view declaredType) {
  // psqlODBC hands the bytes of these two over unchanged (other types
  // as bytes are refused or given in binary form, as a uuid is).
  return (sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR || sqlType == SQL_WVARCHAR ||
          sqlType == SQL_WLONGVARCHAR) &&
         (declaredType == u"varchar" || declaredType == u"text");
}

// What the session and psqlODBC do with texts, in one query of ASCII
// alone (so that it runs whatever the server's encoding):
// - texts become parameters only where the server reads a quoted text as
//   the tokenizer does: with standard_conforming_strings on (a backslash is
//   an ordinary character), PostgreSQL's default;
// - varchar and text columns are read as bytes only where those are the
//   session's UTF-8 (the client encoding psqlODBC's Unicode driver sets)
//   and the driver hands them over unchanged (it writes line ends as CR LF
//   when LFConversion is on).
// A failure leaves both off: texts run as written and are read as UTF-16.
void OdbcDriver::ProbePostgres() {
  try {
    Handle stmt = NewStatement();
    std::u16string probe =
        u"SELECT current_setting('standard_conforming_strings'), current_setting('client_encoding'), "
        u"(chr(10) || 'x')::varchar, (chr(10) || 'x')::text";
    if (!SQL_SUCCEEDED(SQLExecDirectW(stmt.get(), W(probe.data()), static_cast<SQLINTEGER>(probe.size()))) ||
        !SQL_SUCCEEDED(SQLFetch(stmt.get())))
      return;
    const auto setting = [&](SQLUSMALLINT column) {
      char16_t text[16] = {};
      SQLLEN length = 0;
      if (!SQL_SUCCEEDED(SQLGetData(stmt.get(), column, SQL_C_WCHAR, text, sizeof text, &length)) || length < 0)
        return std::u16string();
      return std::u16string(text, std::min<size_t>(static_cast<size_t>(length) / sizeof(char16_t), 15));
    };
    shapeTexts_ = options_.shapeCache && setting(1) == u"on";
    bool raw = options_.rawUtf8Texts && setting(2) == u"UTF8";
    for (SQLUSMALLINT column = 3; raw && column <= 4; ++column) {
      const auto bytes = Utf8Data(stmt, column);
      raw = bytes && *bytes == "\nx";
    }
    rawUtf8Texts_ = raw;
  } catch (const Failure&) {
  }
}

// Sets DateStyle's output to ISO (kPostgresIsoDates), the form psqlODBC
// reads dates in: when connecting (psqlODBC does too, other drivers may
// not), and after a statement that may have changed it. A failure (a
// transaction the host's statement left aborted, a lost link) is left for
// the next statement to try again; meanwhile a date that cannot be read is
// refused, never read as another date.
void OdbcDriver::PinIsoDates() {
  datesUnsure_ = true;
  try {
    Handle stmt = NewStatement();
    std::u16string text(kPostgresIsoDates);
    const SQLRETURN r = SQLExecDirectW(stmt.get(), W(text.data()), static_cast<SQLINTEGER>(text.size()));
    if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) datesUnsure_ = false;
  } catch (const Failure&) {
  }
}

// The query timeout as PostgreSQL's own statement_timeout, set once when
// connecting and only where the session has none (0): a limit the server,
// the database, the role or the connection string's options give the
// session stays, and so does one the host sets later with Execute, as no
// statement of ours sets it again. A statement the limit ends fails with
// 57014 as it did under psqlODBC's query timeout. A failure leaves the
// session as it is.
void OdbcDriver::LimitPostgresStatements() {
  if (options_.queryTimeoutSeconds <= 0) return;
  try {
    Handle stmt = NewStatement();
    std::u16string text =
        u"SELECT set_config('statement_timeout', '" +
        FromUtf8(std::to_string(int64_t{options_.queryTimeoutSeconds} * 1000)) +
        u"', false) WHERE current_setting('statement_timeout') = '0'";
    SQLExecDirectW(stmt.get(), W(text.data()), static_cast<SQLINTEGER>(text.size()));
  } catch (const Failure&) {
  }
}

}  // namespace sqldb::drivers::odbc
