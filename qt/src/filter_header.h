// A Datasheet's column header: the column labels, which sort on a click,
// and under them a row of filter boxes, one per column. Enter in a box
// filters by what it holds; Esc empties it and drops its condition.
#pragma once

#include <QHeaderView>
#include <QLineEdit>
#include <vector>

namespace sqldb::qt::detail {

class FilterHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit FilterHeader(QWidget* parent = nullptr);

  // The filter box of a column (null outside the columns).
  QLineEdit* Editor(int section) const;
  // Makes the boxes show these texts (the filters in force).
  void ShowFilters(const std::vector<QString>& texts);
  QSize sizeHint() const override;

 signals:
  void filterEntered(int section, const QString& text);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void updateGeometries() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Rebuild();
  void Place();
  int LabelHeight() const;
  int EditorHeight() const;
  bool InFilterRow(const QPoint& pos) const { return pos.y() >= LabelHeight(); }

  std::vector<QLineEdit*> editors_;
  mutable int labelHeight_ = 0;
};

}  // namespace sqldb::qt::detail
