// MariaDB's own rules in the ODBC driver: literals as the session reads
// them, names in backticks, its error numbers, the identity of a new row,
// the found-rows option, and the probe of what the session does with
// backslashes.
#include "platform/drivers/odbc/mariadb_dialect.h"

#include <algorithm>

#include "platform/drivers/connection_string.h"
#include "platform/drivers/odbc/odbc_driver_impl.h"
#include "platform/drivers/odbc/postgres_dialect.h"
#include "platform/drivers/sql_literal.h"

namespace sqldb::drivers::odbc {
namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool ContainsIgnoreCase(std::u16string_view haystack, std::u16string_view needle) {
  if (needle.size() > haystack.size()) return false;
  for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && Lower(haystack[i + k]) == Lower(needle[k])) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

[[noreturn]] void Refuse(std::u16string what) {
  throw Failure(err::InvalidArgument, u"sqldb.Connection",
                u"The value cannot be written in a statement of MariaDB: " + what);
}

// A text as a literal: quotes doubled, and while '\' escapes, backslashes
// doubled and U+0000 as \0.
std::u16string TextLiteral(std::u16string_view text, bool backslashEscapes) {
  std::u16string out;
  out.reserve(text.size() + 2);
  out += u'\'';
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      const bool pair =
          c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      if (!pair)
        Refuse(u"the text holds a lone surrogate code unit, which no database stores as text.");
      out += c;
      out += text[++i];
      continue;
    }
    if (c == u'\0') {
      if (!backslashEscapes)
        Refuse(
            u"the text holds the character U+0000, which the session (NO_BACKSLASH_ESCAPES) cannot "
            u"read in a literal.");
      out += u"\\0";
      continue;
    }
    out += c;
    if (c == u'\'' || (backslashEscapes && c == u'\\')) out += c;
  }
  out += u'\'';
  return out;
}

