// Datasheet: a grid of a form's rows beside the form, over a KeyListModel,
// kept in step with the form's RecordNavigator.
//
//   | 客戶編號 ▲ | 客戶名稱 | 城市 | ...      <- a click sorts; again, the
//   | [篩選    ] | [篩選  ] | [  ] | ...         other way; a third time, the
//   1 | C0000001 | 王大明   | 台北市 |            form's own order
//   2 | C0000002 | ...                       <- the form's row is selected
//
// The grid shows the rows that fit on its screen, whatever the number of
// rows of the key list: its table view holds only those (a window over the
// model), and its own scroll bar covers the whole list, so that it opens,
// scrolls to the end and paints at once on ten million rows.
//
// In step with the form:
//   - a click on a row, or Up / Down / PgUp / PgDn / Home / End (Ctrl with
//     the last two too) in the grid, moves the form there through the
//     navigator's GoTo, which asks 存檔 / 不存檔 / 取消 first when the form
//     holds unsaved changes; after 取消 the grid shows the form's row again;
//   - a move of the form selects its row in the grid and scrolls it into
//     view;
//   - the navigator's Save, Add, Delete, Undo and Refresh update the
//     grid's rows and count (a saved row is read again, an added one
//     appears at the end, a deleted one goes), without resetting the grid.
// The mouse wheel and the scroll bar scroll the grid without moving the
// form.
//
// Sorting and filtering go through the navigator's Reopen (the form's
// RecoverRS, after its question): a click on a column's label sorts by it;
// Enter in the filter box under a label filters by what was typed (the
// rules are KeyListModel's); Esc in a box empties it. The right button
// offers 只看這個值 (filter by the value under it), 清除篩選 and 取消排序.
// A text a column cannot read, and a failure, show on the navigator's
// status line. Column labels are the model's header labels, else the label
// beside each field's bound widget in the form, else the column name.
//
// The grid refers to the model and the navigator, which must outlive it.
// Child objects carry names for tests and style sheets: tblRows (the table
// view), scrRows (the scroll bar), txtFilter (the editor of the filter box
// that is open).
#pragma once

#include <QWidget>

class QLineEdit;
class QScrollBar;
class QTableView;

namespace sqldb::qt {

class KeyListModel;
class RecordNavigator;

namespace detail {
class FilterHeader;
class WindowModel;
}

class Datasheet : public QWidget {
  Q_OBJECT

 public:
  Datasheet(KeyListModel& model, RecordNavigator& navigator, QWidget* parent = nullptr);
  ~Datasheet() override;

  KeyListModel& Model() const noexcept { return model_; }
  // The table view (of the rows on the screen) and the scroll bar.
  QTableView* View() const noexcept { return view_; }
  QScrollBar* ScrollBar() const noexcept { return scroll_; }
  // The key list row (0-based) at the top, and how many rows fit.
  int TopRow() const;
  int VisibleRows() const noexcept { return rows_; }
  // Scrolls so that row (0-based) is at the top, or as near as the end
  // allows; the form does not move.
  void ScrollToRow(int row);
  // The filter box of a column, opened for typing (with the focus), as a
  // click in it opens it.
  QLineEdit* FilterBox(int column) const;

 public slots:
  // Selects the form's row and scrolls it into view (after every move of
  // the form; the navigator's rowShown calls it).
  void FollowForm();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Layout();
  void SetTop(int top);
  void ShowFormRow();
  void GoToRow(int row);
  void SortBy(int column);
  void Filter(int column, const QString& text);
  void ShowFilters();
  void ContextMenu(const QPoint& at);
  bool MoveKey(int key);

  KeyListModel& model_;
  RecordNavigator& navigator_;
  detail::WindowModel* window_;
  detail::FilterHeader* header_;
  QTableView* view_;
  QScrollBar* scroll_;
  int rows_ = 1;       // whole rows that fit
  bool syncing_ = false;  // while the grid itself selects the form's row
};

}  // namespace sqldb::qt
