#include "sqldb/qt/record_navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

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
  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("lblPosition"));
  position_->setAlignment(Qt::AlignCenter);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("txtSearch"));
  search_->setPlaceholderText(QStringLiteral("編號"));
  searchButton_ = MakeButton(QStringLiteral("搜尋"), "btnSearch",
                             QStringLiteral("依編號搜尋"), this);
  add_ = MakeButton(QStringLiteral("新增"), "btnAdd", QStringLiteral("新增一筆"), this);
  save_ = MakeButton(QStringLiteral("存檔"), "btnSave", QStringLiteral("存檔 (Ctrl+S)"), this);
  delete_ = MakeButton(QStringLiteral("刪除"), "btnDelete", QStringLiteral("刪除這一筆"), this);
  undo_ = MakeButton(QStringLiteral("復原"), "btnUndo", QStringLiteral("放棄修改 (Esc)"), this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("lblStatus"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_->setMinimumHeight(status_->fontMetrics().height() * 2 + 4);

  auto* moves = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(first_), static_cast<QWidget*>(previous_),
                     static_cast<QWidget*>(position_), static_cast<QWidget*>(next_),
                     static_cast<QWidget*>(last_)}) {
    moves->addWidget(w);
  }
  moves->addSpacing(12);
  moves->addWidget(search_, 1);
  moves->addWidget(searchButton_);
  auto* edits = new QHBoxLayout;
  for (QPushButton* b : {add_, save_, delete_, undo_}) edits->addWidget(b);
  edits->addStretch(1);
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
  connect(add_, &QPushButton::clicked, this, &RecordNavigator::AddNew);
  connect(save_, &QPushButton::clicked, this, &RecordNavigator::Save);
  connect(delete_, &QPushButton::clicked, this, &RecordNavigator::DeleteRow);
  connect(undo_, &QPushButton::clicked, this, &RecordNavigator::Undo);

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
  // Text boxes claim Ctrl+Home / Ctrl+End and PgUp / PgDn for themselves;
  // on a record form these keys move between rows.
  qApp->installEventFilter(this);

  leave_ = [this] {
    return QMessageBox::question(this, QStringLiteral("尚未存檔"),
                                 QStringLiteral("這一筆的修改尚未存檔,要放棄修改嗎?")) ==
           QMessageBox::Yes;
  };
  try {
    searchField_ = form_.GetIDName(0);
  } catch (const Failure&) {
    searchField_.clear();  // no key fields yet: SetSearchField names one
  }
  UpdateState();
}

bool RecordNavigator::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease ||
       type == QEvent::InputMethod) &&
      watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window()) {
    // The user may have changed a bound control: Save follows.
    QMetaObject::invokeMethod(this, [this] { UpdateSave(); }, Qt::QueuedConnection);
  }
  if (type == QEvent::ShortcutOverride && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == window()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() == Qt::ControlModifier;
    const bool plain = key->modifiers() == Qt::NoModifier;
    const int k = key->key();
    if ((ctrl && (k == Qt::Key_Home || k == Qt::Key_End)) ||
        (plain && (k == Qt::Key_PageUp || k == Qt::Key_PageDown))) {
      return true;  // not accepted: the navigator's shortcut takes the key
    }
  }
  return QWidget::eventFilter(watched, event);
}

void RecordNavigator::SetSearchField(std::u16string field) { searchField_ = std::move(field); }

void RecordNavigator::SetChangeQuery(std::function<bool()> changed) {
  changed_ = std::move(changed);
  UpdateState();
}

void RecordNavigator::SetLeaveQuestion(std::function<bool()> ask) { leave_ = std::move(ask); }

QString RecordNavigator::StatusText() const { return status_->text(); }

bool RecordNavigator::UserChanged() const {
  if (changed_) return changed_();
  return form_.HasUnsavedChanges();
}

bool RecordNavigator::MayLeave() {
  if (!adding_ && !UserChanged()) return true;
  if (leave_ && !leave_()) return false;
  adding_ = false;
  return true;
}

