// The navigator and the form's own widgets: which are bound, what the user
// does in them (edits, keys the navigator takes, Tab in a memo, a column's
// limit reached), where the focus goes, and a save refused for one field.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include "bound_widgets.h"
#include "sqldb/qt/input_check.h"
#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/record_navigator.h"

namespace sqldb::qt {
namespace {

constexpr int kQtNoLimit = 32767;

// The item view a widget is part of (a view or its viewport), or null.
const QAbstractItemView* ItemViewOf(const QObject* o) {
  for (; o && o->isWidgetType(); o = o->parent()) {
    if (auto* view = qobject_cast<const QAbstractItemView*>(o)) return view;
    if (static_cast<const QWidget*>(o)->isWindow()) break;
  }
  return nullptr;
}

bool IsMultiLine(const QObject* o) {
  return qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QTextEdit*>(o);
}

// The number of a failure that says the value does not fit its column.
bool IsValueFailure(int32_t number) {
  return number == err::TypeMismatch || number == err::Overflow || number == err::FieldTooSmall;
}

}  // namespace

void RecordNavigator::FindBoundWidgets() {
  for (const detail::BoundWidget& b : bound_) {
    if (b.widget) disconnect(b.widget, nullptr, this, nullptr);
  }
  bound_ = detail::FindBoundWidgets(form_, window(), this);
  const Settings& settings = connection_ ? connection_->GetSettings() : DefaultSettings();
  RecordsetRef row = form_.GetRSObj();
  for (const detail::BoundWidget& b : bound_) {
    QWidget* w = b.widget;
    Connect(w);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->setTabChangesFocus(true);
    if (auto* rich = qobject_cast<QTextEdit*>(w)) rich->setTabChangesFocus(true);
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit || !row) continue;
    try {
      CheckInput(edit, row->GetField(Variant(b.field)), settings);
    } catch (const Failure&) {
      // a field the row does not have: Show reports it
    }
  }
  const QString label = LabelOfField(searchField_);
  search_->setPlaceholderText(QStringLiteral("%1開頭 (Ctrl+F)").arg(label));
  search_->setToolTip(QStringLiteral("輸入%1的開頭,按 Enter 跳到第一筆 (Ctrl+F)").arg(label));
  searchButton_->setToolTip(QStringLiteral("找%1以這幾個字開頭的第一筆 (Enter)").arg(label));
  // Room for a key and its placeholder's beginning, however narrow the window.
  search_->setMinimumWidth(search_->fontMetrics().horizontalAdvance(QStringLiteral("C00000000")) +
                           40);
}

void RecordNavigator::Connect(QWidget* w) {
  auto edited = [this] {
    if (!quiet_) Edited();
  };
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    connect(edit, &QLineEdit::textEdited, this, edited);
    connect(edit, &QLineEdit::inputRejected, this, [this, edit] { LimitReached(edit); });
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    connect(combo, &QComboBox::activated, this, edited);
    if (combo->lineEdit()) connect(combo->lineEdit(), &QLineEdit::textEdited, this, edited);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    connect(button, &QAbstractButton::clicked, this, edited);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    connect(plain, &QPlainTextEdit::textChanged, this, edited);
  } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
    connect(rich, &QTextEdit::textChanged, this, edited);
  } else if (auto* date = qobject_cast<QDateTimeEdit*>(w)) {
    connect(date, &QDateTimeEdit::dateTimeChanged, this, edited);
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    connect(spin, &QSpinBox::valueChanged, this, edited);
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    connect(list, &QListWidget::itemClicked, this, edited);
  }
}

void RecordNavigator::Edited() {
  if (statusShown_) SetStatus({}, false);
  UpdateSave();
}

const detail::BoundWidget* RecordNavigator::BoundOf(const QObject* widget) const {
  for (const detail::BoundWidget& b : bound_) {
    if (b.widget == widget) return &b;
  }
  return nullptr;
}

QString RecordNavigator::LabelOfField(const std::u16string& field) const {
  for (const detail::BoundWidget& b : bound_) {
    if (b.field != field) continue;
    const QString label = detail::LabelOf(b.widget);
    if (!label.isEmpty()) return label;
  }
  return ToQString(field);
}

