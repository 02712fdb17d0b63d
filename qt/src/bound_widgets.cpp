#include "bound_widgets.h"

#include <QAbstractSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "sqldb/qt/widget_control.h"

namespace sqldb::qt::detail {
namespace {

QString Cleaned(QString text) {
  text.remove(QLatin1Char('&'));
  text = text.trimmed();
  while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(u'：'))) text.chop(1);
  return text.trimmed();
}

}  // namespace

std::vector<BoundWidget> FindBoundWidgets(clsSQLDB& form, QWidget* root, const QWidget* skip) {
  std::vector<BoundWidget> found;
  if (!root) return found;
  auto consider = [&](QWidget* w) {
    if (skip && (w == skip || skip->isAncestorOf(w))) return;
    for (const BoundWidget& b : found) {
      if (b.widget == w) return;
    }
    std::u16string field;
    try {
      field = form.GetFieldName(Variant(std::static_pointer_cast<Control>(Bind(w))));
    } catch (const Failure&) {
      return;
    }
    if (!field.empty()) found.push_back({w, field});
  };
  // The Tab order first, then any bound widget outside it (a label).
  for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
    if (root->isAncestorOf(w)) consider(w);
  }
  for (QWidget* w : root->findChildren<QWidget*>()) consider(w);
  return found;
}

QString LabelOf(const QWidget* widget) {
  if (!widget) return {};
  for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
    if (auto* layout = qobject_cast<QFormLayout*>(p->layout())) {
      // The widget itself, or the row (a layout of option buttons) it sits in.
      for (int row = 0; row < layout->rowCount(); ++row) {
        QLayoutItem* field = layout->itemAt(row, QFormLayout::FieldRole);
        QLayoutItem* label = layout->itemAt(row, QFormLayout::LabelRole);
        if (!field || !label || !label->widget()) continue;
        bool inRow = field->widget() == widget;
        if (!inRow && field->layout()) {
          for (int i = 0; i < field->layout()->count() && !inRow; ++i) {
            inRow = field->layout()->itemAt(i)->widget() == widget;
          }
        }
        if (inRow) {
          if (auto* text = qobject_cast<QLabel*>(label->widget())) return Cleaned(text->text());
        }
      }
    }
    if (p->isWindow()) break;
  }
  for (const QLabel* label : widget->window()->findChildren<QLabel*>()) {
    if (label->buddy() == widget) return Cleaned(label->text());
  }
  return {};
}

bool TakesInput(const QWidget* widget) {
  if (!widget || !widget->isVisible() || !widget->isEnabled()) return false;
  if (!(widget->focusPolicy() & Qt::TabFocus)) return false;
  if (auto* e = qobject_cast<const QLineEdit*>(widget)) return !e->isReadOnly();
  if (auto* e = qobject_cast<const QPlainTextEdit*>(widget)) return !e->isReadOnly();
  if (auto* e = qobject_cast<const QTextEdit*>(widget)) return !e->isReadOnly();
  if (auto* e = qobject_cast<const QAbstractSpinBox*>(widget)) return !e->isReadOnly();
  return true;
}

}  // namespace sqldb::qt::detail
