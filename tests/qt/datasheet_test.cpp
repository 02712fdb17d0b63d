// The datasheet beside a form, used as a person uses it: clicks and keys in
// the grid move the form (asking first when the form holds unsaved
// changes), moves of the form select their row, the form's saves, new rows
// and deletes appear in the grid without a reset, and clicks on the labels
// and the filter boxes sort and filter as the database orders and selects.
// Pictures of the steps go under $TMPDIR/sqldb-qt-shots.
#include <QApplication>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qt/dialogs.h"
#include "qt/grid_support.h"
#include "sqldb/qt/datasheet.h"
#include "sqldb/qt/key_list_model.h"
#include "sqldb/qt/record_navigator.h"
#include "sqldb/qt/widget_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using qt::Bind;
using qt::Datasheet;
using qt::KeyListModel;
using qt::RecordNavigator;

class Grid : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    db_->Exec("BEGIN");
    InsertCustomers(99);  // C01 to C99: key order is number order
    db_->Exec("COMMIT");
    OpenCustomers();
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("客戶資料[*]"));
    auto* splitter = new QSplitter(window_.get());
    auto* right = new QWidget(splitter);
    auto* fields = new QFormLayout;
    auto line = [&](const char* name, const char* label) {
      auto* e = new QLineEdit(right);
      e->setObjectName(QString::fromLatin1(name));
      fields->addRow(QString::fromUtf8(label), e);
      return e;
    };
    custNo_ = line("txtCustNo", "客戶編號");
    name_ = line("txtName", "客戶名稱");
    credit_ = line("txtCredit", "信用額度");
    form_.RelativeObj(u"CustNo", Bind(custNo_), 1);
    form_.RelativeObj(u"Name", Bind(name_), 1);
    form_.RelativeObj(u"Credit", Bind(credit_), 0);
    ASSERT_TRUE(form_.Show());
    nav_ = new RecordNavigator(form_, cn_, right);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->addLayout(fields);
    rightLayout->addStretch(1);
    rightLayout->addWidget(nav_);
    model_ = new KeyListModel(form_, {QStringLiteral("CustNo"), QStringLiteral("Name"),
                                      QStringLiteral("Area"), QStringLiteral("Credit")},
                              window_.get());
    sheet_ = new Datasheet(*model_, *nav_, splitter);
    splitter->insertWidget(0, sheet_);
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(splitter);
    window_->resize(1100, 520);
    splitter->setSizes({560, 540});
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QApplication::processEvents();
  }
  void TearDown() override {
    sheet_ = nullptr;
    window_.reset();
  }

  QTableView* View() const { return sheet_->View(); }
  // The text of a cell the grid shows now (row on the screen).
  QString Shown(int screenRow, int column) const {
    return View()->model()->data(View()->model()->index(screenRow, column)).toString();
  }
  // The key list row selected in the grid, or -1.
  int SelectedRow() const {
    const QModelIndexList rows = View()->selectionModel()->selectedRows();
    return rows.size() == 1 ? sheet_->TopRow() + rows.front().row() : -1;
  }
  void ClickRow(int screenRow) {
    QApplication::setActiveWindow(window_.get());
    const QRect cell = View()->visualRect(View()->model()->index(screenRow, 1));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();  // the move runs after the press
  }
  void ClickLabel(int column) {
    QApplication::setActiveWindow(window_.get());
    QHeaderView* header = View()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 6);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  }
  void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QApplication::setActiveWindow(window_.get());
    QTest::keyClick(widget, key, modifiers);
    QApplication::processEvents();
  }
  void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    Type(edit, text);
    QApplication::processEvents();
  }
  void Filter(int column, const QString& text) {
    QLineEdit* box = sheet_->FilterBox(column);
    box->setFocus();
    box->selectAll();
    Type(box, text);
    Key(box, Qt::Key_Return);
  }
  void Click(const char* button) {
    QApplication::setActiveWindow(window_.get());
    auto* b = nav_->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_TRUE(b && b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  void Shot(const char* name) {
    QApplication::processEvents();
    window_->grab().save(ShotPath(QString::fromLatin1(name)));
  }
  std::string Stored(const std::string& column, const std::string& key) {
    return db_->QueryOne("SELECT " + column + " FROM Customer WHERE CustNo='" + key + "'");
  }
  // The keys the grid shows from its top, n of them.
  std::vector<std::string> ShownKeys(int n) const {
    std::vector<std::string> keys;
    for (int r = 0; r < n && r < View()->model()->rowCount(); ++r) keys.push_back(Shown(r, 0).toStdString());
    return keys;
  }
  std::vector<std::string> Head(std::vector<std::string> all, size_t n) {
    if (all.size() > n) all.resize(n);
    return all;
  }

  std::unique_ptr<QWidget> window_;
  QLineEdit* custNo_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* credit_ = nullptr;
  RecordNavigator* nav_ = nullptr;
  KeyListModel* model_ = nullptr;
  Datasheet* sheet_ = nullptr;
};

TEST_P(Grid, ShowsTheRowsThatFitAndScrollsOverAllOfThemWithoutMovingTheForm) {
  const int rows = sheet_->VisibleRows();
  ASSERT_GE(rows, 8);
  EXPECT_EQ(View()->model()->rowCount(), rows);  // the view holds only these
  EXPECT_EQ(sheet_->ScrollBar()->maximum(), 99 - rows);
  // Labels from the form's own labels beside the bound widgets.
  EXPECT_EQ(View()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("客戶名稱"));
  EXPECT_EQ(View()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Area"));
  const std::vector<std::string> keys = DatabaseColumn(*db_, "CustNo", "", "CustNo");
  for (int top : {0, 40, 99 - rows}) {
    sheet_->ScrollBar()->setValue(top);
    QApplication::processEvents();
    EXPECT_EQ(sheet_->TopRow(), top);
    EXPECT_EQ(ShownKeys(rows), std::vector<std::string>(keys.begin() + top, keys.begin() + top + rows));
    EXPECT_EQ(View()->model()->headerData(0, Qt::Vertical).toString().toInt(), top + 1);
  }
  Shot("grid-end");
  // The wheel scrolls too; the form stays on its first row throughout.
  QWheelEvent wheel(QPointF(20, 20), View()->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(View()->viewport(), &wheel);
  EXPECT_EQ(sheet_->TopRow(), 99 - rows - QApplication::wheelScrollLines());
  EXPECT_EQ(form_.GetRSPosition(), 1);
  EXPECT_EQ(custNo_->text(), QStringLiteral("C01"));
}

TEST_P(Grid, AClickMovesTheFormAndAMoveOfTheFormSelectsItsRow) {
  EXPECT_EQ(SelectedRow(), 0);
  ClickRow(4);
  EXPECT_EQ(form_.GetRSPosition(), 5);
  EXPECT_EQ(custNo_->text(), QStringLiteral("C05"));
  EXPECT_EQ(SelectedRow(), 4);
  Click("btnNext");
  EXPECT_EQ(SelectedRow(), 5);
  Click("btnLast");  // the grid scrolls its last row into view
  EXPECT_EQ(SelectedRow(), 98);
  EXPECT_EQ(sheet_->TopRow(), 99 - sheet_->VisibleRows());
  Shot("grid-last-row");
  Click("btnFirst");
  EXPECT_EQ(sheet_->TopRow(), 0);
  EXPECT_EQ(SelectedRow(), 0);
  nav_->GoTo(60);  // the position box, or any move of the host's
  EXPECT_EQ(SelectedRow(), 59);
  EXPECT_LE(sheet_->TopRow(), 59);
  EXPECT_GT(sheet_->TopRow() + sheet_->VisibleRows(), 59);
}

TEST_P(Grid, AClickWithUnsavedChangesAsksAndEachAnswerDoesWhatItSays) {
  struct Step {
    const char* answer;
    int clicked;           // screen row clicked
    const char* formShows; // the key the form shows afterwards
    const char* storedC01; // C01's name in the table afterwards
  } steps[] = {
      {"取消", 6, "C01", "客戶1"},         // stays, with the edit
      {"不存檔", 6, "C07", "客戶1"},
      {"Enter", 2, "C03", "改名一"},       // 存檔, the default
  };
  for (const Step& step : steps) {
    if (form_.GetRSPosition() != 1) {
      ClickRow(0);  // back to C01, nothing unsaved
    }
    Retype(name_, QStringLiteral("改名一"));
    Dialog asked;
    AnswerNext(asked, QString::fromUtf8(step.answer), QStringLiteral("grid-leave-question"),
               window_.get());
    ClickRow(step.clicked);
    EXPECT_TRUE(asked.shown) << step.answer;
    EXPECT_EQ(custNo_->text(), QString::fromUtf8(step.formShows)) << step.answer;
    EXPECT_EQ(Stored("Name", "C01"), step.storedC01) << step.answer;
    // The grid selects the form's row, whichever it is.
    EXPECT_EQ(SelectedRow(), form_.GetRSPosition() - 1) << step.answer;
    if (std::string(step.answer) == "取消") {
      EXPECT_EQ(name_->text(), QStringLiteral("改名一"));
      Click("btnUndo");
    }
  }
  // The saved name shows in the grid's row of C01.
  EXPECT_EQ(Shown(0, 1), QStringLiteral("改名一"));
}

TEST_P(Grid, KeysInTheGridGoByRowsAndPagesAndMoveTheForm) {
  const int page = sheet_->VisibleRows();
  View()->setFocus();
  Key(View(), Qt::Key_Down);
  EXPECT_EQ(form_.GetRSPosition(), 2);
  Key(View(), Qt::Key_PageDown);  // a page of the grid, not the navigator's next row
  EXPECT_EQ(form_.GetRSPosition(), 2 + page);
  EXPECT_EQ(SelectedRow(), 1 + page);
  Key(View(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(form_.GetRSPosition(), 99);
  EXPECT_EQ(custNo_->text(), QStringLiteral("C99"));
  Key(View(), Qt::Key_PageUp);
  EXPECT_EQ(form_.GetRSPosition(), 99 - page);
  Key(View(), Qt::Key_Home);
  EXPECT_EQ(form_.GetRSPosition(), 1);
  EXPECT_EQ(sheet_->TopRow(), 0);
  // In the form's text boxes PgDn is still the navigator's next row.
  Key(name_, Qt::Key_PageDown);
  EXPECT_EQ(form_.GetRSPosition(), 2);
}

TEST_P(Grid, SavesNewRowsAndDeletesInTheFormShowInTheGridWithoutAReset) {
  QSignalSpy reset(model_, &QAbstractItemModel::modelReset);
  ClickRow(2);  // C03
  Retype(credit_, QStringLiteral("4321"));
  Click("btnSave");
  EXPECT_EQ(Shown(2, 3), QStringLiteral("4321"));
  EXPECT_EQ(Stored("Credit", "C03").substr(0, 4), "4321");

  Click("btnAdd");
  Retype(custNo_, QStringLiteral("A01"));
  Retype(name_, QStringLiteral("新客戶"));
  Retype(credit_, QStringLiteral("500"));  // a numeric column without a default starts empty
  Click("btnSave");
  EXPECT_EQ(nav_->StatusText(), QStringLiteral("已新增。"));
  EXPECT_EQ(model_->rowCount(), 100);
  EXPECT_EQ(SelectedRow(), 99);  // added at the end of the list, scrolled into view
  const int last = View()->model()->rowCount() - 1;
  EXPECT_EQ(Shown(last, 0), QStringLiteral("A01"));
  EXPECT_EQ(Shown(last, 1), QStringLiteral("新客戶"));
  EXPECT_EQ(sheet_->ScrollBar()->maximum(), 100 - sheet_->VisibleRows());
  Shot("grid-added");

  ClickRow(last - 1);  // C99
  Dialog asked;
  AnswerNext(asked, QStringLiteral("刪除"), QStringLiteral("grid-delete"), window_.get());
  Click("btnDelete");
  EXPECT_TRUE(asked.shown);
  EXPECT_EQ(model_->rowCount(), 99);
  EXPECT_EQ(Stored("count(*)", "C99"), "0");
  EXPECT_EQ(custNo_->text(), QStringLiteral("A01"));  // the row after it
  EXPECT_EQ(Shown(View()->model()->rowCount() - 1, 0), QStringLiteral("A01"));
  EXPECT_EQ(Shown(View()->model()->rowCount() - 2, 0), QStringLiteral("C98"));
  EXPECT_EQ(SelectedRow(), 98);
  EXPECT_EQ(reset.count(), 0);

  // Refresh reads the key list again: others' rows appear, A01 in key order.
  db_->Exec("INSERT INTO Customer(CustNo, Name) VALUES('B01','別人加的')");
  Click("btnRefresh");
  EXPECT_EQ(model_->rowCount(), 100);
  sheet_->ScrollToRow(0);
  EXPECT_EQ(Head(ShownKeys(3), 3), (std::vector<std::string>{"A01", "B01", "C01"}));
}

TEST_P(Grid, LabelsSortAndFilterBoxesFilterAsTheDatabaseOrdersAndSelects) {
  db_->Exec("UPDATE Customer SET Name='同名' WHERE CustNo IN ('C07','C03','C30')");
  const int rows = sheet_->VisibleRows();
  auto shownNames = [&] {
    std::vector<std::string> names;
    for (int r = 0; r < rows; ++r) names.push_back(Shown(r, 1).toStdString());
    return names;
  };
  ClickLabel(1);  // 客戶名稱, ascending
  EXPECT_EQ(shownNames(), Head(DatabaseColumn(*db_, "Name", "", "Name"), rows));
  EXPECT_TRUE(View()->horizontalHeader()->isSortIndicatorShown());
  EXPECT_EQ(View()->horizontalHeader()->sortIndicatorSection(), 1);
  EXPECT_EQ(View()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(ToUtf8(CurrentKey()), ShownKeys(1)[0]);  // the form browses the same order
  EXPECT_EQ(SelectedRow(), 0);
  ClickLabel(1);  // descending
  EXPECT_EQ(shownNames(), Head(DatabaseColumn(*db_, "Name", "", "Name DESC"), rows));
  EXPECT_EQ(View()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  Shot("grid-sorted");
  ClickLabel(1);  // the third click: the form's own order
  EXPECT_EQ(View()->horizontalHeader()->sortIndicatorSection(), -1);
  EXPECT_EQ(ShownKeys(3), (std::vector<std::string>{"C01", "C02", "C03"}));

  // A filter box: Enter filters, the sort stays; Esc empties it.
  ClickLabel(3);
  Filter(2, QStringLiteral("N"));
  EXPECT_EQ(model_->rowCount(), 50);
  EXPECT_EQ(ShownKeys(rows), Head(DatabaseColumn(*db_, "CustNo", "Area LIKE '%N%'", "Credit"), rows));
  Filter(1, QStringLiteral("客戶1"));
  EXPECT_EQ(model_->rowCount(), std::stoi(db_->QueryOne(
                                    "SELECT count(*) FROM Customer WHERE Area LIKE '%N%' AND Name LIKE '%客戶1%'")));
  Shot("grid-filtered");
  Key(sheet_->FilterBox(1), Qt::Key_Escape);
  Key(sheet_->FilterBox(2), Qt::Key_Escape);
  EXPECT_EQ(model_->rowCount(), 99);
  EXPECT_TRUE(sheet_->FilterBox(2)->text().isEmpty());
  EXPECT_EQ(form_.WhereClause(), u"");

  // A text a column cannot read: said on the status line, nothing re-opened;
  // the box keeps it to be corrected, and shows the filter in force once left.
  Filter(3, QStringLiteral("很多"));
  EXPECT_TRUE(nav_->StatusText().contains(QStringLiteral("請輸入數字"))) << nav_->StatusText().toStdString();
  EXPECT_EQ(model_->rowCount(), 99);
  EXPECT_EQ(sheet_->FilterBox(3)->text(), QStringLiteral("很多"));
  name_->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(View()->horizontalHeader()->findChild<QLineEdit*>(QStringLiteral("txtFilter"))->isVisible(), false);
  EXPECT_TRUE(sheet_->FilterBox(3)->text().isEmpty());

  // A hostile value typed into the box filters for itself.
  db_->Exec("UPDATE Customer SET Name='50%''s' WHERE CustNo='C09'");
  db_->Exec("UPDATE Customer SET Name='500s' WHERE CustNo='C08'");
  Filter(1, QStringLiteral("50%'"));
  EXPECT_EQ(model_->rowCount(), 1);
  EXPECT_EQ(Shown(0, 0), QStringLiteral("C09"));

  // Refresh drops the grid's filter and sort with the form's: the boxes say so.
  Click("btnRefresh");
  EXPECT_EQ(model_->rowCount(), 99);
  EXPECT_TRUE(sheet_->FilterBox(1)->text().isEmpty());
  EXPECT_EQ(View()->horizontalHeader()->sortIndicatorSection(), -1);
}

// Picks an action of the next popup menu by its object name.
void PickFromNextMenu(const QString& action, bool* picked) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [action, picked, weak = std::weak_ptr(poll)] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (auto again = weak.lock()) QTimer::singleShot(10, [again] { (*again)(); });
      return;
    }
    for (QAction* a : menu->actions()) {
      if (a->objectName() == action && a->isEnabled()) {
        *picked = true;
        menu->close();
        a->trigger();
        return;
      }
    }
    menu->close();
  };
  QTimer::singleShot(0, [poll] { (*poll)(); });
}

TEST_P(Grid, TheRightButtonFiltersByTheValueUnderItAndClearsAgain) {
  const QRect cell = View()->visualRect(View()->model()->index(3, 2));  // C04's area, S
  bool picked = false;
  PickFromNextMenu(QStringLiteral("actFilterByValue"), &picked);
  QApplication::setActiveWindow(window_.get());
  QContextMenuEvent menu(QContextMenuEvent::Mouse, cell.center(), View()->viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(View()->viewport(), &menu);
  QApplication::processEvents();
  ASSERT_TRUE(picked);
  EXPECT_EQ(model_->Filter(2), QStringLiteral("=S"));
  EXPECT_EQ(model_->rowCount(), std::stoi(db_->QueryOne("SELECT count(*) FROM Customer WHERE Area = 'S'")));
  EXPECT_EQ(Shown(0, 2), QStringLiteral("S"));

  picked = false;
  PickFromNextMenu(QStringLiteral("actClearFilter"), &picked);
  QApplication::sendEvent(View()->viewport(), &menu);
  QApplication::processEvents();
  ASSERT_TRUE(picked);
  EXPECT_EQ(model_->rowCount(), 99);
  EXPECT_EQ(model_->Filter(2), QString());
}

TEST_P(Grid, SortingWithUnsavedChangesAsksFirst) {
  Retype(name_, QStringLiteral("還沒存"));
  Dialog asked;
  AnswerNext(asked, QStringLiteral("取消"), QStringLiteral("grid-sort-question"), window_.get());
  ClickLabel(1);
  EXPECT_TRUE(asked.shown);
  EXPECT_EQ(model_->SortColumn(), -1);
  EXPECT_EQ(View()->horizontalHeader()->sortIndicatorSection(), -1);
  EXPECT_EQ(name_->text(), QStringLiteral("還沒存"));
  EXPECT_EQ(form_.GetRSSource(), u"Select CustNo From Customer Order By CustNo");
}

SQLDB_ALL_BACKENDS(Grid);

}  // namespace
}  // namespace sqldb::testing
