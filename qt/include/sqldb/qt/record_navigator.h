// RecordNavigator: the bar under a Qt form that drives its clsSQLDB.
//
//   |<  <  第 [n] 筆 / 共 N 筆  >  >|   [search box] 搜尋
//   新增  存檔  刪除  復原  重新整理
//   status line
//
// The buttons call the form object's own members: Move (first, previous,
// next, last), MoveTo (a row number typed into the position box), Find on
// the key field (the first key that begins with what was typed), Add or
// Update on Save, Delete, Undo (ReGetRecords and Show), Refresh; a new row
// starts from SetDefaultValue. The current row is shown again after every
// move.
//
// Keys (also with the focus in a text box, which would otherwise keep some):
//   PgUp / PgDn          previous / next row
//   Ctrl+Home / Ctrl+End first / last row
//   Ctrl+G               the position box: type a row number, Enter
//   Ctrl+F               the search box: type the beginning of a key, Enter
//   Ctrl+N, Insert       new row
//   Ctrl+S               save
//   Ctrl+Delete          delete the row (asks first)
//   Esc                  undo the changes (or give up the new row)
//   F5                   refresh: the key list and the row again
//   Tab / Shift+Tab      next / previous field, in a memo too (Ctrl+Tab types a tab)
// Every button's tooltip names its keys.
//
// Nothing the user did is lost without a question: before a move, a search,
// a refresh, a new row or closing the window (GuardClose) with unsaved
// changes, the navigator asks 存檔 / 不存檔 / 取消 (存檔 by default; a save
// that is refused stays on the row). Delete asks 刪除 / 取消 (取消 by
// default). While the row has unsaved changes, the window title (its "[*]"
// placeholder, added where the title has none) and the position text say so.
//
// Line edits bound to the form check what is typed against the column
// (sqldb/qt/input_check.h); reaching a column's size, or a character the
// column cannot take, is said on the status line, naming the field by its
// label. A save refused for one field (GetErrField) names it and what it
// takes, and puts the focus on its control.
//
// After every call that fails the status line shows why: the error record's
// message, or where a failure left a number with an empty message (a save
// refused because another user changed the row), the number and the
// description of the connection's first provider error. The first edit
// after a message clears it. The navigator leaves the error record of a
// failed call for the host to read: it counts the rows (which clears the
// record) only after calls that succeeded.
//
// A grid beside the form (sqldb/qt/datasheet.h) follows the navigator's
// signals rowChanged, rowAdded, rowDeleted and keysReloaded, moves the form
// with GoTo (which asks first) and sorts and filters with Reopen. In an item
// view the keys above keep their view's meaning (PgDn a page down).
//
// The navigator holds a reference to the form object, which must outlive it,
// and to the connection. Child widgets carry object names (btnFirst,
// btnPrevious, btnNext, btnLast, txtPosition, lblPosition, txtSearch,
// btnSearch, btnAdd, btnSave, btnDelete, btnUndo, btnRefresh, lblStatus) for
// tests and style sheets.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "sqldb/clsSQLDB.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace sqldb::qt {

namespace detail {
struct BoundWidget;
}

class RecordNavigator : public QWidget {
  Q_OBJECT

 public:
  RecordNavigator(clsSQLDB& form, ConnectionRef connection, QWidget* parent = nullptr);
  ~RecordNavigator() override;

  // The field the search box searches (the first key field by default).
  void SetSearchField(std::u16string field);

  // Whether the user changed a bound field since the last Show. While it
  // returns true, Save is enabled and leaving the row asks first. By
  // default the object's own HasUnsavedChanges answers.
  void SetChangeQuery(std::function<bool()> changed);

  // The answer to the question before unsaved changes would be lost.
  enum class Answer { Save, Discard, Cancel };
  // Asks it; the default is a message box in the form's language.
  void SetLeaveQuestion(std::function<Answer()> ask);
  // The same for a host's yes/no question: true discards, false stays.
  void SetLeaveQuestion(std::function<bool()> ask);
  // Asks before the current row is deleted; true deletes.
  void SetDeleteQuestion(std::function<bool()> ask);

  // Whether the form may leave what it shows now: true with nothing unsaved;
  // otherwise asks, and true after 存檔 when the save succeeded or after
  // 不存檔; false after 取消 or a refused save (the row and its edits stay).
  // Every move of the navigator calls it first; a host's own move (a grid's
  // row click) does the same.
  bool MayLeaveRow();
  // The same question before the window closes or the application quits.
  bool MayClose();
  // Asks MayClose before the window closes (the navigator's own window when
  // none is given): its title bar's close button, Alt+F4, QWidget::close and
  // QApplication::quit, which closes every window first. One line in a host:
  //   navigator->GuardClose();
  void GuardClose(QWidget* window = nullptr);

