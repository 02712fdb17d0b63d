// Editing the client rows and writing changes back to the base table.
#include <algorithm>

#include "platform/recordset/base_table.h"
#include "platform/recordset/core.h"
#include "platform/recordset/values.h"

#include "platform/recordset/names.h"

namespace sqldb::detail {

namespace {

[[noreturn]] void NotLocated() {
  throw Failure(err::RowNotLocated, kSource,
                u"The row cannot be located for updating: another user changed or deleted it.");
}

}  // namespace

// ---- the base table -------------------------------------------------------

std::u16string RecordsetCore::BaseTable() const {
  // Spelling follows the first column that names a table: columns from Orders, an expression and
  // orders give "Orders". Two different tables give an empty name, which the saving methods
  // refuse. The statement is consulted only when no column names a table.
  std::u16string table;
  for (const Column& c : rows.columns) {
    if (c.info.baseTable.empty()) continue;
    if (table.empty()) table = c.info.baseTable;
    else if (!SameName(table, c.info.baseTable)) return {};
  }
  if (!table.empty()) return table;
  return TableOfStatement(Statement());
}

std::shared_ptr<const drivers::TableSchema> RecordsetCore::BaseSchema() {
  // The schema is asked for once. A closed connection leaves schemaRead false, so a later call
  // tries again, as it does when the driver throws. With no single base table the flag is set all
  // the same and the schema stays null.
  if (!schemaRead && connection && connection->Core().IsOpen()) {
    const std::u16string table = BaseTable();
    if (!table.empty()) schema = connection->Core().Schema(table);
    schemaRead = true;
  }
  return schema;
}

// The column index must be valid, as it is not checked. Without a schema or a matching table
// column the result is an Empty Variant, not Null.
Variant RecordsetCore::DefaultOf(int32_t column) {
  RequireOpen();
  const auto schemaRef = BaseSchema();
  if (!schemaRef) return Variant();
  const drivers::ColumnInfo& info = rows.columns[static_cast<size_t>(column)].info;
  const std::u16string& name = info.baseColumn.empty() ? info.name : info.baseColumn;
  for (const drivers::TableColumn& tc : schemaRef->columns)
    if (SameName(tc.name, name)) return tc.defaultValue;
  return Variant();
}

// ---- editing --------------------------------------------------------------

void RecordsetCore::AddNew() {
  RequireOpen();
  RequireWritable();
  // Runs before the position is saved, so that CancelUpdate returns to where this call left the
  // cursor.
  BeforeMove();
  edit.savedAt = at;
  edit.savedSlot = slot;
  edit.mode = adEditAdd;
  // nullopt means "not assigned", which differs from an assigned Null: SaveInsert leaves the
  // column out of the statement, and the database can fill in its default.
  edit.values.assign(rows.columns.size(), std::nullopt);
}

void RecordsetCore::CancelUpdate() {
  RequireOpen();
  // Only an added row moves the position back. Edits of an existing row live in edit.values until
  // Update writes them, so no cell needs restoring.
  if (edit.mode == adEditAdd) {
    at = edit.savedAt;
    slot = edit.savedSlot;
  }
  edit = Edit{};
}

namespace {

// Which record-set columns are columns of the base table, and their names there.
struct Mapping {
  std::vector<int32_t> columns;      // record-set column indexes
  std::vector<std::u16string> names; // their names in the table
};

Mapping BaseColumns(const RowStore& rows) {
  // When no column names its table, every column counts as one of the base table. Once one does,
  // those without a table are left out.
  bool anyBase = false;
  for (const Column& c : rows.columns) anyBase = anyBase || !c.info.baseTable.empty();
  Mapping m;
  for (size_t i = 0; i < rows.columns.size(); ++i) {
    const drivers::ColumnInfo& info = rows.columns[i].info;
    if (anyBase && info.baseTable.empty()) continue;  // an expression column
    m.columns.push_back(static_cast<int32_t>(i));
    m.names.push_back(info.baseColumn.empty() ? info.name : info.baseColumn);
  }
  return m;
}

// The columns that locate a row in the table: its primary key when every
// key column is in the record set, else every column.
std::vector<size_t> LocatingColumns(const Mapping& m, const drivers::TableSchema* schema) {
  // Holds positions in m, not record-set column indexes. With a key of (A, B) and only A in the
  // record set, the partial key is dropped, since A alone could match several rows.
  std::vector<size_t> key;
  if (schema) {
    for (const drivers::TableColumn& tc : schema->columns) {
      if (!tc.primaryKey) continue;
      size_t found = m.columns.size();
      for (size_t k = 0; k < m.columns.size(); ++k)
        if (SameName(m.names[k], tc.name)) found = k;
      if (found == m.columns.size()) {
        key.clear();
        break;
      }
      key.push_back(found);
    }
  }
  if (key.empty())
    for (size_t k = 0; k < m.columns.size(); ++k) key.push_back(k);
  return key;
}

}  // namespace

void RecordsetCore::Update() {
  RequireOpen();
  if (edit.mode == adEditNone) return;
  RequireWritable();
  const size_t n = rows.columns.size();
  std::vector<Variant> values(n);
  for (size_t c = 0; c < n; ++c) {
    if (edit.values[c]) values[c] = *edit.values[c];
    else if (edit.mode == adEditAdd) values[c] = Variant::Null();
    else values[c] = ReadCell(rows.columns[c], slot, settings);
  }
  if (connection) {
    ConnectionCore& conn = connection->Core();
    conn.Run([&](drivers::Driver& driver) {
      if (edit.mode == adEditAdd) SaveInsert(driver, values);
      else SaveUpdate(driver, values);
      return 0;
    });
  }
  if (edit.mode == adEditAdd) {
    const size_t s = rows.Slots();
    for (size_t c = 0; c < n; ++c) PushCell(rows.columns[c], values[c]);
    rows.AppendRow();
    IndexInsert(s);
    at = At::Row;
    slot = s;
  } else {
    const auto row = static_cast<uint32_t>(slot);
    for (size_t c = 0; c < n; ++c) {
      if (!edit.values[c]) continue;
      if (indexes[c]) indexes[c]->Remove(row);  // under the old value
      WriteCell(rows.columns[c], slot, values[c]);
      if (indexes[c]) indexes[c]->Insert(row);
    }
  }
  edit = Edit{};
}

void RecordsetCore::Delete() {
  RequireOpen();
  RequireWritable();
  if (edit.mode == adEditAdd) {
    CancelUpdate();
    return;
  }
  if (!OnRow())
    Fail(err::NoCurrentRecord,
         u"Either BOF or EOF is True, or the current record has been deleted. Requested "
         u"operation requires a current record.");
  edit = Edit{};
  if (connection) connection->Core().Run([&](drivers::Driver& driver) {
    SaveDelete(driver);
    return 0;
  });
  IndexRemove(slot);
  rows.Kill(slot);
}

// ---- saving ---------------------------------------------------------------

namespace {

void RollBackQuietly(drivers::Driver& driver) {
  try {
    driver.Rollback();
  } catch (const Failure&) {
    // The first failure is the one to report (a transaction the server
    // already ended has nothing to roll back).
  }
}

// Runs work in a transaction: a failure (of the commit too) rolls back and
// is passed on. A transaction the database undid whole for a concurrent
// change (MariaDB's deadlock, a Galera cluster's certification failure at
// commit, which the driver reports as the row changed by another user) is
// run once more, unless it was a savepoint in the host's transaction, which
// went with it: its statement checks the original values again, so it
// stores the row only where no other user changed what it changes, and is
// otherwise refused as such a change.
template <class F>
void InTransaction(drivers::Driver& driver, F&& work) {
  for (int attempt = 1;; ++attempt) {
    driver.BeginTransaction();
    try {
      work();
      driver.Commit();
      return;
    } catch (const drivers::ProviderFailure& failure) {
      // Undone with the host's own transaction, the save is not run alone.
      const bool own = !driver.JoinedHostTransaction();
      RollBackQuietly(driver);
      if (attempt == 1 && own && failure.Number() == err::RowNotLocated) continue;
      throw;
    } catch (...) {
      RollBackQuietly(driver);
      throw;
    }
  }
}

[[noreturn]] void NoBaseTable() {
  Fail(err::FeatureNotAvailable,
       u"The record set cannot be saved: its statement does not read from one single base table.");
}

}  // namespace

// Appends "col = ?" or "col IS NULL" for each located column to where.
static void LocateBy(drivers::Driver& driver, const std::u16string& name, const Variant& original,
                     std::u16string& where, std::vector<Variant>& params) {
  if (!where.empty()) where += u" AND ";
  where += driver.QuoteIdentifier(name);
  // In SQL "= NULL" matches no row, hence IS NULL, which takes no parameter. Id 7 with a Null Note
  // gives "Id = ? AND Note IS NULL" and the single parameter 7.
  if (original.IsNull()) {
    where += u" IS NULL";
  } else {
    where += u" = ?";
    params.push_back(original);
  }
}

void RecordsetCore::SaveInsert(drivers::Driver& driver, std::vector<Variant>& values) {
  const std::u16string table = BaseTable();
  if (table.empty()) NoBaseTable();
  const auto tableSchema = BaseSchema();
  const Mapping m = BaseColumns(rows);
  std::u16string names, marks;
  std::vector<Variant> params;
  for (size_t k = 0; k < m.columns.size(); ++k) {
    const auto c = static_cast<size_t>(m.columns[k]);
    if (!edit.values[c]) continue;
    if (!params.empty()) {
      names += u", ";
      marks += u", ";
    }
    names += driver.QuoteIdentifier(m.names[k]);
    marks += u"?";
    params.push_back(values[c]);
  }
  std::u16string sql = u"INSERT INTO " + driver.QuoteIdentifier(table);
  sql += params.empty() ? u" DEFAULT VALUES" : u" (" + names + u") VALUES (" + marks + u")";
  InTransaction(driver, [&] {
    if (driver.Execute(sql, params) != 1) NotLocated();
    if (!tableSchema) return;
    // Columns the insert left out take what the database gave them: the
    // identity, and constant defaults; so does an identity given a value the
    // database replaces with a number of its own.
    for (const drivers::TableColumn& tc : tableSchema->columns) {
      for (size_t k = 0; k < m.columns.size(); ++k) {
        const auto c = static_cast<size_t>(m.columns[k]);
        if (!SameName(m.names[k], tc.name)) continue;
        if (edit.values[c] && !(tc.autoIncrement && driver.NumbersIdentityFor(values[c]))) continue;
        const drivers::ColumnInfo& info = rows.columns[c].info;
        try {
          if (tc.autoIncrement) {
            values[c] = ConvertForColumn(info, driver.LastIdentity(table, tc.name), settings);
          } else if (!tc.defaultValue.IsEmpty()) {
            values[c] = ConvertForColumn(info, tc.defaultValue, settings);
          }
        } catch (const drivers::ProviderFailure&) {
          throw;
        } catch (const Failure&) {
          // A default the column cannot hold locally stays Null here.
        }
      }
    }
  });
}

void RecordsetCore::SaveUpdate(drivers::Driver& driver, const std::vector<Variant>& values) {
  const Mapping m = BaseColumns(rows);
  std::vector<size_t> changed;  // positions in m
  for (size_t k = 0; k < m.columns.size(); ++k) {
    const auto c = static_cast<size_t>(m.columns[k]);
    if (edit.values[c] && !(values[c] == ReadCell(rows.columns[c], slot, settings))) changed.push_back(k);
  }
  if (changed.empty()) return;
  const std::u16string table = BaseTable();
  if (table.empty()) NoBaseTable();
  std::u16string set;
  std::vector<Variant> params;
  for (size_t k : changed) {
    if (!set.empty()) set += u", ";
    set += driver.QuoteIdentifier(m.names[k]) + u" = ?";
    params.push_back(values[static_cast<size_t>(m.columns[k])]);
  }
  // Locate by the key, and check the original values of what changes.
  std::u16string where;
  std::vector<bool> used(m.columns.size(), false);
  const auto tableSchema = BaseSchema();
  std::vector<size_t> key = LocatingColumns(m, tableSchema.get());
  const size_t locating = key.size();
  for (size_t k : changed) if (std::find(key.begin(), key.end(), k) == key.end()) key.push_back(k);
  for (size_t i = 0; i < key.size(); ++i) {
    const size_t k = key[i];
    if (used[k]) continue;
    used[k] = true;
    // A changed value that was a date the driver could not read has no form
    // to check it by: the row is found by its key, and the user replaces
    // what could not be shown.
    if (i >= locating && IsUnreadableDate(rows.columns[static_cast<size_t>(m.columns[k])], slot)) continue;
    LocateBy(driver, m.names[k], LocateCell(rows.columns[static_cast<size_t>(m.columns[k])], slot, settings), where, params);
  }
  const std::u16string sql =
      u"UPDATE " + driver.QuoteIdentifier(table) + u" SET " + set + u" WHERE " + where;
  InTransaction(driver, [&] {
    if (driver.Execute(sql, params) != 1) NotLocated();
  });
}

void RecordsetCore::SaveDelete(drivers::Driver& driver) {
  const std::u16string table = BaseTable();
  if (table.empty()) NoBaseTable();
  const Mapping m = BaseColumns(rows);
  const auto tableSchema = BaseSchema();
  // With a full primary key only the key is compared, so a row whose other columns were changed by
  // another user is still deleted. Without one, every mapped column must match.
  std::vector<size_t> key = LocatingColumns(m, tableSchema.get());
  std::u16string where;
  std::vector<Variant> params;
  for (size_t k : key)
    LocateBy(driver, m.names[k], LocateCell(rows.columns[static_cast<size_t>(m.columns[k])], slot, settings), where, params);
  const std::u16string sql = u"DELETE FROM " + driver.QuoteIdentifier(table) + u" WHERE " + where;
  InTransaction(driver, [&] {
    if (driver.Execute(sql, params) != 1) NotLocated();
  });
}

}  // namespace sqldb::detail
