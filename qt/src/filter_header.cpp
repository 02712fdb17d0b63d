#include "filter_header.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QToolTip>

namespace sqldb::qt::detail {

FilterHeader::FilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setSortIndicatorShown(true);
  setSortIndicator(-1, Qt::AscendingOrder);
  setHighlightSections(false);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  editor_ = new QLineEdit(viewport());
  editor_->setObjectName(QStringLiteral("txtFilter"));
  editor_->setPlaceholderText(QStringLiteral("篩選"));
  editor_->hide();
  editor_->installEventFilter(this);
  connect(editor_, &QLineEdit::returnPressed, this, [this] {
    if (editing_ >= 0) emit filterEntered(editing_, editor_->text());
  });
  connect(this, &QHeaderView::sectionResized, this, [this] { Place(); });
  connect(this, &QHeaderView::sectionMoved, this, [this] { Place(); });
  connect(this, &QHeaderView::sectionCountChanged, this, [this] {
    if (editing_ >= count()) Close();
  });
}

QLineEdit* FilterHeader::Edit(int section) {
  if (section < 0 || section >= count()) return nullptr;
  if (editing_ != section) {
    editing_ = section;
    editor_->setText(static_cast<size_t>(section) < texts_.size() ? texts_[static_cast<size_t>(section)]
                                                                   : QString());
    editor_->setToolTip(static_cast<size_t>(section) < tips_.size() ? tips_[static_cast<size_t>(section)]
                                                                     : QString());
  }
  Place();
  editor_->show();
  editor_->setFocus(Qt::OtherFocusReason);
  return editor_;
}

void FilterHeader::Close() {
  editing_ = -1;
  editor_->hide();
  viewport()->update();
}

void FilterHeader::ShowFilters(const std::vector<QString>& texts) {
  texts_ = texts;
  // The open box shows what is in force too, unless the user is typing in it.
  if (editing_ >= 0 && !editor_->hasFocus() && static_cast<size_t>(editing_) < texts_.size())
    editor_->setText(texts_[static_cast<size_t>(editing_)]);
  viewport()->update();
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

int FilterHeader::EditorHeight() const { return editor_->sizeHint().height(); }

QSize FilterHeader::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  size.setHeight(LabelHeight() + EditorHeight() + 2);
  return size;
}

QRect FilterHeader::BoxRect(int section) const {
  return QRect(sectionViewportPosition(section) + 1, LabelHeight() + 1,
               std::max(0, sectionSize(section) - 2), EditorHeight());
}

void FilterHeader::Place() {
  if (editing_ < 0) return;
  if (isSectionHidden(editing_)) return Close();
  editor_->setGeometry(BoxRect(editing_));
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
  const QRect row(rect.x(), rect.y() + label, rect.width(), rect.height() - label);
  painter->fillRect(row, palette().window());
  // The box, drawn as the style draws a line edit, with its text or the
  // placeholder; the editor covers it while it is open.
  QStyleOptionFrame box;
  box.initFrom(this);
  box.rect = QRect(rect.x() + 1, rect.y() + label + 1, std::max(0, rect.width() - 2), EditorHeight());
  box.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &box, this);
  box.midLineWidth = 0;
  box.state |= QStyle::State_Sunken;
  box.features = QStyleOptionFrame::None;
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &box, painter, this);
  const QString text = static_cast<size_t>(logicalIndex) < texts_.size()
                           ? texts_[static_cast<size_t>(logicalIndex)]
                           : QString();
  QColor color = palette().text().color();
  if (text.isEmpty()) color.setAlpha(128);  // as a line edit shows its placeholder
  const QRect inner = style()->subElementRect(QStyle::SE_LineEditContents, &box, this).adjusted(2, 0, -2, 0);
  painter->setPen(color);
  painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
                    fontMetrics().elidedText(text.isEmpty() ? QStringLiteral("篩選") : text,
                                             Qt::ElideRight, inner.width()));
}

void FilterHeader::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (InFilterRow(at)) {  // a click in a box opens it, not a sort
    if (event->button() == Qt::LeftButton) Edit(logicalIndexAt(at));
    return;
  }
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

bool FilterHeader::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (InFilterRow(help->pos())) {
      const int section = logicalIndexAt(help->pos());
      if (section >= 0 && static_cast<size_t>(section) < tips_.size()) {
        QToolTip::showText(help->globalPos(), tips_[static_cast<size_t>(section)], this);
        return true;
      }
    }
  }
  return QHeaderView::viewportEvent(event);
}

bool FilterHeader::eventFilter(QObject* watched, QEvent* event) {
  if (watched != editor_) return QHeaderView::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      // Esc empties the box and drops its condition; in an empty box it
      // closes the box and is the window's (the navigator's undo).
      if (editor_->text().isEmpty()) {
        Close();
        return false;
      }
      editor_->clear();
      if (editing_ >= 0) emit filterEntered(editing_, QString());
      return true;
    }
  } else if (type == QEvent::ShortcutOverride) {
    // Esc in a box with text is the box's: the navigator's undo does not fire.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && !editor_->text().isEmpty()) {
      event->accept();
      return true;
    }
  } else if (type == QEvent::FocusOut) {
    // Left without Enter: the box shows the filter in force again.
    QMetaObject::invokeMethod(this, [this] {
      if (!editor_->hasFocus()) Close();
    }, Qt::QueuedConnection);
  }
  return QHeaderView::eventFilter(watched, event);
}

void FilterHeader::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    labelHeight_ = 0;
    Place();
  }
  QHeaderView::changeEvent(event);
}

}  // namespace sqldb::qt::detail
