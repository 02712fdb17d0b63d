// What a grid's filter cell and header click ask of the form's key list:
// the condition a typed text puts on its column and the order of a sort,
// as SQL for RecoverRS. A typed text is a value, never SQL: it reaches the
// statement only as literals of the connection's database
// (Connection::SqlLiteral), with Like's wildcards escaped.
//
// What the user types, by the column's kind:
//   text      the rows whose value holds the text anywhere (Like '%...%');
//             "=text" the rows whose value is exactly the text
//   number,   a value, the rows equal to it; or with an operator in front
//   date      (=, <>, <, <=, >, >=), the rows that compare so; the value is
//             read as the column reads it (a date in the settings' format)
//   Boolean   是 / 否 (also 1 / 0, true / false, yes / no, y / n)
// Spaces around the text are not part of it; an empty text is no condition.
#pragma once

#include <QString>
#include <string>

#include "key_pages.h"

namespace sqldb::qt::detail {

struct FilterTerm {
  std::u16string sql;  // the condition in parentheses, empty for no condition
  QString problem;     // why the text cannot filter the column; empty when it can
};

// column: the column's name as the statement writes it (quoted for the
// connection where it needs it); field: the column in the form's current row
// (for its type and conversion), or null when the form has none.
FilterTerm FilterCondition(const std::u16string& column, const QString& typed, CellKind kind,
                           const Field* field, const Connection& connection, const QString& label);

// The order by column, ascending or descending. Ties keep the database's
// order: no tie-break is added, so that an index on the column serves the
// order as it stands (and the form reads an order holding " Desc" only up
// to it). The key list holds its rows in the order it was read, so
// positions stay stable.
std::u16string SortOrder(const std::u16string& column, bool descending);

}  // namespace sqldb::qt::detail
