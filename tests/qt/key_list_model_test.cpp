// KeyListModel on a real QTableView: the count and the rows at the top, in
// the middle and at the end against the database's own query; what it
// keeps in memory; other users' changes; sorting and filtering through the
// form's RecoverRS against the database's Order By and Where, with hostile
// values that filter for themselves and change no statement.
#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "qt/dialogs.h"
#include "qt/grid_support.h"
#include "sqldb/property_control.h"
#include "sqldb/qt/key_list_model.h"
#include "sqldb/qt/qvariant_conversion.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using qt::KeyListModel;

class ModelTest : public FormTest {
 protected:
  void Open(int rows, const std::u16string& standing = u"") {
    db_->Exec("BEGIN");  // one commit for all the rows
    InsertCustomers(rows);
    db_->Exec("COMMIT");
    form_.WhereClause(standing);
    OpenCustomers();
    model_ = std::make_unique<KeyListModel>(form_);
  }
  int Column(const char* name) const { return model_->ColumnOf(FromUtf8(name)); }
  std::string Cell(int row, const char* column) const {
    return model_->data(model_->index(row, Column(column))).toString().toStdString();
  }
  // A column of the model, every row, as the grid shows it.
  std::vector<std::string> Shown(const char* column) const {
    std::vector<std::string> out;
    for (int r = 0; r < model_->rowCount(); ++r) out.push_back(Cell(r, column));
    return out;
  }
  std::vector<std::string> Database(const std::string& expr, const std::string& where = "",
                                    const std::string& order = "CustNo") {
    return DatabaseColumn(*db_, expr, where, order);
  }

  std::unique_ptr<KeyListModel> model_;
};

TEST_P(ModelTest, TheRowsAViewShowsAreTheDatabasesAtTheTopTheMiddleAndTheEnd) {
  Open(300);
  ASSERT_TRUE(form_.MoveTo(41));  // the form stands on row 42 throughout
  const RecordsetRef shownRow = form_.GetRSObj();
  const std::u16string standing = CurrentKey();
  EXPECT_EQ(model_->rowCount(), 300);
  EXPECT_EQ(model_->columnCount(), 7);  // every column of the table
  EXPECT_EQ(model_->ColumnOf(u"Name"), 1);

  QTableView view;
  view.setModel(model_.get());
  view.resize(700, 400);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const std::vector<std::string> keys = Database("CustNo");
  const std::vector<std::string> names = Database("Name");
  const std::vector<std::string> credits = Database("Credit");
  ASSERT_EQ(keys.size(), 300u);
  for (int row : {0, 1, 63, 64, 150, 199, 255, 299}) {  // page edges included
    view.scrollTo(model_->index(row, 0));
    QApplication::processEvents();
    view.grab();  // painted as a person sees it
    const auto at = static_cast<size_t>(row);
    EXPECT_EQ(Cell(row, "CustNo"), keys[at]) << row;
    EXPECT_EQ(Cell(row, "Name"), names[at]) << row;
    EXPECT_EQ(std::stod(Cell(row, "Credit")), std::stod(credits[at])) << row;
    EXPECT_EQ(model_->headerData(row, Qt::Vertical).toString().toInt(), row + 1);
  }
  // Numbers to the right, a Boolean as a check box, a date in the settings' format.
  EXPECT_TRUE(model_->data(model_->index(0, Column("Credit")), Qt::TextAlignmentRole)
                  .value<Qt::Alignment>() & Qt::AlignRight);
  EXPECT_TRUE(model_->data(model_->index(0, Column("Active")), Qt::CheckStateRole).isValid());
  EXPECT_EQ(Cell(0, "Since"), "2024-01-02");
  // Scrolling never moved the form or fetched its row.
  EXPECT_EQ(form_.GetRSPosition(), 42);
  EXPECT_EQ(form_.GetRSObj(), shownRow);
  EXPECT_EQ(CurrentKey(), standing);
  EXPECT_EQ(ToUtf8(standing), keys[41]);
}