// The leading decimal digits of an OPTION value (0 when none).
uint64_t OptionBits(std::u16string_view value) {
  value = TrimBlanks(value);
  uint64_t bits = 0;
  for (char16_t c : value) {
    if (c < u'0' || c > u'9') break;
    bits = bits * 10 + static_cast<uint64_t>(c - u'0');
    if (bits > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return bits;
}

// The value of the last OPTION or OPTIONS part (the driver reads the last).
std::optional<std::u16string> LastOption(std::u16string_view connectionString) {
  const ConnectionString parsed =
      ConnectionString::Parse(connectionString, ConnectionString::Reading::Lenient);
  std::optional<std::u16string> value;
  for (const auto& part : parsed.Parts())
    if (SameKey(part.key, u"OPTION") || SameKey(part.key, u"OPTIONS")) value = part.value;
  return value;
}

constexpr uint64_t kFoundRows = 2;

}  // namespace

std::u16string MariaDbLiteral(const Variant& value, bool backslashEscapes) {
  if (value.Type() == VarType::String) return TextLiteral(value.Text(), backslashEscapes);
  // Numbers, Booleans and dates in their standard forms hold no backslash.
  return SqlLiteral(value, LiteralDialect::Standard);
}

bool MariaDbBackslashEscapes(std::u16string_view sqlMode) {
  return !ContainsIgnoreCase(sqlMode, u"NO_BACKSLASH_ESCAPES");
}

bool MariaDbZeroNumbersIdentity(std::u16string_view sqlMode) {
  return !ContainsIgnoreCase(sqlMode, u"NO_AUTO_VALUE_ON_ZERO");
}

namespace {
bool EveryNameQuoted(std::u16string_view) { return true; }
}  // namespace

NameRules MariaDbNameRules() {
  NameRules rules;
  rules.open = rules.close = u'`';
  rules.fold = NameRules::Fold::None;  // names keep their case, quoted or not
  rules.reserved = EveryNameQuoted;
  return rules;
}

std::optional<DiagKind> ClassifyMariaDbDiagnostic(std::u16string_view sqlState,
                                                  int32_t nativeError) {
  switch (nativeError) {
    case 1062:  // ER_DUP_ENTRY
    case 1586:  // ER_DUP_ENTRY_WITH_KEY_NAME
    case 1022:  // ER_DUP_KEY
      return DiagKind::DuplicateKey;
    case 1205:  // ER_LOCK_WAIT_TIMEOUT
      return DiagKind::Locked;
    case 1213:  // ER_LOCK_DEADLOCK; Galera's certification failure
      return DiagKind::Conflict;
    case 2002:  // CR_CONNECTION_ERROR
    case 2003:  // CR_CONN_HOST_ERROR
    case 2006:  // CR_SERVER_GONE_ERROR
    case 2013:  // CR_SERVER_LOST
    case 2055:  // CR_SERVER_LOST_EXTENDED
    case 1927:  // ER_CONNECTION_KILLED
    case 1053:  // ER_SERVER_SHUTDOWN
    case 1047:  // ER_UNKNOWN_COM_ERROR: Galera's node not ready for clients
      return DiagKind::ConnectionLost;
    default:
      break;
  }
  if (sqlState == u"40001") return DiagKind::Conflict;
  return std::nullopt;
}

ParsedDefault ParseMariaDbDefault(std::optional<std::u16string_view> columnDef) {
  if (!columnDef) return {};
  std::u16string_view text = TrimBlanks(*columnDef);
  if (text.size() == 4 && ContainsIgnoreCase(text, u"null")) return {};
  if (text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'') {
    std::u16string value;
    bool literal = true;
    for (size_t i = 1; i + 1 < text.size() && literal; ++i) {
      const char16_t c = text[i];
      if (c == u'\'') {
        if (i + 2 < text.size() && text[i + 1] == u'\'') {
          value += u'\'';
          ++i;
        } else {
          literal = false;  // 'a' 'b' or an expression: not one literal
        }
      } else if (c == u'\\' && i + 2 < text.size()) {
        const char16_t e = text[++i];
        switch (e) {
          case u'0':
            value += u'\0';
            break;
          case u'n':
            value += u'\n';
            break;
          case u'r':
            value += u'\r';
            break;
          case u't':
            value += u'\t';
            break;
          case u'b':
            value += u'\b';
            break;
          case u'Z':
            value += u'\x1A';
            break;
          case u'%':
          case u'_':
            value += u'\\';
            value += e;
            break;  // kept, as MariaDB keeps them
          default:
            value += e;
            break;
        }
      } else {
        value += c;
      }
    }
    if (literal) {
      ParsedDefault result;
      result.value = Variant(std::move(value));
      return result;
    }
  }
  return ParseColumnDefault(Dialect::Other, columnDef);
}

Collation MariaDbCollation(std::u16string_view name) {
  Collation c;
  c.letterCase = ContainsIgnoreCase(name, u"_ci") ? LikeCase::Broad : LikeCase::Exact;
  c.padSpace = !ContainsIgnoreCase(name, u"_nopad") && !ContainsIgnoreCase(name, u"_0900_");
  c.likeFollows = true;
  return c;
}

std::u16string MariaDbCollationsQuery(std::u16string_view database, std::u16string_view table,
                                      bool backslashEscapes) {
  const std::u16string schema = database.empty()
                                    ? std::u16string(u"DATABASE()")
                                    : MariaDbLiteral(Variant(database), backslashEscapes);
  return u"SELECT COLUMN_NAME, COLLATION_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA "
         u"= " +
         schema + u" AND TABLE_NAME = " + MariaDbLiteral(Variant(table), backslashEscapes) +
         u" AND COLLATION_NAME IS NOT NULL";
}

int MariaDbColumnType(int sqlType, bool isUnsigned) {
  switch (sqlType) {
    case SQL_CHAR:
      return SQL_WCHAR;
    case SQL_VARCHAR:
      return SQL_WVARCHAR;
    case SQL_LONGVARCHAR:
      return SQL_WLONGVARCHAR;
    case SQL_TINYINT:
      return isUnsigned ? SQL_TINYINT : SQL_SMALLINT;
    case SQL_SMALLINT:
      return isUnsigned ? SQL_INTEGER : SQL_SMALLINT;
    case SQL_INTEGER:
      return isUnsigned ? SQL_BIGINT : SQL_INTEGER;
    default:
      return sqlType;
  }
}

bool MariaDbTextColumn(int sqlType) {
  switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return true;
    default:
      return false;
  }
}

