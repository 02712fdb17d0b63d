// The navigator's bar and the calls behind its buttons: moves, save, delete,
// undo, refresh, and the state of the buttons and the position after each.
#include "sqldb/qt/record_navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "bound_widgets.h"
#include "navigator_questions.h"
#include "sqldb/qt/qvariant_conversion.h"

namespace sqldb::qt {
namespace {

QPushButton* MakeButton(const QString& text, const char* name, const QString& tip, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(tip);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

RecordNavigator::RecordNavigator(clsSQLDB& form, ConnectionRef connection, QWidget* parent)
    : QWidget(parent), form_(form), connection_(std::move(connection)) {
  setObjectName(QStringLiteral("RecordNavigator"));
  first_ = MakeButton(QStringLiteral("|<"), "btnFirst", QStringLiteral("第一筆 (Ctrl+Home)"), this);
  previous_ = MakeButton(QStringLiteral("<"), "btnPrevious", QStringLiteral("上一筆 (PgUp)"), this);
  next_ = MakeButton(QStringLiteral(">"), "btnNext", QStringLiteral("下一筆 (PgDn)"), this);
  last_ = MakeButton(QStringLiteral(">|"), "btnLast", QStringLiteral("最後一筆 (Ctrl+End)"), this);
  for (QPushButton* b : {first_, previous_, next_, last_}) b->setFixedWidth(44);
  positionPrefix_ = new QLabel(QStringLiteral("第"), this);
  position_ = new QLineEdit(this);
  position_->setObjectName(QStringLiteral("txtPosition"));
  position_->setAlignment(Qt::AlignCenter);
  position_->setToolTip(QStringLiteral("輸入筆數後按 Enter 跳到那一筆 (Ctrl+G)"));
  position_->setValidator(new QIntValidator(1, 1, position_));
  positionText_ = new QLabel(this);
  positionText_->setObjectName(QStringLiteral("lblPosition"));
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("txtSearch"));
  search_->setClearButtonEnabled(true);
  searchButton_ = MakeButton(QStringLiteral("搜尋"), "btnSearch", QString(), this);
  add_ = MakeButton(QStringLiteral("新增"), "btnAdd", QStringLiteral("新增一筆 (Ctrl+N 或 Insert)"), this);
  save_ = MakeButton(QStringLiteral("存檔"), "btnSave", QStringLiteral("存檔 (Ctrl+S)"), this);
  delete_ = MakeButton(QStringLiteral("刪除"), "btnDelete",
                       QStringLiteral("刪除這一筆,會先詢問 (Ctrl+Delete)"), this);
  undo_ = MakeButton(QStringLiteral("復原"), "btnUndo", QStringLiteral("放棄修改 (Esc)"), this);
  refresh_ = MakeButton(QStringLiteral("重新整理"), "btnRefresh",
                        QStringLiteral("重新讀取資料,看到別人的修改 (F5)"), this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("lblStatus"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->setMinimumHeight(status_->fontMetrics().height() * 2 + 4);

  auto* moves = new QHBoxLayout;
  moves->addWidget(first_);
  moves->addWidget(previous_);
  moves->addSpacing(6);
  moves->addWidget(positionPrefix_);
  moves->addWidget(position_);
  moves->addWidget(positionText_);
  moves->addSpacing(6);
  moves->addWidget(next_);
  moves->addWidget(last_);
  moves->addSpacing(12);
  moves->addWidget(search_, 1);
  moves->addWidget(searchButton_);
  auto* edits = new QHBoxLayout;
  for (QPushButton* b : {add_, save_, delete_, undo_}) edits->addWidget(b);
  edits->addStretch(1);
  edits->addWidget(refresh_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(moves);
  layout->addLayout(edits);
  layout->addWidget(status_);

  connect(first_, &QPushButton::clicked, this, &RecordNavigator::First);
  connect(previous_, &QPushButton::clicked, this, &RecordNavigator::Previous);
  connect(next_, &QPushButton::clicked, this, &RecordNavigator::Next);
  connect(last_, &QPushButton::clicked, this, &RecordNavigator::Last);
  connect(searchButton_, &QPushButton::clicked, this, [this] { Search(search_->text()); });
  connect(search_, &QLineEdit::returnPressed, this, [this] { Search(search_->text()); });
  connect(position_, &QLineEdit::returnPressed, this, [this] { GoTo(position_->text().toInt()); });
  // A number typed and left without Enter goes back to the current one.
  connect(position_, &QLineEdit::editingFinished, this, [this] {
    if (!position_->hasFocus()) UpdateState();
  });
  connect(add_, &QPushButton::clicked, this, &RecordNavigator::AddNew);
  connect(save_, &QPushButton::clicked, this, &RecordNavigator::Save);
  connect(delete_, &QPushButton::clicked, this, &RecordNavigator::DeleteRow);
  connect(undo_, &QPushButton::clicked, this, &RecordNavigator::Undo);
  connect(refresh_, &QPushButton::clicked, this, &RecordNavigator::Refresh);

  auto key = [this](QKeySequence sequence, void (RecordNavigator::*slot)()) {
    auto* shortcut = new QShortcut(sequence, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, slot);
  };
  key(QKeySequence(Qt::Key_PageUp), &RecordNavigator::Previous);
  key(QKeySequence(Qt::Key_PageDown), &RecordNavigator::Next);
  key(QKeySequence(Qt::CTRL | Qt::Key_Home), &RecordNavigator::First);
  key(QKeySequence(Qt::CTRL | Qt::Key_End), &RecordNavigator::Last);
  key(QKeySequence(Qt::CTRL | Qt::Key_S), &RecordNavigator::Save);
  key(QKeySequence(Qt::Key_Escape), &RecordNavigator::Undo);
  key(QKeySequence(Qt::CTRL | Qt::Key_N), &RecordNavigator::AddNew);
  key(QKeySequence(Qt::Key_Insert), &RecordNavigator::AddNew);
  key(QKeySequence(Qt::CTRL | Qt::Key_Delete), &RecordNavigator::DeleteRow);
  key(QKeySequence(Qt::Key_F5), &RecordNavigator::Refresh);
  key(QKeySequence(Qt::CTRL | Qt::Key_F), &RecordNavigator::FocusSearch);
  key(QKeySequence(Qt::CTRL | Qt::Key_G), &RecordNavigator::FocusPosition);
  // Text boxes claim some of these keys for themselves; on a record form
  // they act on rows (see eventFilter).
  qApp->installEventFilter(this);

  leave_ = [this] {
    const auto answer = detail::AskToLeave(
        this, closing_ ? QStringLiteral("關閉視窗") : QStringLiteral("離開這一筆"));
    return answer == detail::LeaveAnswer::Save      ? Answer::Save
           : answer == detail::LeaveAnswer::Discard ? Answer::Discard
                                                    : Answer::Cancel;
  };
  delete_question_ = [this] {
    QString row;
    try {
      const std::u16string key = form_.GetIDName(0);
      if (auto rs = form_.GetRSObj(); rs && !rs->IsEOF() && !rs->IsBOF()) {
        row = LabelOfField(key) + QStringLiteral(":") +
              ToQString(rs->GetField(Variant(key)).Value().ToText());
      }
    } catch (const Failure&) {
    }
    return detail::AskToDelete(this, row);
  };
  try {
    searchField_ = form_.GetIDName(0);
  } catch (const Failure&) {
    searchField_.clear();  // no key fields yet: SetSearchField names one
  }
  FindBoundWidgets();
  UpdateState();
}

RecordNavigator::~RecordNavigator() = default;

void RecordNavigator::SetSearchField(std::u16string field) {
  searchField_ = std::move(field);
  FindBoundWidgets();
}

void RecordNavigator::SetChangeQuery(std::function<bool()> changed) {
  changed_ = std::move(changed);
  UpdateState();
}

void RecordNavigator::SetLeaveQuestion(std::function<Answer()> ask) { leave_ = std::move(ask); }

void RecordNavigator::SetLeaveQuestion(std::function<bool()> ask) {
  leave_ = [ask = std::move(ask)] { return ask() ? Answer::Discard : Answer::Cancel; };
}

void RecordNavigator::SetDeleteQuestion(std::function<bool()> ask) {
  delete_question_ = std::move(ask);
}

QString RecordNavigator::StatusText() const { return status_->text(); }

QString RecordNavigator::PositionText() const {
  QString text = positionPrefix_->isHidden() ? QString() : positionPrefix_->text() + QStringLiteral(" ");
  if (!position_->isHidden()) text += position_->text() + QStringLiteral(" ");
  return text + positionText_->text();
}

bool RecordNavigator::UserChanged() const {
  if (changed_) return changed_();
  return form_.HasUnsavedChanges();
}

bool RecordNavigator::MayLeaveRow() {
  if (!adding_ && !UserChanged()) return true;
  switch (leave_ ? leave_() : Answer::Discard) {
    case Answer::Save: return SaveRow();
    case Answer::Discard: adding_ = false; return true;
    case Answer::Cancel: break;
  }
  FocusForm();
  return false;
}

bool RecordNavigator::MayClose() {
  if (!adding_ && !UserChanged()) return true;
  if (!leave_) return true;
  closing_ = true;
  const Answer answer = leave_();
  closing_ = false;
  if (answer == Answer::Save) return SaveRow();
  return answer == Answer::Discard;
}

void RecordNavigator::GuardClose(QWidget* window) {
  guarded_ = window ? window : this->window();
}

void RecordNavigator::First() { Navigate(0); }
void RecordNavigator::Previous() { Navigate(-3); }
void RecordNavigator::Next() { Navigate(-1); }
void RecordNavigator::Last() { Navigate(-2); }

void RecordNavigator::Navigate(int32_t moveTarget) {
  // A move past either end fails without leaving the row: no question.
  const int32_t position = form_.GetRSPosition();
  const bool blocked = !adding_ && ((moveTarget == -1 && position > 0 && position == count_) ||
                                    (moveTarget == -3 && position == 1));
  if (!blocked && !MayLeaveRow()) return;
  if (!form_.Move(moveTarget)) {
    ReportFailure();  // before anything that clears the error record
    UpdateState();
    return;
  }
  if (ShowRow()) SetStatus({}, false);
}

bool RecordNavigator::GoTo(int32_t position) {
  if (count_ <= 0) return false;
  if (adding_) {
    // A new row not saved: saved or given up first, or the user stays.
    if (!MayLeaveRow()) {
      UpdateState();
      return false;
    }
    if (adding_) return false;
    if (position == form_.GetRSPosition()) {
      // Given up (or saved) on the row it goes to: that row shown again.
      try {
        form_.ReGetRecords();
      } catch (const Failure& failure) {
        ReportFailure(failure);
        UpdateState();
        return false;
      }
      return ShowRow();
    }
  }
  if (position < 1 || position > count_) {
    SetStatus(QStringLiteral("沒有第 %1 筆:請輸入 1 到 %2。")
                  .arg(position)
                  .arg(QLocale().toString(count_)),
              true);
    UpdateState();
    return false;
  }
  if (position == form_.GetRSPosition()) {
    UpdateState();
    return true;
  }
  if (!MayLeaveRow()) {
    UpdateState();
    return false;
  }
  try {
    if (!form_.MoveTo(position - 1)) {
      ReportFailure();
      UpdateState();
      return false;
    }
  } catch (const Failure& failure) {
    ReportFailure(failure);
    UpdateState();
    return false;
  }
  const bool ok = ShowRow();
  if (ok) SetStatus({}, false);
  return ok;
}

void RecordNavigator::AddNew() {
  if (adding_ || !MayLeaveRow()) return;
  quiet_ = true;
  const bool ok = form_.SetDefaultValue();
  quiet_ = false;
  if (!ok) {
    ReportFailure();
    return;
  }
  adding_ = true;
  UpdateState();
  SetNotice(QStringLiteral("新增一筆:輸入資料後按「存檔」(Ctrl+S),按 Esc 放棄。"));
  std::u16string key;
  try {
    key = form_.GetIDName(0);
  } catch (const Failure&) {
  }
  FocusForm(key);
}

void RecordNavigator::Save() { SaveRow(); }

bool RecordNavigator::SaveRow() {
  const bool ok = adding_ ? form_.Add() : form_.Update();
  if (!ok) {
    // Stored, but the key list could not follow: it is read again.
    const bool storedAnyway = form_.GetErrMsg().rfind(u"資料已存檔,", 0) == 0;
    ReportSaveFailure();
    UpdateState();
    if (storedAnyway) emit keysReloaded();
    return false;
  }
  const bool added = adding_;
  adding_ = false;
  if (added) {
    emit rowAdded(form_.GetRSPosition());
  } else {
    emit rowChanged(form_.GetRSPosition());
  }
  if (ShowRow()) SetNotice(added ? QStringLiteral("已新增。") : QStringLiteral("已存檔。"));
  return true;
}

void RecordNavigator::DeleteRow() {
  if (adding_) {
    // Nothing stored to delete: the new row is given up, after the question.
    if (delete_question_ && !delete_question_()) return FocusForm();
    Undo();
    return FocusForm();
  }
  const int32_t position = form_.GetRSPosition();
  if (position <= 0) return;
  if (delete_question_ && !delete_question_()) return FocusForm();
  if (!form_.Delete(true)) {
    ReportFailure();
    UpdateState();
    emit keysReloaded();  // a key whose row is gone may have left the list
    return FocusForm();
  }
  emit rowDeleted(position);
  if (ShowRow()) SetNotice(QStringLiteral("已刪除。"));
  FocusForm();
}

void RecordNavigator::Undo() {
  const bool wasAdding = adding_;
  adding_ = false;
  try {
    if (!form_.ReGetRecords()) {
      // The row could not be read again: the form keeps it, and the boxes
      // keep what the user typed.
      adding_ = wasAdding;
      ReportFailure();
      UpdateState();
      return;
    }
  } catch (const Failure& failure) {
    ReportFailure(failure);
    UpdateState();
    return;
  }
  if (form_.GetRSPosition() > 0) emit rowChanged(form_.GetRSPosition());
  if (ShowRow()) {
    SetNotice(wasAdding ? QStringLiteral("已放棄新增。") : QStringLiteral("已復原。"));
  }
}

void RecordNavigator::Refresh() {
  if (!MayLeaveRow()) return;
  adding_ = false;
  form_.RecoverState();  // Refresh leaves the record as it finds it
  bool found = true;
  try {
    found = form_.Refresh();
  } catch (const Failure& failure) {
    // The key list could not be read again: the form keeps the one it had.
    ReportFailure(failure);
    UpdateState();
    emit keysReloaded();
    return;
  }
  if (!found && (form_.GetErrNo() != 0 || !form_.GetErrMsg().empty())) {
    // The row could not be fetched: the form stays on the row it showed.
    // (The grid follows the list read again after the failure is told: its
    // reads would clear the connection's errors.)
    ReportFailure();
    UpdateState();
    emit keysReloaded();
    return;
  }
  emit keysReloaded();
  if (ShowRow()) SetNotice(QStringLiteral("已重新整理。"));
}

bool RecordNavigator::Reopen(const std::u16string& where, const std::u16string& order) {
  if (!MayLeaveRow()) return false;
  adding_ = false;
  try {
    form_.RecoverRS(where, order, false);
  } catch (const Failure& failure) {
    ReportFailure(failure);
    UpdateState();
    emit keysReloaded();
    return false;
  }
  if (ShowRow()) SetStatus({}, false);
  return true;
}

void RecordNavigator::ShowStatus(const QString& text, bool error) { SetStatus(text, error); }

void RecordNavigator::FocusSearch() {
  search_->setFocus(Qt::ShortcutFocusReason);
  search_->selectAll();
}

void RecordNavigator::FocusPosition() {
  if (!position_->isEnabled() || position_->isHidden()) return;
  position_->setFocus(Qt::ShortcutFocusReason);
  position_->selectAll();
}

bool RecordNavigator::ShowRow() {
  quiet_ = true;
  const bool ok = form_.Show();
  quiet_ = false;
  if (!ok) ReportFailure();
  UpdateState();
  emit rowShown();
  return ok;
}

void RecordNavigator::UpdateState() {
  const int32_t position = form_.GetRSPosition();
  // Counting clears the error record: after a failure the host still reads
  // it, and the count the navigator last read stands (a failed call does not
  // change it).
  if (form_.GetErrNo() == 0 && form_.GetErrMsg().empty()) count_ = form_.GetRSCount();
  const int32_t count = count_;
  const QLocale locale;
  const bool browsing = !adding_;
  const bool onRow = position > 0;
  positionPrefix_->setText(adding_ ? QStringLiteral("新增一筆") : QStringLiteral("第"));
  positionPrefix_->setVisible(adding_ || (onRow && count > 0));
  position_->setVisible(browsing && onRow);
  position_->setText(onRow ? QString::number(position) : QString());
  static_cast<QIntValidator*>(const_cast<QValidator*>(position_->validator()))
      ->setRange(1, std::max(count, 1));
  // Wide enough for the row number at the end of the list, so that the
  // buttons do not shift while browsing.
  const int digits = position_->fontMetrics().horizontalAdvance(
      QString(QString::number(std::max(count, 1000)).size() + 1, QLatin1Char('0')));
  position_->setFixedWidth(digits + 16);
  QString text;
  if (adding_) {
    text = QStringLiteral("/ 共 %1 筆").arg(locale.toString(count));
  } else if (onRow) {
    text = QStringLiteral("筆 / 共 %1 筆").arg(locale.toString(count));
  } else {
    text = QStringLiteral("共 %1 筆").arg(locale.toString(count));
  }
  positionText_->setProperty("rowText", text);
  const int width = positionText_->fontMetrics().horizontalAdvance(
      QStringLiteral("筆 / 共 %1 筆 (已修改)").arg(locale.toString(std::max(count, 1000)))) + 8;
  if (positionText_->minimumWidth() < width) positionText_->setMinimumWidth(width);
  // Each button is enabled when it would move the form.
  first_->setEnabled(browsing && count > 0 && position != 1);
  previous_->setEnabled(browsing && onRow && position > 1);
  next_->setEnabled(browsing && onRow && position < count);
  last_->setEnabled(browsing && count > 0 && position != count);
  position_->setEnabled(browsing && count > 0);
  search_->setEnabled(browsing);
  searchButton_->setEnabled(browsing);
  add_->setEnabled(browsing);
  delete_->setEnabled(onRow || adding_);
  undo_->setEnabled(adding_ || onRow);
  refresh_->setEnabled(browsing);
  UpdateSave();
}

void RecordNavigator::UpdateSave() {
  const bool onRow = form_.GetRSPosition() > 0;
  save_->setEnabled(adding_ || (onRow && UserChanged()));
  UpdateModified();
}

void RecordNavigator::UpdateModified() {
  const bool changed = adding_ || (form_.GetRSPosition() > 0 && UserChanged());
  const QString rowText = positionText_->property("rowText").toString();
  positionText_->setText(changed && !adding_ ? rowText + QStringLiteral(" (已修改)") : rowText);
  positionText_->setStyleSheet(changed ? QStringLiteral("color: #b05a00;") : QString());
  QWidget* top = window();
  if (top && top != this) {
    if (!top->windowTitle().contains(QLatin1String("[*]"))) {
      top->setWindowTitle(top->windowTitle() + QStringLiteral("[*]"));
    }
    top->setWindowModified(changed);
  }
}

QString RecordNavigator::ErrorText() const {
  const std::u16string message = form_.GetErrMsg();
  if (!message.empty()) return ToQString(message);
  QString text = QStringLiteral("錯誤 %1").arg(form_.GetErrNo());
  if (connection_ && connection_->GetErrors().Count() > 0) {
    text += QStringLiteral(":") + ToQString(connection_->GetErrors().Item(0).description);
  } else if (form_.GetErrNo() == 0) {
    text = QStringLiteral("無法完成這個動作。");
  }
  return text;
}

void RecordNavigator::ReportFailure() {
  const QString text = ErrorText();
  SetStatus(text, true);
  emit failed(text);
}

void RecordNavigator::ReportFailure(const Failure& failure) {
  const QString text =
      QStringLiteral("錯誤 %1:%2").arg(failure.Number()).arg(ToQString(failure.Description()));
  SetStatus(text, true);
  emit failed(text);
}

void RecordNavigator::SetStatus(const QString& text, bool error) {
  status_->setText(text);
  status_->setStyleSheet(error ? QStringLiteral("color: #b00020;") : QString());
  statusShown_ = !text.isEmpty();
}

void RecordNavigator::SetNotice(const QString& text) { SetStatus(text, false); }

}  // namespace sqldb::qt