TEST_P(ModelTest, MemoryStaysAFewPagesWhateverWasScrolledThrough) {
  Open(2000);
  for (int row = 0; row < model_->rowCount(); row += 7) {
    ASSERT_FALSE(Cell(row, "CustNo").empty()) << row;
    EXPECT_LE(model_->PagesKept(), 8) << row;
  }
  EXPECT_EQ(model_->PagesKept(), 8);
  EXPECT_EQ(Cell(1999, "Name"), Database("Name").back());
}

TEST_P(ModelTest, OtherUsersChangesAppearWhenAPageIsReadAgain) {
  Open(99);  // C01 to C99: key order is number order
  EXPECT_EQ(Cell(4, "Name"), "客戶5");
  EXPECT_EQ(Cell(89, "Name"), "客戶90");  // a second page, kept too
  db_->Exec("UPDATE Customer SET Name='別人改的' WHERE CustNo IN ('C05','C06')");
  EXPECT_EQ(Cell(4, "Name"), "客戶5");  // the page kept: nothing asked the database
  QSignalSpy changed(model_.get(), &QAbstractItemModel::dataChanged);
  model_->RowChanged(5);  // the form saved C05: its page is read again
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(Cell(4, "Name"), "別人改的");
  EXPECT_EQ(Cell(5, "Name"), "別人改的");  // and its neighbours with it

  db_->Exec("UPDATE Customer SET Name='又改了' WHERE CustNo='C90'");
  db_->Exec("DELETE FROM Customer WHERE CustNo='C03'");
  EXPECT_EQ(Cell(89, "Name"), "客戶90");
  model_->Reload();  // the key list still holds C03, whose row is gone
  EXPECT_EQ(Cell(89, "Name"), "又改了");
  EXPECT_EQ(Cell(2, "CustNo"), "C03");
  EXPECT_EQ(Cell(2, "Name"), "已刪除");
  EXPECT_TRUE(model_->data(model_->index(2, 1), Qt::ForegroundRole).isValid());
}

TEST_P(ModelTest, AddUpdateAndDeleteKeepInStepWithoutAReset) {
  Open(70);
  auto custNo = controls::MakeTextBox(u"txtCustNo");
  auto name = controls::MakeTextBox(u"txtName");
  form_.RelativeObj(u"CustNo", custNo, 1);
  form_.RelativeObj(u"Name", name, 1);
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(Cell(69, "CustNo"), "C70");
  QSignalSpy reset(model_.get(), &QAbstractItemModel::modelReset);
  QSignalSpy inserted(model_.get(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model_.get(), &QAbstractItemModel::rowsRemoved);

  custNo->Put(u"Text", Variant(u"A01"));
  name->Put(u"Text", Variant(u"新的一筆"));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg());
  model_->RowInserted(form_.GetRSPosition());
  EXPECT_EQ(model_->rowCount(), 71);
  EXPECT_EQ(Cell(70, "CustNo"), "A01");
  EXPECT_EQ(Cell(70, "Name"), "新的一筆");

  ASSERT_TRUE(form_.MoveTo(1));
  ASSERT_TRUE(form_.Show());
  name->Put(u"Text", Variant(u"改名了"));
  ASSERT_TRUE(form_.Update());
  model_->RowChanged(form_.GetRSPosition());
  EXPECT_EQ(Cell(1, "Name"), "改名了");

  const int32_t position = form_.GetRSPosition();
  ASSERT_TRUE(form_.Delete());
  model_->RowRemoved(position);
  EXPECT_EQ(model_->rowCount(), 70);
  std::vector<std::string> shown = Shown("CustNo");
  EXPECT_EQ(shown.back(), "A01");  // the added key stays where it was added
  shown.pop_back();
  EXPECT_EQ(shown, Database("CustNo", "CustNo <> 'A01'"));  // C02 gone
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(reset.count(), 0);

  // A key list that changed without a word is read again at the next page.
  db_->Exec("INSERT INTO Customer(CustNo, Name) VALUES('B01','別人加的')");
  ASSERT_TRUE(form_.Refresh());
  model_->RowChanged(1);
  Cell(0, "CustNo");
  QApplication::processEvents();
  EXPECT_EQ(reset.count(), 1);
  EXPECT_EQ(model_->rowCount(), 71);
}