std::u16string MariaDbLastIdentityQuery() { return u"SELECT LAST_INSERT_ID()"; }

std::u16string MariaDbIdentityColumnsQuery(std::u16string_view schema, std::u16string_view table,
                                           bool backslashEscapes) {
  const std::u16string where = schema.empty() ? std::u16string(u"DATABASE()")
                                              : MariaDbLiteral(Variant(schema), backslashEscapes);
  return u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " + where +
         u" AND TABLE_NAME = " + MariaDbLiteral(Variant(table), backslashEscapes) +
         u" AND EXTRA LIKE '%auto_increment%'";
}

bool NamesMariaDbDriver(std::u16string_view connectionString) {
  const auto driver =
      ConnectionString::Parse(connectionString, ConnectionString::Reading::Lenient).Get(u"Driver");
  if (!driver) return false;
  for (std::u16string_view name : {u"maria", u"maodbc", u"mysql", u"myodbc"})
    if (ContainsIgnoreCase(*driver, name)) return true;
  return false;
}

bool HasFoundRowsOption(std::u16string_view connectionString) {
  const auto option = LastOption(connectionString);
  return option && (OptionBits(*option) & kFoundRows) != 0;
}

std::u16string WithFoundRowsOption(std::u16string_view connectionString) {
  const auto option = LastOption(connectionString);
  const uint64_t bits = (option ? OptionBits(*option) : 0) | kFoundRows;
  std::u16string out(connectionString);
  while (!out.empty() && IsConnectionBlank(out.back())) out.pop_back();
  if (!out.empty() && out.back() != u';') out += u';';
  return out + u"OPTION=" + Number(static_cast<int64_t>(bits)) + u";";
}

// What the session does with texts, in one query of ASCII alone:
// - whether a backslash in a literal escapes (sql_mode). Asked at connect and
//   again after a statement of the host's that names sql_mode. When it cannot
//   be read, backslashes are taken as escapes: doubling them is then at worst
//   a wrong value, never a literal that ends early;
// - whether texts go both ways as UTF-8 (character_set_client and
//   character_set_results), so that texts are read and sent as their bytes,
//   the form the record set keeps. Connector/ODBC 3.1 misreports the length
//   of a text beyond ASCII read as UTF-16 (and loses the rest of one read in
//   pieces) and stores some sent as UTF-16 with a stray byte, so the bytes
//   are also the sound way.
void OdbcDriver::ProbeMariaDb() {
  backslashEscapes_ = true;
  zeroNumbersIdentity_ = true;
  rawUtf8Texts_ = false;
  utf8Session_ = false;
  shapeTexts_ = false;
  try {
    Handle stmt = NewStatement();
    std::u16string probe =
        u"SELECT @@SESSION.sql_mode, @@SESSION.character_set_results, "
        u"@@SESSION.character_set_client";
    if (!SQL_SUCCEEDED(
            SQLExecDirectW(stmt.get(), W(probe.data()), static_cast<SQLINTEGER>(probe.size()))) ||
        !SQL_SUCCEEDED(SQLFetch(stmt.get())))
      return;
    if (const auto mode = StringData(stmt, 1)) {
      backslashEscapes_ = MariaDbBackslashEscapes(*mode);
      zeroNumbersIdentity_ = MariaDbZeroNumbersIdentity(*mode);
    }
    const auto utf8 = [](const std::u16string& name) {
      return name == u"utf8mb4" || name == u"utf8mb3" || name == u"utf8";
    };
    utf8Session_ =
        utf8(StringData(stmt, 2).value_or(u"")) && utf8(StringData(stmt, 3).value_or(u""));
    rawUtf8Texts_ = options_.rawUtf8Texts && utf8Session_;
    // The current row of the next key through a kept statement, its texts
    // bound as UTF-8 (not where they would go as UTF-16).
    shapeTexts_ = options_.shapeCache && utf8Session_;
  } catch (const Failure&) {
  }
}

