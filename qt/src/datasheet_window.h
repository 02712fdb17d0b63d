// The rows of a KeyListModel that a Datasheet shows now: a window of a few
// dozen rows over a key list of any size. Its view never holds more rows
// than fit on the screen, so that a view over ten million rows costs what
// one over forty does (a QTableView keeps a header item for every row).
#pragma once

#include <QAbstractTableModel>

namespace sqldb::qt {
class KeyListModel;
}

namespace sqldb::qt::detail {

class WindowModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  WindowModel(KeyListModel& source, QObject* parent);

  // Shows the source rows from top (0-based) on, at most rows of them.
  void SetWindow(int top, int rows);
  int Top() const noexcept { return top_; }
  // The source row of a window row.
  int SourceRow(int row) const noexcept { return top_ + row; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  void SourceChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

  KeyListModel& source_;
  int top_ = 0;
  int rows_ = 0;   // rows that fit
  int shown_ = 0;  // rows shown: fewer at the end of the list
};

}  // namespace sqldb::qt::detail