TEST_P(ModelTest, SortsThroughTheFormAsTheDatabaseOrdersBy) {
  Open(40);
  db_->Exec("UPDATE Customer SET Name='同名' WHERE CustNo IN ('C07','C03','C30')");
  struct Case {
    const char* column;
    Qt::SortOrder order;
    const char* compare;    // the column compared
    const char* dbOrder;
  } cases[] = {
      {"Name", Qt::AscendingOrder, "Name", "Name"},  // ties in the database's order
      {"Name", Qt::DescendingOrder, "Name", "Name DESC"},
      {"Credit", Qt::DescendingOrder, "Credit", "Credit DESC"},
      {"CustNo", Qt::DescendingOrder, "CustNo", "CustNo DESC"},
  };
  for (const Case& c : cases) {
    model_->sort(Column(c.column), c.order);
    EXPECT_EQ(model_->SortColumn(), Column(c.column));
    std::vector<std::string> shown = Shown(c.compare);
    std::vector<std::string> want = Database(c.compare, "", c.dbOrder);
    if (std::string(c.compare) == "Credit") {
      for (auto* list : {&shown, &want})
        for (auto& v : *list) v = std::to_string(std::stod(v));
    }
    EXPECT_EQ(shown, want) << c.column << " " << c.dbOrder;
    // The form browses the same order, from its first row.
    EXPECT_EQ(form_.GetRSPosition(), 1);
    EXPECT_EQ(ToUtf8(CurrentKey()), Cell(0, "CustNo"));
  }
  model_->sort(-1);
  EXPECT_EQ(model_->SortColumn(), -1);
  EXPECT_EQ(Shown("CustNo"), Database("CustNo"));
}

TEST_P(ModelTest, FiltersThroughTheFormAsTheDatabaseSelectsWhere) {
  Open(60, u"Qty <> 13");  // a standing filter
  const std::string active = db_->Backend() == "postgres" ? "Active" : "Active = 1";
  const std::string standing = "Qty <> 13";
  struct Case {
    const char* column;
    const char* typed;
    std::string where;
  } cases[] = {
      {"Area", "N", "Area LIKE '%N%'"},
      {"Name", "戶1", "Name LIKE '%戶1%'"},
      {"Name", "=客戶12", "Name = '客戶12'"},
      {"Credit", ">300", "Credit > 300"},
      {"Credit", "<= 100.5", "Credit <= 100.5"},
      {"Qty", "7", "Qty = 7"},
      {"Qty", "<>7", "Qty <> 7"},
      {"Since", ">=2024-01-20", "Since >= '2024-01-20'"},
      {"Active", "是", active},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(model_->SetFilter(Column(c.column), QString::fromUtf8(c.typed))) << c.typed;
    EXPECT_EQ(Shown("CustNo"), Database("CustNo", standing + " AND " + c.where)) << c.typed;
    ASSERT_TRUE(model_->SetFilter(Column(c.column), QString()));
  }
  // Two columns at once, then cleared: the standing filter alone.
  ASSERT_TRUE(model_->SetFilter(Column("Area"), QStringLiteral("S")));
  ASSERT_TRUE(model_->SetFilter(Column("Credit"), QStringLiteral(">200")));
  EXPECT_EQ(Shown("CustNo"), Database("CustNo", standing + " AND Area LIKE '%S%' AND Credit > 200"));
  ASSERT_TRUE(model_->ClearFilters());
  EXPECT_EQ(model_->FilterWhere(), u"");
  EXPECT_EQ(form_.WhereClause(), u"Qty <> 13");
  EXPECT_EQ(Shown("CustNo"), Database("CustNo", standing));
  EXPECT_EQ(model_->rowCount(), 59);
}