bool OdbcDriver::NumbersIdentityFor(const Variant& value) const {
  if (dialect_ != Dialect::MariaDB) return false;
  if (value.IsNull() || value.IsEmpty()) return true;
  return zeroNumbersIdentity_ && value.IsNumber() && value.ToDouble() == 0;
}

// On a node of a Galera cluster (wsrep_on), the session's reads wait for
// the cluster: wsrep_sync_wait = 1 (reads; updates and deletes lock the
// latest row anyway).
bool OdbcDriver::AwaitClusterWrites() {
  if (dialect_ != Dialect::MariaDB) return false;
  try {
    if (ScalarQuery(u"SELECT @@wsrep_on").ToText() != u"1") return false;
  } catch (const ProviderFailure& failure) {
    if (failure.Number() == err::ConnectionLost) throw;
    return false;  // a server without the variable (MySQL) is no cluster node
  }
  Execute(u"SET SESSION wsrep_sync_wait = 1", {});
  return true;
}

// Sets the save's savepoint when the host has a transaction open on the
// connection (BEGIN sent as a statement: MariaDB takes a SAVEPOINT outside
// one without a word, so the session is asked), and says whether it did.
// The answer "none" is kept until a statement that could open one runs.
bool OdbcDriver::JoinMariaDbHostTransaction() {
  if (outsideBlock_) return false;
  if (ScalarQuery(u"SELECT @@in_transaction").ToText() != u"1") {
    outsideBlock_ = true;
    return false;
  }
  RunText(std::u16string(kPostgresSaveSavepoint), u"join the open transaction");
  return true;
}

// How MariaDB compares the texts of result column n, whose description
// says its base table and column: that column's collation, read from the
// catalog once per table (on a statement of its own, so that the result
// being described stays as it is); for an expression, or when the catalog
// cannot be read, whether the driver calls the column case-sensitive, with
// PAD SPACE.
Collation OdbcDriver::MariaDbCollationOf(const Handle& stmt, SQLUSMALLINT n,
                                         const ColumnInfo& info) {
  if (!info.baseTable.empty()) {
    const std::u16string database = ColumnAttributeText(stmt, n, SQL_DESC_CATALOG_NAME);
    const std::u16string key = database + u"." + info.baseTable;
    auto it = collations_.find(key);
    if (it == collations_.end()) {
      std::map<std::u16string, Collation> columns;
      try {
        Handle query = NewStatement();
        std::u16string text = MariaDbCollationsQuery(database, info.baseTable, backslashEscapes_);
        Check(SQLExecDirectW(query.get(), W(text.data()), static_cast<SQLINTEGER>(text.size())),
              query, u"read the table's collations");
        while (Fetch(query)) {
          std::u16string column = StringData(query, 1).value_or(u"");
          for (auto& c : column)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
          columns[column] = MariaDbCollation(StringData(query, 2).value_or(u""));
        }
      } catch (const Failure&) {
        columns.clear();  // told by the driver below
      }
      it = collations_.emplace(key, std::move(columns)).first;
    }
    std::u16string column = info.baseColumn.empty() ? info.name : info.baseColumn;
    for (auto& c : column)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    const auto found = it->second.find(column);
    if (found != it->second.end()) return found->second;
  }
  SQLLEN caseSensitive = SQL_TRUE;
  SQLColAttributeW(stmt.get(), n, SQL_DESC_CASE_SENSITIVE, nullptr, 0, nullptr, &caseSensitive);
  return Collation{caseSensitive == SQL_FALSE ? LikeCase::Broad : LikeCase::Exact, true, true};
}

// Whether a statement may change sql_mode, so that the session is probed
// again after it ran.
bool OdbcDriver::MayChangeSqlMode(std::u16string_view statement) const {
  return dialect_ == Dialect::MariaDB && ContainsIgnoreCase(statement, u"sql_mode");
}

}  // namespace sqldb::drivers::odbc
