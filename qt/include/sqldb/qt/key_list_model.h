// KeyListModel: a table model over a form's key list, for a grid of the
// rows beside the form (a datasheet; sqldb/qt/datasheet.h shows one).
//
// Its rows are the rows of the form's key list, in the list's order:
// rowCount is the key list's row count (exact after GetAllID; before it the
// list holds the first key only). Its columns are the table columns named
// when it is made, or every column of the table (those of the form's
// current row). A cell shows what the form's text box would: the value's
// text in the connection's settings (dates in its date format), nothing
// for Null; numbers align right, a Boolean column shows a check box, a
// memo's line breaks show as spaces (the whole text in the tooltip). A key
// whose row is gone from the table (another user deleted it) shows its key
// in grey and 「已刪除」 in its other cells.
//
// Reading. The model reads the rows a view asks for a page of 64 keys at a
// time: the page's keys come from the form without moving it
// (clsSQLDB::GetKeysAt), and one statement of the model's own reads their
// rows on the form's connection, the keys bound as parameters as the key
// list holds them (a full page always makes the same statement text, which
// the driver keeps prepared). The form's key list and current row are never
// moved by it. At most 8 pages
// (512 rows, several screens) are kept; the page used least recently goes
// first, so memory does not grow with the rows scrolled through. A page
// read again shows what the table holds then: other users' changes appear
// after Reload (the navigator's Refresh) or when the form saved that row.
// The reads are operations on the connection like the form's own, so each
// clears the connection's Errors list (the navigator reads it at once). A
// page that cannot be read shows empty cells and says why once (failed);
// it is tried again after the next change or Reload.
//
// Keeping in step. The model is told what the form did; a Datasheet with a
// RecordNavigator does it, a host that calls the form itself calls:
//   RowChanged(position)    after Update or a re-read: the row is read again
//   RowInserted(position)   after Add (the new key's position, the last)
//   RowRemoved(position)    after Delete (the position the row had)
//   Reload()                after anything that re-opened the key list:
//                           GetAllID, RecoverRS, Refresh, a Find that missed
// Positions are the key list's, 1-based, as GetRSPosition gives them. A
// row count that changed without a word is noticed at the next page read
// and ends in a Reload.
//
// Sorting and filtering re-open the form's key list with RecoverRS (its
// additional filter and order), so that the form browses the rows the grid
// shows, in the grid's order:
//   sort(column, order)     the order "Column" or "Column Desc" (ties in
//                           the database's order, so that an index on the
//                           column serves it); column -1 goes back to the
//                           standing order
//   SetFilter(column, text) a condition on one column, the conditions of
//                           all columns joined with And, each in its own
//                           parentheses
//   ClearFilters()          no condition of the grid's: the standing filter
// What a filter text means, by the column's type:
//   text      the rows whose value holds it anywhere (Like '%text%');
//             "=text" the rows whose value is exactly the text
//   number,   a value, the rows equal to it; with =, <>, <, <=, >, >= in
//   date      front, the rows that compare so; read as the column reads a
//             value (a date in the settings' date format)
//   Boolean   是 / 否 (also 1 / 0, true / false, yes / no, y / n)
// Spaces around it do not count; an empty text is no condition.
// What the user types is a value: it reaches the statement only as
// literals of the connection's database, with Like's wildcards escaped, so
// quotes, backslashes and % filter for themselves. A text the column cannot
// read (a letter in a number column) is refused with a message (failed) and
// nothing is re-opened. The re-open goes through SetReopen's function when
// one is set (a Datasheet sets the navigator's, which asks before unsaved
// changes are lost), else RecoverRS(where, order, true) itself. A re-open
// by anyone else that drops the grid's filter and order (the navigator's
// Refresh) clears them from the model at its Reload.
//
// The model refers to the form object, which must outlive it. Use it from
// the thread of the form and the views.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sqldb/clsSQLDB.h"

namespace sqldb::qt {

namespace detail {
class KeyPages;
}

class KeyListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The role of a cell's value (a QVariant of its type; invalid for Null).
  static constexpr int ValueRole = Qt::UserRole + 1;

  KeyListModel(clsSQLDB& form, QStringList columns = {}, QObject* parent = nullptr);
  ~KeyListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Horizontal: the label set with setHeaderData, else the column's name;
  // vertical: the row's 1-based position.
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // The table column shown in a column.
  std::u16string ColumnName(int column) const;
  // The column that shows a table column, or -1.
  int ColumnOf(const std::u16string& name) const;
  // The form's current row, 0-based (its GetRSPosition less one), or -1
  // off the rows.
  int FormRow() const;
  // The grid's sort: its column (-1 for the standing order) and direction.
  int SortColumn() const noexcept { return sortColumn_; }
  Qt::SortOrder SortOrder() const noexcept { return sortOrder_; }

  // The typed filter of a column, and setting it (re-opening the key list
  // when the condition changed); false when the text cannot filter the
  // column or the re-open did not happen, and the filters stay as they were.
  QString Filter(int column) const;
  bool SetFilter(int column, const QString& text);
  bool ClearFilters();
  // The grid's conditions as they went to RecoverRS ("" for none).
  std::u16string FilterWhere() const { return where_; }

  // How the key list is re-opened for a sort or a filter: true when it was.
  using Reopen = std::function<bool(const std::u16string& where, const std::u16string& order)>;
  void SetReopen(Reopen reopen) { reopen_ = std::move(reopen); }

  // Pages kept now (at most 8), for a look at the memory it holds.
  int PagesKept() const;

 public slots:
  void RowChanged(int position);
  void RowInserted(int position);
  void RowRemoved(int position);
  void Reload();

 signals:
  // A page could not be read, a filter text was refused, or a re-open failed.
  void failed(const QString& message);
  // The filters or the sort changed (a re-open, or one that dropped them).
  void filtersChanged();

 private:
  bool Apply(const std::vector<QString>& filters, int sortColumn, Qt::SortOrder order);
  std::u16string OrderFor(int sortColumn, Qt::SortOrder order) const;
  QString Label(int column) const;
  void Report(const QString& message) const;
  void Remember();

  clsSQLDB& form_;
  std::unique_ptr<detail::KeyPages> pages_;
  std::vector<QString> headers_;
  std::vector<QString> filters_;
  std::u16string where_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  Reopen reopen_;
  int32_t count_ = 0;
  // The form's composed filter and order after the grid's last re-open: a
  // Reload that finds others knows the grid's were dropped.
  std::u16string formWhere_;
  std::u16string formOrder_;
  mutable bool reloadQueued_ = false;
  mutable QString lastReported_;
};

}  // namespace sqldb::qt
