#include "sqldb/qt/datasheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>
#include <algorithm>

#include "datasheet_window.h"
#include "filter_header.h"
#include "sqldb/qt/key_list_model.h"
#include "sqldb/qt/record_navigator.h"

namespace sqldb::qt {
namespace {

bool IsRowKey(int key) {
  switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Home: case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

}  // namespace

Datasheet::Datasheet(KeyListModel& model, RecordNavigator& navigator, QWidget* parent)
    : QWidget(parent), model_(model), navigator_(navigator) {
  setObjectName(QStringLiteral("Datasheet"));
  window_ = new detail::WindowModel(model_, this);
  view_ = new QTableView(this);
  view_->setObjectName(QStringLiteral("tblRows"));
  header_ = new detail::FilterHeader(view_);
  view_->setHorizontalHeader(header_);
  view_->setModel(window_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setAutoScroll(false);
  view_->setWordWrap(false);
  view_->setTextElideMode(Qt::ElideRight);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  view_->setAlternatingRowColors(true);
  QHeaderView* rows = view_->verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(view_->fontMetrics().height() + 8);
  rows->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // After setHorizontalHeader, which hides the sort mark of a view that
  // does not sort by itself: the grid sorts through the form.
  header_->setSortIndicatorShown(true);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  header_->setStretchLastSection(true);
  header_->setContextMenuPolicy(Qt::CustomContextMenu);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName(QStringLiteral("scrRows"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_, 1);
  layout->addWidget(scroll_);

  // Labels: the host's, else the label beside the field's widget in the form.
  for (int c = 0; c < model_.columnCount(); ++c) {
    const QString label = model_.headerData(c, Qt::Horizontal).toString();
    if (label == QString::fromStdU16String(model_.ColumnName(c))) {
      const QString beside = navigator_.FieldLabel(model_.ColumnName(c));
      if (beside != label) model_.setHeaderData(c, Qt::Horizontal, beside);
    }
  }
  std::vector<QString> tips;
  for (int c = 0; c < model_.columnCount(); ++c) {
    tips.push_back(QStringLiteral("輸入後按 Enter 篩選「%1」;Esc 清除。\n"
                                  "文字:含有這幾個字的,=文字 完全相同的;\n"
                                  "數字、日期:=、<>、<、<=、>、>= 加上值;是否:是 或 否。")
                       .arg(model_.headerData(c, Qt::Horizontal).toString()));
  }
  header_->SetToolTips(std::move(tips));

  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) { SetTop(value); });
  connect(view_, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
    if (syncing_ || !index.isValid()) return;
    const int row = window_->SourceRow(index.row());
    // After the press is handled: the question may open a dialog.
    QMetaObject::invokeMethod(this, [this, row] { GoToRow(row); }, Qt::QueuedConnection);
  });
  connect(header_, &QHeaderView::sectionClicked, this, &Datasheet::SortBy);
  connect(header_, &detail::FilterHeader::filterEntered, this, &Datasheet::Filter);
  connect(view_, &QWidget::customContextMenuRequested, this, &Datasheet::ContextMenu);
  connect(header_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    ContextMenu(view_->viewport()->mapFromGlobal(header_->mapToGlobal(at)));
  });

  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    Layout();
    FollowForm();
  });
  connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { Layout(); });
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { Layout(); });
  connect(&model_, &KeyListModel::filtersChanged, this, [this] { ShowFilters(); });
  connect(&model_, &KeyListModel::failed, this,
          [this](const QString& message) { navigator_.ShowStatus(message, true); });
  model_.SetReopen([this](const std::u16string& where, const std::u16string& order) {
    return navigator_.Reopen(where, order);
  });

  connect(&navigator_, &RecordNavigator::rowShown, this, &Datasheet::FollowForm);
  connect(&navigator_, &RecordNavigator::rowChanged, &model_, &KeyListModel::RowChanged);
  connect(&navigator_, &RecordNavigator::rowAdded, &model_, &KeyListModel::RowInserted);
  connect(&navigator_, &RecordNavigator::rowDeleted, &model_, &KeyListModel::RowRemoved);
  connect(&navigator_, &RecordNavigator::keysReloaded, &model_, &KeyListModel::Reload);

  view_->installEventFilter(this);
  view_->viewport()->installEventFilter(this);
  Layout();
  ShowFilters();
}

Datasheet::~Datasheet() { model_.SetReopen(nullptr); }

int Datasheet::TopRow() const { return window_->Top(); }

QLineEdit* Datasheet::FilterBox(int column) const { return header_->Edit(column); }

void Datasheet::Layout() {
  const int rowHeight = std::max(1, view_->verticalHeader()->defaultSectionSize());
  rows_ = std::max(1, view_->viewport()->height() / rowHeight);
  const int count = model_.rowCount();
  // Room in the row numbers for the last one.
  const int digits = QString::number(std::max(count, 9)).size();
  view_->verticalHeader()->setFixedWidth(
      view_->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 12);
  const QSignalBlocker block(scroll_);
  scroll_->setRange(0, std::max(0, count - rows_));
  scroll_->setPageStep(rows_);
  scroll_->setSingleStep(1);
  SetTop(std::min(window_->Top(), scroll_->maximum()));
}

void Datasheet::SetTop(int top) {
  top = std::clamp(top, 0, std::max(0, scroll_->maximum()));
  window_->SetWindow(top, rows_);
  if (scroll_->value() != top) {
    const QSignalBlocker block(scroll_);
    scroll_->setValue(top);
  }
  ShowFormRow();
}

