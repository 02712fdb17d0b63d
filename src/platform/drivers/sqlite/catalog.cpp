// What the schema says of a table (its columns, key and declared defaults),
// and quoting names for SQLite.
#include "platform/drivers/sqlite/sqlite_driver_impl.h"

#include <charconv>
#include <climits>
#include <cstdlib>

namespace sqldb::drivers::sqlite {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// True when the '(' at the start of s closes at its very end.
bool WrappedInParentheses(std::string_view s) {
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  int depth = 0;
  for (size_t pos = 0; pos < s.size();) {
    const dialect::Token t = dialect::NextToken(s, pos);
    if (t.kind == dialect::TokenKind::Punct) {
      if (s[t.begin] == '(') ++depth;
      if (s[t.begin] == ')' && --depth == 0 && t.end != s.size()) return false;
    }
    pos = t.end;
  }
  return depth == 0;
}

bool IsNumberText(std::string_view s, bool* integral) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  bool dot = false, exponent = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !dot && !exponent) {
      dot = true;
    } else if ((c == 'e' || c == 'E') && digits > 0 && !exponent) {
      exponent = true;
      if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
      if (i + 1 >= s.size()) return false;
    } else {
      return false;
    }
  }
  *integral = !dot && !exponent;
  return digits > 0;
}

// The value of a hexadecimal integer literal ("0x1F"), as SQLite reads it:
// the 64 bits as a signed integer. False for any other text.
bool HexInteger(std::string_view s, int64_t& out) {
  if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') || s.size() > 18) return false;
  uint64_t v = 0;
  for (size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  out = static_cast<int64_t>(v);
  return true;
}

// A signed number as SQLite reads a default: decimal (an integer when it
// fits 64 bits, else a double) or hexadecimal, with a sign that may stand
// apart from it ("- 5"). Nothing for any other text.
std::optional<Variant> NumberDefault(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s = Trim(s.substr(1));
  }
  int64_t hex = 0;
  if (HexInteger(s, hex)) {
    // -(-2^63) does not fit: SQLite makes it a double.
    if (negative && hex == INT64_MIN) return Variant(9223372036854775808.0);
    const int64_t v = negative ? -hex : hex;
    if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
    return Variant(v);
  }
  bool integral = false;
  if (s.empty() || s.front() == '+' || s.front() == '-' || !IsNumberText(s, &integral)) return std::nullopt;
  const std::string digits = (negative ? "-" : "") + std::string(s);
  if (integral) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc() && p == digits.data() + digits.size()) {
      if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
      return Variant(v);
    }
  }
  return Variant(std::strtod(digits.c_str(), nullptr));
}

// The text of a quoted token: '...' and "..." with the quote doubled
// inside, `...` likewise, [...] as it stands.
std::string Unquoted(std::string_view token) {
  const char close = token.front() == '[' ? ']' : token.front();
  std::string text;
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    text += token[i];
    if (token[i] == close && close != ']') ++i;  // a doubled quote stands for one
  }
  return text;
}

// A column default as SQLite keeps it in the schema: constants become their
// value, anything else (CURRENT_TIMESTAMP, function calls) an expression.
// SQLite takes as text a quoted string, and also a name standing alone
// (DEFAULT "dq", DEFAULT [x], DEFAULT abc); numbers may be hexadecimal.
void ParseDefault(const unsigned char* raw, TableColumn& column) {
  if (raw == nullptr) return;
  const std::string_view original = Trim(reinterpret_cast<const char*>(raw));
  std::string_view s = original;
  while (WrappedInParentheses(s)) s = Trim(s.substr(1, s.size() - 2));

  const dialect::Token token = s.empty() ? dialect::Token{dialect::TokenKind::Blank, 0, 0}
                                         : dialect::NextToken(s, 0);
  const bool whole = !s.empty() && token.end == s.size() && token.closed;
  if (whole && (token.kind == dialect::TokenKind::Text || token.kind == dialect::TokenKind::Identifier)) {
    column.defaultValue = Variant(FromUtf8(Unquoted(s)));
    return;
  }
  if (EqualsNoCase(s, "null")) {
    column.defaultValue = Variant::Null();
    return;
  }
  if (EqualsNoCase(s, "true") || EqualsNoCase(s, "false")) {
    column.defaultValue = Variant(EqualsNoCase(s, "true"));
    return;
  }
  if (auto number = NumberDefault(s)) {
    column.defaultValue = std::move(*number);
    return;
  }
  if (whole && token.kind == dialect::TokenKind::Word && !EqualsNoCase(s, "current_date") &&
      !EqualsNoCase(s, "current_time") && !EqualsNoCase(s, "current_timestamp")) {
    column.defaultValue = Variant(FromUtf8(s));
    return;
  }
  column.defaultExpression = FromUtf8(original);
}

