#include "filter_header.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

namespace sqldb::qt::detail {

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setSortIndicatorShown(true);
  setSortIndicator(-1, Qt::AscendingOrder);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(this, &QHeaderView::sectionCountChanged, this, [this] { Rebuild(); });
  connect(this, &QHeaderView::sectionResized, this, [this] { Place(); });
  connect(this, &QHeaderView::sectionMoved, this, [this] { Place(); });
}

QLineEdit* FilterHeader::Editor(int section) const {
  return section >= 0 && static_cast<size_t>(section) < editors_.size()
             ? editors_[static_cast<size_t>(section)]
             : nullptr;
}

void FilterHeader::ShowFilters(const std::vector<QString>& texts) {
  for (size_t i = 0; i < editors_.size(); ++i) {
    const QString text = i < texts.size() ? texts[i] : QString();
    if (editors_[i]->text() != text) editors_[i]->setText(text);
  }
}

int FilterHeader::LabelHeight() const {
  // What a label with a sort mark takes, from the style: QHeaderView's own
  // size hint reads as empty while it is being worked out.
  if (labelHeight_ <= 0) {
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.text = QStringLiteral("客Ag");
    option.sortIndicator = QStyleOptionHeader::SortDown;
    labelHeight_ = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).height();
  }
  return labelHeight_;
}

void FilterHeader::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    labelHeight_ = 0;
    Place();
  }
  QHeaderView::changeEvent(event);
}

int FilterHeader::EditorHeight() const {
  return editors_.empty() ? QLineEdit().sizeHint().height() : editors_.front()->sizeHint().height();
}

QSize FilterHeader::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  size.setHeight(LabelHeight() + EditorHeight() + 2);
  return size;
}

void FilterHeader::Rebuild() {
  while (editors_.size() > static_cast<size_t>(count())) {
    delete editors_.back();
    editors_.pop_back();
  }
  while (editors_.size() < static_cast<size_t>(count())) {
    const int section = static_cast<int>(editors_.size());
    auto* editor = new QLineEdit(viewport());
    editor->setObjectName(QStringLiteral("txtFilter%1").arg(section));
    editor->setPlaceholderText(QStringLiteral("篩選"));
    editor->setClearButtonEnabled(false);
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::returnPressed, this,
            [this, editor, section] { emit filterEntered(section, editor->text()); });
    editor->show();
    editors_.push_back(editor);
  }
  Place();
}

void FilterHeader::Place() {
  const int top = LabelHeight();
  const int height = EditorHeight();
  for (size_t i = 0; i < editors_.size(); ++i) {
    const int section = static_cast<int>(i);
    QLineEdit* editor = editors_[i];
    if (isSectionHidden(section)) {
      editor->hide();
      continue;
    }
    editor->setGeometry(sectionViewportPosition(section) + 1, top + 1,
                        std::max(0, sectionSize(section) - 2), height);
    editor->show();
  }
}

void FilterHeader::updateGeometries() {
  QHeaderView::updateGeometries();
  Place();
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const int label = LabelHeight();
  painter->save();
  QHeaderView::paintSection(painter, QRect(rect.x(), rect.y(), rect.width(), label), logicalIndex);
  painter->restore();
  painter->fillRect(QRect(rect.x(), rect.y() + label, rect.width(), rect.height() - label),
                    palette().window());
}

void FilterHeader::mousePressEvent(QMouseEvent* event) {
  if (InFilterRow(event->position().toPoint())) return;  // not a click on the label
  QHeaderView::mousePressEvent(event);
}

void FilterHeader::mouseReleaseEvent(QMouseEvent* event) {
  if (InFilterRow(event->position().toPoint())) return;
  QHeaderView::mouseReleaseEvent(event);
}

void FilterHeader::mouseDoubleClickEvent(QMouseEvent* event) {
  if (InFilterRow(event->position().toPoint())) return;
  QHeaderView::mouseDoubleClickEvent(event);
}

bool FilterHeader::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* editor = qobject_cast<QLineEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (editor && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      // Esc empties the box and drops its condition; in an empty box it is
      // the window's (the navigator's undo).
      if (editor->text().isEmpty()) return false;
      editor->clear();
      for (size_t i = 0; i < editors_.size(); ++i) {
        if (editors_[i] == editor) emit filterEntered(static_cast<int>(i), QString());
      }
      return true;
    }
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Esc in a box with text is the box's: the navigator's undo does not fire.
    auto* editor = qobject_cast<QLineEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (editor && key->key() == Qt::Key_Escape && !editor->text().isEmpty()) {
      event->accept();
      return true;
    }
  }
  return QHeaderView::eventFilter(watched, event);
}

}  // namespace sqldb::qt::detail
