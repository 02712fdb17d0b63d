// Describing the columns of a result and reading its rows into the RowSink.
#include <cstring>

#include "platform/drivers/sqlite/sqlite_driver_impl.h"

namespace sqldb::drivers::sqlite {
namespace {

// How a column's declared collation compares texts: SQLite's own three
// (any letter case in the name); another one (a host's own function) is
// not known and is taken as exact.
Collation CollationNamed(const char* name) {
  const auto is = [&](const char* known) { return name && sqlite3_stricmp(name, known) == 0; };
  if (is("NOCASE")) return Collation{LikeCase::Ascii, false};
  if (is("RTRIM")) return Collation{LikeCase::Exact, true};
  return Collation{};
}

// An expression column takes the type of the storage class of its first
// value (adVarWChar 255 when there is no row).
void TypeExpressionColumns(sqlite3_stmt* stmt, bool haveRow, std::vector<ColumnInfo>& columns) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].declaredType.empty()) continue;
    const MappedType m = haveRow ? MapStorageClass(sqlite3_column_type(stmt, static_cast<int>(i))) : MappedType{};
    columns[i].type = m.type;
    columns[i].definedSize = m.definedSize;
    columns[i].precision = m.precision;
    columns[i].scale = m.scale;
  }
}

}  // namespace

// The result columns of stmt; expression columns (no declared type) are
// typed afterwards from the first row by TypeExpressionColumns.
std::vector<ColumnInfo> SqliteDriver::Describe(sqlite3_stmt* stmt) const {
  const int n = sqlite3_column_count(stmt);
  std::vector<ColumnInfo> columns(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    ColumnInfo& c = columns[static_cast<size_t>(i)];
    const char* name = sqlite3_column_name(stmt, i);
    c.name = FromUtf8(name ? name : "");
    const char* decl = sqlite3_column_decltype(stmt, i);
    MappedType m = MapDeclaredType(decl ? decl : "");
    c.type = m.type;
    c.definedSize = m.definedSize;
    c.precision = m.precision;
    c.scale = m.scale;
    c.declaredType = FromUtf8(decl ? decl : "");
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    const char* database = sqlite3_column_database_name(stmt, i);
    if (table && origin) {
      // Most columns are of one table and named as in it: their texts
      // are taken from the column before and from the name.
      const ColumnInfo* last = i > 0 ? &columns[static_cast<size_t>(i) - 1] : nullptr;
      const char* lastTable = last && !last->baseTable.empty() ? sqlite3_column_table_name(stmt, i - 1) : nullptr;
      c.baseTable = lastTable && std::strcmp(lastTable, table) == 0 ? last->baseTable : FromUtf8(table);
      c.baseColumn = name && std::strcmp(name, origin) == 0 ? c.name : FromUtf8(origin);
      int notNull = 0, primaryKey = 0, autoIncrement = 0;
      const char* collation = nullptr;
      if (sqlite3_table_column_metadata(db_, database, table, origin, nullptr, &collation, &notNull,
                                        &primaryKey, &autoIncrement) == SQLITE_OK) {
        c.nullable = notNull == 0;
        c.collation = CollationNamed(collation);
      }
    }
  }
  return columns;
}

void SqliteDriver::Stream(const Statement& statement, RowSink& sink) const {
  sqlite3_stmt* stmt = statement.get();
  int rc = Step(stmt);
  // The description of a cached statement is kept until SQLite prepares
  // it again (after a change of schema).
  if (CacheEntry* entry = statement.entry()) {
    const int reprepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!entry->columns || entry->describedAtReprepare != reprepared) {
      auto described = std::make_shared<std::vector<ColumnInfo>>(Describe(stmt));
      entry->expressions = false;
      for (const ColumnInfo& c : *described) entry->expressions = entry->expressions || c.declaredType.empty();
      entry->columns = std::move(described);
      entry->describedAtReprepare = reprepared;
    }
    if (entry->expressions) {
      // Typed by this run's first row: a list of its own.
      std::vector<ColumnInfo> columns = *entry->columns;
      TypeExpressionColumns(stmt, rc == SQLITE_ROW, columns);
      sink.Columns(std::move(columns));
    } else {
      sink.SharedColumns(entry->columns);
    }
  } else {
    std::vector<ColumnInfo> columns = Describe(stmt);
    TypeExpressionColumns(stmt, rc == SQLITE_ROW, columns);
    sink.Columns(std::move(columns));
  }
  const int n = sqlite3_column_count(stmt);
  while (rc == SQLITE_ROW) {
    for (int i = 0; i < n; ++i) {
      const size_t col = static_cast<size_t>(i);
      // Each cell is read through its value, once: the column functions
      // would take the connection's mutex for every call, and this
      // connection has none (SQLITE_OPEN_NOMUTEX, one thread).
      sqlite3_value* value = sqlite3_column_value(stmt, i);
      switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER: sink.Integer(col, sqlite3_value_int64(value)); break;
        case SQLITE_FLOAT: sink.Real(col, sqlite3_value_double(value)); break;
        case SQLITE_TEXT: {
          const unsigned char* text = sqlite3_value_text(value);
          sink.Text(col, text ? std::string_view(reinterpret_cast<const char*>(text),
                                                 static_cast<size_t>(sqlite3_value_bytes(value)))
                              : std::string_view());
          break;
        }
        case SQLITE_BLOB: {
          const void* data = sqlite3_value_blob(value);
          sink.Blob(col, data, static_cast<size_t>(sqlite3_value_bytes(value)));
          break;
        }
        default: sink.Null(col); break;
      }
    }
    sink.EndRow();
    rc = Step(stmt);
  }
}

}  // namespace sqldb::drivers::sqlite