// Removes one pair of [ ], " " or ` ` around a table name.
std::u16string Unquote(std::u16string_view name) {
  if (name.size() >= 2) {
    const char16_t a = name.front(), b = name.back();
    if ((a == u'[' && b == u']') || (a == u'"' && b == u'"') || (a == u'`' && b == u'`')) {
      std::u16string out;
      for (size_t i = 1; i + 1 < name.size(); ++i) {
        out += name[i];
        if (a != u'[' && name[i] == a && i + 2 < name.size() && name[i + 1] == a) ++i;
      }
      return out;
    }
  }
  return std::u16string(name);
}

std::string_view ColumnText(sqlite3_stmt* stmt, int i) {
  const unsigned char* text = sqlite3_column_text(stmt, i);
  if (!text) return {};
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, i))};
}

}  // namespace

TableSchema SqliteDriver::DescribeTable(std::u16string_view table) {
  TableSchema schema;
  schema.name = Unquote(table);
  const std::string name = ToUtf8(schema.name);

  // A table whose key is a separate index (WITHOUT ROWID, or a key that is
  // not a single INTEGER column) has no rowid alias.
  bool keyIndex = false;
  {
    Statement stmt = Prepare("SELECT 1 FROM pragma_index_list(?1) WHERE origin = 'pk'");
    sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    keyIndex = Step(stmt.get()) == SQLITE_ROW;
  }

  Statement stmt = Prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
  sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  int keyColumns = 0;
  std::vector<std::string> declared;
  while (Step(stmt.get()) == SQLITE_ROW) {
    TableColumn c;
    c.name = FromUtf8(ColumnText(stmt.get(), 0));
    declared.emplace_back(ColumnText(stmt.get(), 1));
    const MappedType m = MapDeclaredType(declared.back());
    c.type = m.type;
    c.definedSize = m.definedSize;
    c.nullable = sqlite3_column_int(stmt.get(), 2) == 0;
    ParseDefault(sqlite3_column_text(stmt.get(), 3), c);
    c.primaryKey = sqlite3_column_int(stmt.get(), 4) > 0;
    if (c.primaryKey) ++keyColumns;
    schema.columns.push_back(std::move(c));
  }
  if (schema.columns.empty())
    Throw(err::ItemNotFound, u"Table '" + schema.name + u"' does not exist.");
  if (keyColumns == 1 && !keyIndex) {
    for (size_t i = 0; i < schema.columns.size(); ++i) {
      if (schema.columns[i].primaryKey && EqualsNoCase(Trim(declared[i]), "integer")) {
        schema.columns[i].autoIncrement = true;
        schema.columns[i].nullable = false;
      }
    }
  }
  return schema;
}

std::u16string SqliteDriver::QuoteIdentifier(std::u16string_view name) const {
  bool plain = !name.empty() && !(name[0] >= u'0' && name[0] <= u'9');
  for (char16_t c : name) {
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
          c == u'_' || c >= 0x80))
      plain = false;
  }
  if (plain) {
    const std::string utf8 = ToUtf8(name);
    if (sqlite3_keyword_check(utf8.data(), static_cast<int>(utf8.size())) == 0) return std::u16string(name);
  }
  std::u16string out = u"\"";
  for (char16_t c : name) {
    out += c;
    if (c == u'"') out += u'"';
  }
  return out + u"\"";
}

LiteralDialect SqliteDriver::Literals() const { return LiteralDialect::SQLite; }

// SQLite's own keywords and the other servers' reserved words (quoting
// them is harmless); names keep their case and compare without it.
NameRules SqliteDriver::Names() const {
  NameRules rules;
  rules.reserved = [](std::u16string_view word) {
    const std::string utf8 = ToUtf8(word);
    return sqlite3_keyword_check(utf8.data(), static_cast<int>(utf8.size())) != 0 ||
           IsReservedWord(word);
  };
  return rules;
}

}  // namespace sqldb::drivers::sqlite