  // Goes to the row at a 1-based position in the key list, after
  // MayLeaveRow (also from a new row not saved yet, which 不存檔 gives up);
  // false when the user stayed or the move failed.
  bool GoTo(int32_t position);

  // Re-opens the key list with an additional filter and order (RecoverRS),
  // after MayLeaveRow, and shows its first row: a grid's sort and filter.
  // False when the user stayed or the re-open failed (the status line says
  // why; keysReloaded follows, as the key list may have changed).
  bool Reopen(const std::u16string& where, const std::u16string& order);

  // Puts a message on the status line (an error in red), as the navigator's
  // own; the next edit clears it.
  void ShowStatus(const QString& text, bool error = false);
  // What a person reads beside the widget bound to a field (its label), or
  // the field's name.
  QString FieldLabel(const std::u16string& field) const { return LabelOfField(field); }

  // What the status line shows.
  QString StatusText() const;
  // What the position shows, as one text: 第 3 筆 / 共 5 筆 (已修改).
  QString PositionText() const;
  // True between Add and a successful Save or Undo.
  bool IsAdding() const noexcept { return adding_; }

  // Finds the form's bound widgets again (after bindings changed) and gives
  // their line edits the column checks. The navigator does it when it is
  // made and when the form is shown.
  void FindBoundWidgets();

 public slots:
  void First();
  void Previous();
  void Next();
  void Last();
  void Search(const QString& text);
  void AddNew();
  void Save();
  void DeleteRow();
  void Undo();
  void Refresh();
  // Puts the focus into the search box, or into the position box.
  void FocusSearch();
  void FocusPosition();
  // Updates the position text and the buttons from the form object.
  void UpdateState();

 signals:
  // After the current row was shown again (a move, a save, an undo).
  void rowShown();
  // After a call failed; the text is what the status line shows.
  void failed(const QString& message);
  // What changed in the key list, for a grid beside the form; each comes
  // before the rowShown of the same step. Positions are 1-based.
  // The row at position was saved or read again (Update, Undo).
  void rowChanged(int position);
  // A row was added; position is its place in the key list (the last).
  void rowAdded(int position);
  // The row at position was deleted; the rows after it moved up.
  void rowDeleted(int position);
  // The key list was read again (Refresh, a search, a failed delete or
  // re-open): positions may all have changed.
  void keysReloaded();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Navigate(int32_t moveTarget);
  bool ShowRow();
  bool SaveRow();
  void ReportFailure();
  void ReportFailure(const Failure& failure);
  void ReportSaveFailure();
  void SetStatus(const QString& text, bool error);
  void SetNotice(const QString& text);
  QString ErrorText() const;
  bool UserChanged() const;
  void UpdateSave();
  void UpdateModified();
  void Edited();
  void FocusForm(const std::u16string& field = {});
  void LimitReached(QLineEdit* edit);
  const detail::BoundWidget* BoundOf(const QObject* widget) const;
  QString LabelOfField(const std::u16string& field) const;
  bool SearchPrefix(const std::u16string& wanted);
  bool StartsWith(const std::u16string& key, const std::u16string& prefix) const;
  void Connect(QWidget* widget);

  clsSQLDB& form_;
  ConnectionRef connection_;
  std::u16string searchField_;
  std::function<bool()> changed_;
  std::function<Answer()> leave_;
  std::function<bool()> delete_question_;
  bool adding_ = false;
  // While the navigator itself puts values into the controls: their change
  // signals are not the user's edits.
  bool quiet_ = false;
  // While MayClose asks: the question names closing.
  bool closing_ = false;
  // The status line holds a message that the next edit clears.
  bool statusShown_ = false;
  int32_t count_ = 0;
  std::vector<detail::BoundWidget> bound_;
  QPointer<QWidget> guarded_;

  QPushButton* first_;
  QPushButton* previous_;
  QPushButton* next_;
  QPushButton* last_;
  QLabel* positionPrefix_;
  QLineEdit* position_;
  QLabel* positionText_;
  QLineEdit* search_;
  QPushButton* searchButton_;
  QPushButton* add_;
  QPushButton* save_;
  QPushButton* delete_;
  QPushButton* undo_;
  QPushButton* refresh_;
  QLabel* status_;
};

}  // namespace sqldb::qt
