#include "datasheet_window.h"

#include <algorithm>

#include "sqldb/qt/key_list_model.h"

namespace sqldb::qt::detail {

WindowModel::WindowModel(KeyListModel& source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
  connect(&source_, &QAbstractItemModel::dataChanged, this, &WindowModel::SourceChanged);
  connect(&source_, &QAbstractItemModel::headerDataChanged, this,
          [this](Qt::Orientation orientation, int first, int last) {
            if (orientation == Qt::Horizontal) emit headerDataChanged(orientation, first, last);
          });
}

void WindowModel::SetWindow(int top, int rows) {
  const int count = source_.rowCount();
  top = std::clamp(top, 0, std::max(0, count - 1));
  const int shown = std::clamp(std::min(rows, count - top), 0, std::max(0, rows));
  top_ = top;
  rows_ = rows;
  // Rows come and go only at the end of the window: the view keeps its
  // columns, their widths and its header as they are.
  if (shown > shown_) {
    beginInsertRows(QModelIndex(), shown_, shown - 1);
    shown_ = shown;
    endInsertRows();
  } else if (shown < shown_) {
    beginRemoveRows(QModelIndex(), shown, shown_ - 1);
    shown_ = shown;
    endRemoveRows();
  }
  if (shown_ > 0 && columnCount() > 0) {
    emit dataChanged(index(0, 0), index(shown_ - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, shown_ - 1);
  }
}

int WindowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int WindowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : source_.columnCount();
}

QVariant WindowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_) return {};
  return source_.data(source_.index(top_ + index.row(), index.column()), role);
}

QVariant WindowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return source_.headerData(orientation == Qt::Vertical ? top_ + section : section, orientation,
                            role);
}

Qt::ItemFlags WindowModel::flags(const QModelIndex& index) const {
  return index.isValid() ? source_.flags(source_.index(top_ + index.row(), index.column()))
                         : Qt::NoItemFlags;
}

void WindowModel::SourceChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
  const int first = std::max(topLeft.row(), top_) - top_;
  const int last = std::min(bottomRight.row(), top_ + shown_ - 1) - top_;
  if (first > last || columnCount() == 0) return;
  emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()));
}

}  // namespace sqldb::qt::detail