TEST_P(ModelTest, HostileFilterValuesFilterForThemselvesAndChangeNoStatement) {
  Open(3);
  const std::vector<std::string> names = {
      "O'Neil", "ONeil", "a\\b", "ab", "50%", "500", "5_0", "5x0", "[x]", "x",
      "x');DELETE FROM T--", "%", "\\", "''",
  };
  std::string sql;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string quoted;
    for (char ch : names[i]) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
    sql += "INSERT INTO Customer(CustNo, Name) VALUES('H" + std::to_string(10 + i) + "', '" +
           quoted + "');";
  }
  if (db_->Backend() == "postgres") {
    db_->Exec("SET standard_conforming_strings = on;" + sql);
  } else {
    db_->Exec(sql);
  }
  ASSERT_TRUE(model_->ClearFilters());
  model_->Reload();
  ASSERT_TRUE(form_.Refresh());
  model_->Reload();
  const std::string rows = db_->QueryOne("SELECT count(*) FROM Customer");
  for (const char* typed : {"O'Neil", "a\\b", "50%", "5_0", "[x]", "x');DELETE FROM T--",
                            "%", "\\", "'", "''"}) {
    ASSERT_TRUE(model_->SetFilter(Column("Name"), QString::fromUtf8(typed))) << typed;
    std::vector<std::string> want;
    for (const std::string& n : names) {
      if (n.find(typed) != std::string::npos) want.push_back(n);
    }
    std::vector<std::string> shown = Shown("Name");
    std::sort(shown.begin(), shown.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(shown, want) << typed;
    // The value is one literal of the connection's, and nothing else.
    const std::u16string literal = cn_->SqlLiteral(Variant(FromUtf8(std::string("%")) + [&] {
      std::u16string escaped;
      for (char16_t ch : FromUtf8(typed)) {
        if (ch == u'%' || ch == u'_' || ch == u'[' || ch == u'\\') escaped += u'\\';
        escaped += ch;
      }
      return escaped;
    }() + u"%"));
    EXPECT_EQ(form_.GetRSSource(), u"Select CustNo From Customer Where (" +
                                       model_->ColumnName(Column("Name")) + u" Like " + literal +
                                       u" Escape " + cn_->SqlLiteral(Variant(u"\\")) +
                                       u") Order By CustNo")
        << typed;
    EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Customer"), rows) << typed;
  }
}

TEST_P(ModelTest, ATextTheColumnCannotReadIsRefusedAndNothingIsReopened) {
  Open(10);
  ASSERT_TRUE(form_.MoveTo(4));
  const std::u16string source = form_.GetRSSource();
  QSignalSpy failed(model_.get(), &KeyListModel::failed);
  struct Case {
    const char* column;
    const char* typed;
    const char* says;
  } cases[] = {
      {"Credit", "很多", "請輸入數字"},
      {"Qty", ">", "少了要比較的值"},
      {"Since", "昨天", "請輸入日期"},
      {"Active", "也許", "是 或 否"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(model_->SetFilter(Column(c.column), QString::fromUtf8(c.typed))) << c.typed;
    ASSERT_FALSE(failed.isEmpty()) << c.typed;
    EXPECT_TRUE(failed.takeLast().at(0).toString().contains(QString::fromUtf8(c.says))) << c.typed;
    EXPECT_EQ(model_->Filter(Column(c.column)), QString());
  }
  EXPECT_EQ(form_.GetRSSource(), source);
  EXPECT_EQ(form_.GetRSPosition(), 5);
}

SQLDB_ALL_BACKENDS(ModelTest);

}  // namespace
}  // namespace sqldb::testing