void RecordNavigator::LimitReached(QLineEdit* edit) {
  const detail::BoundWidget* bound = BoundOf(edit);
  if (!bound) return;
  QString label = detail::LabelOf(edit);
  if (label.isEmpty()) label = ToQString(bound->field);
  QString text;
  if (edit->maxLength() < kQtNoLimit && edit->text().size() >= edit->maxLength() &&
      !edit->hasSelectedText()) {
    text = QStringLiteral("「%1」最多 %2 個字,已經打滿,多打的字不會收進來。")
               .arg(label)
               .arg(edit->maxLength());
  } else if (RecordsetRef row = form_.GetRSObj()) {
    try {
      const Field field = row->GetField(Variant(bound->field));
      const QString need =
          Requirement(field, connection_ ? connection_->GetSettings() : DefaultSettings());
      const DataTypeEnum type = field.Type();
      if (type == adChar || type == adVarChar) {
        text = QStringLiteral("「%1」%2,已經打滿,多打的字不會收進來。").arg(label, need);
      } else if (!need.isEmpty()) {
        text = QStringLiteral("「%1」%2。").arg(label, need);
      }
    } catch (const Failure&) {
    }
  }
  if (text.isEmpty()) return;
  SetStatus(text, true);
}

void RecordNavigator::FocusForm(const std::u16string& field) {
  QWidget* target = nullptr;
  for (const detail::BoundWidget& b : bound_) {
    if (!field.empty() && b.field == field && b.widget && b.widget->isEnabled() &&
        b.widget->isVisible()) {
      target = b.widget;
      break;
    }
  }
  const bool named = target != nullptr;
  if (!target) {
    for (const detail::BoundWidget& b : bound_) {
      if (detail::TakesInput(b.widget)) {
        target = b.widget;
        break;
      }
    }
  }
  if (!target) return;
  target->setFocus(Qt::OtherFocusReason);
  // The field asked for holds a value to type again (a refused one, the new
  // row's key): it is selected. Elsewhere (after a delete, a question
  // declined) a stray key must not replace a row's key, which the save the
  // leave question offers would then store: the caret goes to the end.
  if (auto* edit = qobject_cast<QLineEdit*>(target)) {
    if (named) {
      edit->selectAll();
    } else {
      edit->deselect();
      edit->end(false);
    }
  }
}

void RecordNavigator::ReportSaveFailure() {
  const std::u16string field = form_.GetErrField();
  if (field.empty()) return ReportFailure();
  const QString label = LabelOfField(field);
  QString need;
  if (RecordsetRef row = form_.GetRSObj()) {
    try {
      need = Requirement(row->GetField(Variant(field)),
                         connection_ ? connection_->GetSettings() : DefaultSettings());
    } catch (const Failure&) {
    }
  }
  const bool tooLong = form_.GetErrMsg().find(u"太長") != std::u16string::npos;
  const QString text = !need.isEmpty() && (IsValueFailure(form_.GetErrNo()) || tooLong)
                           ? QStringLiteral("「%1」%2,這一筆沒有存檔。").arg(label, need)
                           : QStringLiteral("「%1」:%2").arg(label, ErrorText());
  SetStatus(text, true);
  emit failed(text);
  FocusForm(field);
}

void RecordNavigator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FindBoundWidgets();
  UpdateState();
}

bool RecordNavigator::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Close && watched == guarded_ && guarded_) {
    if (!MayClose()) {
      event->ignore();
      return true;
    }
    return false;
  }
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window()) {
    return QWidget::eventFilter(watched, event);
  }
  if (type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease ||
      type == QEvent::InputMethod) {
    // A host's own widget may have changed a bound field: Save follows.
    QMetaObject::invokeMethod(
        this, [this] { UpdateSave(); }, Qt::QueuedConnection);
  }
  if (type == QEvent::KeyPress && IsMultiLine(watched) && BoundOf(watched)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
      if (auto* plain = qobject_cast<QPlainTextEdit*>(watched); plain && !plain->isReadOnly()) {
        plain->insertPlainText(QStringLiteral("\t"));
      } else if (auto* rich = qobject_cast<QTextEdit*>(watched); rich && !rich->isReadOnly()) {
        rich->insertPlainText(QStringLiteral("\t"));
      }
      return true;
    }
  }
  // An item view that is not a bound list (a grid beside the form) keeps
  // its own meaning of the keys that move rows: PgDn goes a page down there.
  const QAbstractItemView* view = ItemViewOf(watched);
  if (type == QEvent::ShortcutOverride && (!view || BoundOf(view))) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() == Qt::ControlModifier;
    const bool plain = key->modifiers() == Qt::NoModifier;
    const int k = key->key();
    // Text boxes take Ctrl+Home / Ctrl+End (start and end of the text),
    // PgUp / PgDn (a memo's pages) and Ctrl+Delete (the next word); on a
    // record form these keys act on rows.
    if ((ctrl && (k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Delete)) ||
        (plain && (k == Qt::Key_PageUp || k == Qt::Key_PageDown))) {
      return true;  // not accepted: the navigator's shortcut takes the key
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace sqldb::qt
