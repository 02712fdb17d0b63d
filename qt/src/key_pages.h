// The rows of a form's key list, read a page at a time for a grid: the keys
// of a page from the form without moving it (clsSQLDB::GetKeysAt), their
// rows by one statement of the grid's own on the form's connection with the
// keys bound as parameters, and a small cache of the pages read last.
#pragma once

#include <QString>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "sqldb/clsSQLDB.h"

namespace sqldb::qt::detail {

// How a column's values are shown.
enum class CellKind { Text, Number, Boolean, Date };

CellKind KindOf(DataTypeEnum type);

// One row of a page: its key as the key list holds it and its cells, or
// none when the table has no row for the key any more.
struct PageRow {
  std::vector<Variant> key;
  bool found = false;
  std::vector<QString> texts;      // what each column shows
  std::vector<QVariant> values;    // each column's value (Null: an invalid QVariant)
};

struct Page {
  int32_t first = 0;  // 0-based row of the key list
  std::vector<PageRow> rows;
  QString failure;  // why the page could not be read; empty when it was
};

class KeyPages {
 public:
  static constexpr int32_t kPageRows = 64;
  static constexpr size_t kPagesKept = 8;

  explicit KeyPages(clsSQLDB& form) : form_(form) {}

  // The table columns to read, and the key fields (read from the form).
  void SetColumns(std::vector<std::u16string> columns);
  const std::vector<std::u16string>& Columns() const { return columns_; }
  // The key fields, as the last page read found them.
  const std::vector<std::u16string>& KeyFields() const { return keyFields_; }
  // The kind of each column, from the form's current row (Text where the
  // form has none).
  void ReadKinds();
  CellKind Kind(int column) const;

  // The page holding row (0-based), read now when it is not kept; the key
  // list's row count as the read found it goes to *count.
  const Page& PageOf(int32_t row, int32_t* count);
  // Whether the page holding row is kept.
  bool Holds(int32_t row) const;

  // Forgets the pages holding rows from `row` on (all with 0), or only the
  // page holding `row`.
  void DropFrom(int32_t row);
  void DropPageOf(int32_t row);
  size_t PagesKept() const { return pages_.size(); }

  // The statement that reads the rows of these keys, with the keys as its
  // parameters (empty when there is none to read).
  std::u16string PageStatement(const std::vector<std::vector<Variant>>& keys,
                               const Connection& connection, std::vector<Variant>& parameters) const;

 private:
  void Read(Page& page, int32_t* count);
  QString CellText(const Variant& value, CellKind kind, const Settings& settings) const;

  clsSQLDB& form_;
  std::vector<std::u16string> columns_;
  std::vector<std::u16string> keyFields_;
  std::vector<CellKind> kinds_;
  std::list<Page> pages_;  // most recently used first
  ConnectionRef connection_;  // the form's, as its current row last gave it
};

// The text a key's values make, equal for equal keys (lookups).
std::u16string KeyText(const std::vector<Variant>& key);

}  // namespace sqldb::qt::detail