void RecordNavigator::First() { Navigate(0); }
void RecordNavigator::Previous() { Navigate(-3); }
void RecordNavigator::Next() { Navigate(-1); }
void RecordNavigator::Last() { Navigate(-2); }

void RecordNavigator::Navigate(int32_t moveTarget) {
  if (!MayLeave()) return;
  if (!form_.Move(moveTarget)) {
    ReportFailure();  // before anything that clears the error record
    UpdateState();
    return;
  }
  if (ShowRow()) SetStatus({}, false);
}

void RecordNavigator::Search(const QString& text) {
  const std::u16string wanted = FromQString(text.trimmed());
  if (wanted.empty() || !MayLeave()) return;
  if (!form_.Find(searchField_, wanted)) {
    // A miss records nothing; the key list was reloaded on its first row.
    const bool miss = form_.GetErrNo() == 0 && form_.GetErrMsg().empty();
    const QString text = miss ? QStringLiteral("找不到「%1」。").arg(ToQString(wanted)) : ErrorText();
    ShowRow();
    SetStatus(text, true);
    emit failed(text);
    return;
  }
  if (ShowRow()) SetStatus({}, false);
}

void RecordNavigator::AddNew() {
  if (adding_ || !MayLeave()) return;
  if (!form_.SetDefaultValue()) {
    ReportFailure();
    return;
  }
  adding_ = true;
  SetStatus(QStringLiteral("新增一筆:輸入資料後按「存檔」(Ctrl+S),按 Esc 放棄。"), false);
  UpdateState();
}

void RecordNavigator::Save() {
  const bool ok = adding_ ? form_.Add() : form_.Update();
  if (!ok) {
    ReportFailure();
    UpdateState();
    return;
  }
  const bool added = adding_;
  adding_ = false;
  if (ShowRow()) SetStatus(added ? QStringLiteral("已新增。") : QStringLiteral("已存檔。"), false);
}

void RecordNavigator::DeleteRow() {
  if (adding_) return Undo();
  if (!form_.Delete(true)) {
    ReportFailure();
    UpdateState();
    return;
  }
  if (ShowRow()) SetStatus(QStringLiteral("已刪除。"), false);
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
  if (ShowRow()) {
    SetStatus(wasAdding ? QStringLiteral("已放棄新增。") : QStringLiteral("已復原。"), false);
  }
}

bool RecordNavigator::ShowRow() {
  const bool ok = form_.Show();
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
  QString text;
  if (adding_) {
    text = QStringLiteral("新增 / 共 %1 筆").arg(locale.toString(count));
  } else if (position > 0) {
    text = QStringLiteral("第 %1 筆 / 共 %2 筆").arg(locale.toString(position), locale.toString(count));
  } else {
    text = QStringLiteral("共 %1 筆").arg(locale.toString(count));
  }
  position_->setText(text);
  // Wide enough for the row number at the end of the list, so that the text
  // is never cut and the buttons do not shift while browsing.
  const QString widest =
      QStringLiteral("第 %1 筆 / 共 %1 筆").arg(locale.toString(std::max(count, 1000)));
  const int width = position_->fontMetrics().horizontalAdvance(widest) + 16;
  if (position_->minimumWidth() < width) position_->setMinimumWidth(width);
  const bool browsing = !adding_;
  const bool onRow = position > 0;
  first_->setEnabled(browsing && count > 0);
  previous_->setEnabled(browsing && onRow && position > 1);
  next_->setEnabled(browsing && onRow && position < count);
  last_->setEnabled(browsing && count > 0);
  search_->setEnabled(browsing);
  searchButton_->setEnabled(browsing);
  add_->setEnabled(browsing);
  UpdateSave();
  delete_->setEnabled(browsing && onRow);
  undo_->setEnabled(adding_ || onRow);
}

void RecordNavigator::UpdateSave() {
  const bool onRow = form_.GetRSPosition() > 0;
  save_->setEnabled(adding_ || (onRow && UserChanged()));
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
}

}  // namespace sqldb::qt
