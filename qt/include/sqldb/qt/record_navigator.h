// RecordNavigator: the bar under a Qt form that drives its clsSQLDB.
//
//   |<  <  >  >|   第 n 筆 / 共 N 筆   [search box] 搜尋
//   新增  存檔  刪除  復原
//   status line
//
// The buttons call the form object's own members: Move (first, previous,
// next, last), the search (Find on the key field when the object has it,
// else a row number for MoveTo), Add or Update on Save, Delete, and Undo
// (ReGetRecords and Show); a new row starts from SetDefaultValue where the
// object has it, else from ClearRelative. The current row is shown again
// after every move.
// After every call that fails the status line shows the error record's
// message; where a failure left a number with an empty message (a save
// refused because another user changed the row), it shows the number and
// the description of the connection's first provider error, so the user
// always reads why.
//
// Keys: PgUp / PgDn previous / next, Ctrl+Home / Ctrl+End first / last,
// Ctrl+S save, Esc undo; active while the navigator's window is, also with
// the focus in a text box (which would otherwise keep these keys).
//
// The navigator leaves the error record of a failed call for the host to
// read: it counts the rows (which clears the record) only after calls that
// succeeded.
//
// The navigator holds a reference to the form object, which must outlive it,
// and to the connection. Child widgets carry object names (btnFirst,
// btnPrevious, btnNext, btnLast, txtSearch, btnSearch, btnAdd, btnSave,
// btnDelete, btnUndo, lblPosition, lblStatus) for tests and style sheets.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "sqldb/clsSQLDB.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace sqldb::qt {

class RecordNavigator : public QWidget {
  Q_OBJECT

 public:
  RecordNavigator(clsSQLDB& form, ConnectionRef connection, QWidget* parent = nullptr);

  // The field the search box searches (the first key field by default).
  void SetSearchField(std::u16string field);

  // Whether the user changed a bound field since the last Show. While it
  // returns true, Save is enabled and moving away asks first; it is asked
  // again after each key or click in the form. By default the
  // object's own HasUnsavedChanges answers, where it has one; without
  // either, Save is always enabled and only a new row asks.
  void SetChangeQuery(std::function<bool()> changed);
  // Asks the user whether to leave unsaved changes; true leaves. The default
  // asks with a message box.
  void SetLeaveQuestion(std::function<bool()> ask);

  // What the status line shows.
  QString StatusText() const;
  // True between Add and a successful Save or Undo.
  bool IsAdding() const noexcept { return adding_; }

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
  // Updates the position text and the buttons from the form object.
  void UpdateState();

 signals:
  // After the current row was shown again (a move, a save, an undo).
  void rowShown();
  // After a call failed; the text is what the status line shows.
  void failed(const QString& message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Navigate(int32_t moveTarget);
  bool MayLeave();
  bool ShowRow();
  void ReportFailure();
  void ReportFailure(const Failure& failure);
  void SetStatus(const QString& text, bool error);
  QString ErrorText() const;
  bool UserChanged() const;
  bool KnowsChanges() const;
  void UpdateSave();

  clsSQLDB& form_;
  ConnectionRef connection_;
  std::u16string searchField_;
  std::function<bool()> changed_;
  std::function<bool()> leave_;
  bool adding_ = false;
  int32_t count_ = 0;

  QPushButton* first_;
  QPushButton* previous_;
  QPushButton* next_;
  QPushButton* last_;
  QLabel* position_;
  QLineEdit* search_;
  QPushButton* searchButton_;
  QPushButton* add_;
  QPushButton* save_;
  QPushButton* delete_;
  QPushButton* undo_;
  QLabel* status_;
};

}  // namespace sqldb::qt
