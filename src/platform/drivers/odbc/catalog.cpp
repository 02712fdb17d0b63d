// What the ODBC driver reads from the catalog: a table's columns (type,
// size, nullability, default, identity) and primary key, with the name
// split and folded as the catalog stores it; and names quoted for
// statements.
#include "platform/drivers/odbc/odbc_driver_impl.h"

#include <algorithm>

#include "platform/drivers/odbc/postgres_dialect.h"
#include "platform/drivers/odbc/sqlserver_dialect.h"

namespace sqldb::drivers::odbc {

bool IsPlainIdentifier(std::u16string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 0x7F;
    const bool digit = c >= u'0' && c <= u'9';
    if (!(letter || (digit && i > 0))) return false;
  }
  return true;
}

TableSchema OdbcDriver::DescribeTable(std::u16string_view table) {
  auto [schema, name] = CatalogName(table);
  TableSchema result;
  result.name = std::u16string(table);
  std::vector<size_t> truncated;  // columns whose default SQLColumns could not give whole
  {
    Handle stmt = NewStatement();
    Check(SQLColumnsW(stmt.get(), nullptr, 0, schema.empty() ? nullptr : W(schema.data()),
                      static_cast<SQLSMALLINT>(schema.size()), W(name.data()),
                      static_cast<SQLSMALLINT>(name.size()), nullptr, 0),
          stmt, u"read the table's columns");
    while (Fetch(stmt)) {
      // The name is a search pattern, where '_' matches any character.
      if (!SameName(StringData(stmt, 3).value_or(u""), name)) continue;
      TableColumn column;
      column.name = StringData(stmt, 4).value_or(u"");
      const auto dataType = IntegerData(stmt, 5).value_or(SQL_WVARCHAR);
      const std::u16string typeName = StringData(stmt, 6).value_or(u"");
      const auto size = IntegerData(stmt, 7).value_or(0);
      const auto digits = IntegerData(stmt, 9).value_or(0);
      column.nullable = IntegerData(stmt, 11).value_or(SQL_NULLABLE) != SQL_NO_NULLS;
      const auto def = StringData(stmt, 13);
      if (def && dialect_ == Dialect::PostgreSQL && IsTruncatedColumnDef(*def)) truncated.push_back(result.columns.size());
      const MappedType mapped = MapSqlType(static_cast<int>(dataType), size, static_cast<int>(digits), typeName);
      column.type = mapped.type;
      column.definedSize = mapped.definedSize;
      ParsedDefault parsed = ParseColumnDefault(dialect_, def ? std::optional<std::u16string_view>(*def) : std::nullopt);
      column.defaultValue = std::move(parsed.value);
      column.defaultExpression = std::move(parsed.expression);
      column.autoIncrement = parsed.autoIncrement || typeName.find(u"identity") != std::u16string::npos;
      result.columns.push_back(std::move(column));
    }
  }
  if (result.columns.empty())
    throw ProviderFailure(err::ItemNotFound, std::u16string(kSource),
                          u"The table '" + std::u16string(table) + u"' does not exist.", {});
  // A default longer than SQLColumns' column (a float8 default of 1.5e308
  // is a numeric constant of 309 digits): the catalog's own text.
  for (size_t i : truncated) {
    TableColumn& column = result.columns[i];
    const Variant def = ScalarQuery(PostgresColumnDefaultQuery(schema, name, column.name));
    const ParsedDefault parsed =
        ParseColumnDefault(dialect_, def.IsText() ? std::optional<std::u16string_view>(def.Text()) : std::nullopt);
    column.defaultValue = parsed.value;
    column.defaultExpression = parsed.expression;
    column.autoIncrement = column.autoIncrement || parsed.autoIncrement;
  }
  Handle stmt = NewStatement();
  Check(SQLPrimaryKeysW(stmt.get(), nullptr, 0, schema.empty() ? nullptr : W(schema.data()),
                        static_cast<SQLSMALLINT>(schema.size()), W(name.data()),
                        static_cast<SQLSMALLINT>(name.size())),
        stmt, u"read the table's primary key");
  while (Fetch(stmt)) {
    const std::u16string key = StringData(stmt, 4).value_or(u"");
    for (auto& column : result.columns)
      if (column.name == key) column.primaryKey = true;
  }
  return result;
}

std::u16string OdbcDriver::QuoteIdentifier(std::u16string_view name) const {
  return QuoteCatalogName(name, Names());
}

NameRules OdbcDriver::Names() const {
  return NameRulesOf(dialect_, identifierQuote_, identifierCase_);
}

// "schema.table" (quotes, brackets removed) and the table as the catalog
// stores it: PostgreSQL folds unquoted names to lower case.
std::pair<std::u16string, std::u16string> OdbcDriver::CatalogName(std::u16string_view table) {
  std::vector<std::u16string> parts(1);
  std::vector<bool> quoted(1, false);
  char16_t quote = 0;
  for (char16_t c : table) {
    if (quote) {
      if (c == quote) quote = 0; else parts.back() += c;
    } else if (c == u'"' || c == u'[') {
      quote = c == u'[' ? u']' : u'"';
      quoted.back() = true;
    } else if (c == u'.') {
      parts.emplace_back();
      quoted.push_back(false);
    } else {
      parts.back() += c;
    }
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (quoted[i]) continue;
    for (auto& c : parts[i]) {
      if (identifierCase_ == SQL_IC_LOWER && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (identifierCase_ == SQL_IC_UPPER && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
  }
  std::u16string name = parts.back();
  std::u16string schema = parts.size() >= 2 ? parts[parts.size() - 2] : u"";
  if (schema.empty() && dialect_ == Dialect::PostgreSQL) {
    // The schema the search path finds the table in, so that tables of the
    // same name in other schemas do not mix in.
    const Variant found = ScalarQuery(PostgresSchemaQuery(name));
    if (found.IsText()) schema = found.Text();
  }
  return {schema, name};
}

bool OdbcDriver::SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace sqldb::drivers::odbc
