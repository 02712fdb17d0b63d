// A Datasheet's column header: the column labels, which sort on a click,
// and under them a row of filter boxes, one per column. The boxes are
// drawn; a click in one opens the one editor over it (a grid with forty
// columns does not carry forty line edits). Enter filters by what the box
// holds; Esc empties it and drops its condition; leaving the box shows
// the filter in force again.
#pragma once

#include <QHeaderView>
#include <QLineEdit>
#include <vector>

namespace sqldb::qt::detail {

class FilterHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit FilterHeader(QWidget* parent = nullptr);

  // Opens the editor over a column's box, holding the box's text, and
  // gives it the focus; null outside the columns.
  QLineEdit* Edit(int section);
  // The column the editor is open on, or -1.
  int Editing() const noexcept { return editing_; }
  // Makes the boxes show these texts (the filters in force).
  void ShowFilters(const std::vector<QString>& texts);
  // The tooltip of each box.
  void SetToolTips(std::vector<QString> tips) { tips_ = std::move(tips); }
  QSize sizeHint() const override;

 signals:
  void filterEntered(int section, const QString& text);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void updateGeometries() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Place();
  void Close();
  QRect BoxRect(int section) const;
  int LabelHeight() const;
  int EditorHeight() const;
  bool InFilterRow(const QPoint& pos) const { return pos.y() >= LabelHeight(); }

  QLineEdit* editor_;
  int editing_ = -1;
  std::vector<QString> texts_;
  std::vector<QString> tips_;
  mutable int labelHeight_ = 0;
};

}  // namespace sqldb::qt::detail