void Datasheet::ScrollToRow(int row) { SetTop(row); }

void Datasheet::ShowFormRow() {
  const int row = model_.FormRow();
  const int top = window_->Top();
  syncing_ = true;
  QItemSelectionModel* selection = view_->selectionModel();
  if (row >= top && row < top + window_->rowCount()) {
    const QModelIndex at = window_->index(row - top, std::max(0, view_->currentIndex().column()));
    selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else {
    selection->clearSelection();
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  syncing_ = false;
}

void Datasheet::FollowForm() {
  const int row = model_.FormRow();
  if (row >= 0) {
    const int top = window_->Top();
    if (row < top) {
      SetTop(row);
      return;
    }
    if (row >= top + rows_) {
      SetTop(row - rows_ + 1);
      return;
    }
  }
  ShowFormRow();
}

void Datasheet::GoToRow(int row) {
  row = std::clamp(row, 0, std::max(0, model_.rowCount() - 1));
  if (model_.rowCount() == 0) return;
  if (row == model_.FormRow() && !navigator_.IsAdding()) {
    ShowFormRow();
    return;
  }
  if (!navigator_.GoTo(row + 1)) ShowFormRow();  // the user stayed: the form's row again
}

bool Datasheet::MoveKey(int key) {
  const int count = model_.rowCount();
  if (count == 0) return true;
  int from = model_.FormRow();
  if (from < 0) from = window_->Top();
  int to = from;
  switch (key) {
    case Qt::Key_Up: to = from - 1; break;
    case Qt::Key_Down: to = from + 1; break;
    case Qt::Key_PageUp: to = from - rows_; break;
    case Qt::Key_PageDown: to = from + rows_; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = count - 1; break;
    default: return false;
  }
  to = std::clamp(to, 0, count - 1);
  if (to != from || navigator_.IsAdding()) GoToRow(to);
  return true;
}

void Datasheet::SortBy(int column) {
  int sortColumn = column;
  Qt::SortOrder order = Qt::AscendingOrder;
  if (model_.SortColumn() == column) {
    if (model_.SortOrder() == Qt::AscendingOrder) {
      order = Qt::DescendingOrder;
    } else {
      sortColumn = -1;  // the third click: the form's own order again
    }
  }
  model_.sort(sortColumn, order);
  ShowFilters();
}

void Datasheet::Filter(int column, const QString& text) {
  model_.SetFilter(column, text);
  ShowFilters();
  header_->Edit(column);  // the box stays open for the next change
}

void Datasheet::ShowFilters() {
  std::vector<QString> texts;
  for (int c = 0; c < model_.columnCount(); ++c) texts.push_back(model_.Filter(c));
  header_->ShowFilters(texts);
  const QSignalBlocker block(header_);
  header_->setSortIndicator(model_.SortColumn(), model_.SortOrder());
}

void Datasheet::ContextMenu(const QPoint& at) {
  const QModelIndex cell = view_->indexAt(at);
  QMenu menu(this);
  if (cell.isValid()) {
    const int column = cell.column();
    const QModelIndex source = model_.index(window_->SourceRow(cell.row()), column);
    QString value = model_.data(source, Qt::DisplayRole).toString();
    const QVariant checked = model_.data(source, Qt::CheckStateRole);
    if (checked.isValid()) {
      value = checked.value<Qt::CheckState>() == Qt::Checked ? QStringLiteral("是")
                                                               : QStringLiteral("否");
    }
    const bool text = !checked.isValid() &&
                      !(model_.data(source, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                        Qt::AlignRight);
    QAction* only = menu.addAction(QStringLiteral("只看「%1」是「%2」的")
                                       .arg(model_.headerData(column, Qt::Horizontal).toString(),
                                            value.left(20)));
    only->setObjectName(QStringLiteral("actFilterByValue"));
    connect(only, &QAction::triggered, this, [this, column, value, text] {
      Filter(column, text ? QStringLiteral("=") + value : value);
    });
    menu.addSeparator();
  }
  QAction* clear = menu.addAction(QStringLiteral("清除篩選"));
  clear->setObjectName(QStringLiteral("actClearFilter"));
  clear->setEnabled(!model_.FilterWhere().empty());
  connect(clear, &QAction::triggered, this, [this] {
    model_.ClearFilters();
    ShowFilters();
  });
  QAction* unsort = menu.addAction(QStringLiteral("取消排序"));
  unsort->setObjectName(QStringLiteral("actClearSort"));
  unsort->setEnabled(model_.SortColumn() >= 0);
  connect(unsort, &QAction::triggered, this, [this] {
    model_.sort(-1);
    ShowFilters();
  });
  menu.exec(view_->viewport()->mapToGlobal(at));
}

void Datasheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Layout();
  FollowForm();
}

bool Datasheet::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == view_->viewport()) {
    if (type == QEvent::Resize) {
      Layout();
      FollowForm();
    } else if (type == QEvent::Wheel) {
      const auto* wheel = static_cast<QWheelEvent*>(event);
      const int notches = wheel->angleDelta().y() / 120;
      const int step = notches != 0 ? notches * QApplication::wheelScrollLines()
                                    : (wheel->angleDelta().y() > 0 ? 1 : wheel->angleDelta().y() < 0 ? -1 : 0);
      SetTop(window_->Top() - step);
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  if (watched == view_ && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (IsRowKey(key->key()) && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
      if (type == QEvent::ShortcutOverride) {
        event->accept();  // the grid's, not the window's shortcuts
        return true;
      }
      MoveKey(key->key());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace sqldb::qt
