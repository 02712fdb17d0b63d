// The record navigator driving a real form end to end: its buttons and keys
// browse, add and save through clsSQLDB, and its status line says why a call
// failed.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/record_navigator.h"
#include "sqldb/qt/widget_control.h"
#include "support/form_fixture.h"
#include "support/lock_holder.h"

namespace sqldb::testing {
namespace {

using qt::Bind;
using qt::RecordNavigator;

class Navigator : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    InsertCustomers(5);
    OpenCustomers();
    custNo_ = new QLineEdit(&window_);
    name_ = new QLineEdit(&window_);
    form_.RelativeObj(u"CustNo", Bind(custNo_), 1);
    form_.RelativeObj(u"Name", Bind(name_), 1);
    ASSERT_TRUE(form_.Show());
    nav_ = new RecordNavigator(form_, cn_, &window_);
    nav_->SetLeaveQuestion([this] {
      ++asked_;
      return leave_;
    });
    auto* layout = new QVBoxLayout(&window_);
    layout->addWidget(custNo_);
    layout->addWidget(name_);
    layout->addWidget(nav_);
    window_.show();
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  void Click(const char* button) {
    auto* b = nav_->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  bool Enabled(const char* button) {
    return nav_->findChild<QPushButton*>(QString::fromLatin1(button))->isEnabled();
  }
  QString Position() { return nav_->PositionText(); }
  std::string Stored(const std::string& column, const std::string& key) {
    return db_->QueryOne("SELECT " + column + " FROM Customer WHERE CustNo='" + key + "'");
  }

  QWidget window_;
  QLineEdit* custNo_ = nullptr;
  QLineEdit* name_ = nullptr;
  RecordNavigator* nav_ = nullptr;
  int asked_ = 0;
  bool leave_ = true;
};

TEST_P(Navigator, ButtonsAndKeysBrowseTheKeyList) {
  EXPECT_EQ(Position(), QStringLiteral("第 1 筆 / 共 5 筆"));
  EXPECT_FALSE(Enabled("btnPrevious"));
  Click("btnNext");
  EXPECT_EQ(custNo_->text(), "C02");
  EXPECT_EQ(Position(), QStringLiteral("第 2 筆 / 共 5 筆"));
  Click("btnLast");
  EXPECT_EQ(custNo_->text(), "C05");
  EXPECT_FALSE(Enabled("btnNext"));
  Click("btnPrevious");
  EXPECT_EQ(custNo_->text(), "C04");
  Click("btnFirst");
  EXPECT_EQ(custNo_->text(), "C01");
  EXPECT_TRUE(nav_->StatusText().isEmpty());

  // The keys a form user expects, with the focus in a text box.
  name_->setFocus();
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* shows;
  } keys[] = {{Qt::Key_PageDown, Qt::NoModifier, "C02"},
              {Qt::Key_End, Qt::ControlModifier, "C05"},
              {Qt::Key_PageUp, Qt::NoModifier, "C04"},
              {Qt::Key_Home, Qt::ControlModifier, "C01"}};
  for (const Key& k : keys) {
    QTest::keyClick(name_, static_cast<Qt::Key>(k.key), k.modifiers);
    EXPECT_EQ(custNo_->text(), k.shows) << k.key;
  }
  // Past the first row: the object's own message, and the form stays.
  QTest::keyClick(name_, Qt::Key_PageUp);
  EXPECT_EQ(custNo_->text(), "C01");
  EXPECT_FALSE(nav_->StatusText().isEmpty());
  EXPECT_EQ(nav_->StatusText(), qt::ToQString(form_.GetErrMsg()));
}

TEST_P(Navigator, TheSearchBoxGoesToTheRowItNames) {
  auto* search = nav_->findChild<QLineEdit*>("txtSearch");
  search->setText("C04");
  Click("btnSearch");
  EXPECT_EQ(custNo_->text(), "C04");
  EXPECT_EQ(Position(), QStringLiteral("第 4 筆 / 共 5 筆"));
  search->setText("C99");
  Click("btnSearch");
  EXPECT_FALSE(nav_->StatusText().isEmpty());
  EXPECT_EQ(custNo_->text(), "C04");  // a miss stays on the row
}

TEST_P(Navigator, AddSaveAndARefusedDuplicateKey) {
  Click("btnAdd");
  EXPECT_TRUE(nav_->IsAdding());
  EXPECT_EQ(custNo_->text(), "");  // the controls are blanked for the new row
  EXPECT_FALSE(Enabled("btnNext"));
  QTest::keyClicks(custNo_, "C09");
  name_->setText(QStringLiteral("新客戶"));
  QTest::keyClick(name_, Qt::Key_S, Qt::ControlModifier);  // Ctrl+S saves
  EXPECT_FALSE(nav_->IsAdding());
  EXPECT_EQ(nav_->StatusText(), QStringLiteral("已新增。"));
  EXPECT_EQ(Stored("Name", "C09"), "新客戶");
  EXPECT_EQ(Position(), QStringLiteral("第 6 筆 / 共 6 筆"));

  Click("btnAdd");
  QTest::keyClicks(custNo_, "C02");
  name_->setText(QStringLiteral("不該存入"));
  Click("btnSave");
  EXPECT_TRUE(nav_->IsAdding());  // refused: still the new row, to correct
  EXPECT_EQ(nav_->StatusText(), QStringLiteral("資料編號已重複, 不可存檔!"));
  EXPECT_EQ(Stored("Name", "C02"), "客戶2");
  EXPECT_EQ(Stored("count(*)", "C02"), "1");

  // Leaving the new row asks first; saying no keeps it.
  leave_ = false;
  Click("btnSave");  // still refused
  nav_->First();
  EXPECT_EQ(asked_, 1);
  EXPECT_TRUE(nav_->IsAdding());
  EXPECT_EQ(custNo_->text(), "C02");
  // Esc gives the new row up and shows the current row again.
  QTest::keyClick(name_, Qt::Key_Escape);
  EXPECT_FALSE(nav_->IsAdding());
  EXPECT_EQ(custNo_->text(), "C09");
  EXPECT_EQ(form_.GetRSCount(), 6);
}

TEST_P(Navigator, AnEditSavesAndAnotherUsersChangeIsExplainedByTheProvider) {
  Click("btnNext");
  name_->clear();
  QTest::keyClicks(name_, "Renamed");  // the user types: Save follows
  QApplication::processEvents();
  Click("btnSave");
  EXPECT_EQ(nav_->StatusText(), QStringLiteral("已存檔。"));
  EXPECT_EQ(Stored("Name", "C02"), "Renamed");

  db_->Exec("UPDATE Customer SET Name='other user' WHERE CustNo='C02'");
  name_->clear();
  QTest::keyClicks(name_, "mine");
  QApplication::processEvents();
  Click("btnSave");
  // The object records the number with an empty message: the status line
  // gives the number and the database's own reason.
  ASSERT_TRUE(form_.GetErrMsg().empty());
  const QString status = nav_->StatusText();
  EXPECT_TRUE(status.contains(QString::number(form_.GetErrNo()))) << status.toStdString();
  ASSERT_GT(cn_->GetErrors().Count(), 0);
  EXPECT_TRUE(status.contains(qt::ToQString(cn_->GetErrors().Item(0).description)))
      << status.toStdString();
  EXPECT_EQ(Stored("Name", "C02"), "other user");
  Click("btnUndo");  // the row as it is now
  EXPECT_EQ(name_->text(), "other user");
}

// Another program holds a lock no reader gets past: Refresh, Save and Undo
// fail, the status line says why (never "已重新整理。", "已存檔。" or
// "已復原。"), the form stays on its row, and the user's typing stays in the
// box to be saved once the lock is gone.
TEST_P(Navigator, ASaveAndAnUndoUnderALockSayWhyAndKeepTheTyping) {
  cn_->Execute(db_->Backend() == "sqlite" ? u"PRAGMA busy_timeout = 30" : u"SET lock_timeout = 30");
  Click("btnNext");
  HoldLock(*db_, "Customer", LockKind::All);
  Click("btnRefresh");  // the key list cannot be read again: the form keeps its own
  EXPECT_NE(nav_->StatusText(), QStringLiteral("已重新整理。"));
  EXPECT_TRUE(nav_->StatusText().contains(QString::number(err::DatabaseLocked))) << nav_->StatusText().toStdString();
  EXPECT_EQ(Position(), QStringLiteral("第 2 筆 / 共 5 筆"));
  EXPECT_EQ(name_->text(), "客戶2");
  ReleaseLock(*db_);
  Click("btnRefresh");
  EXPECT_EQ(nav_->StatusText(), QStringLiteral("已重新整理。"));
  EXPECT_EQ(Position(), QStringLiteral("第 2 筆 / 共 5 筆"));
  name_->clear();
  QTest::keyClicks(name_, "typed");
  QApplication::processEvents();
  HoldLock(*db_, "Customer", LockKind::All);
  Click("btnSave");  // the key check cannot run: recorded, not raised
  EXPECT_EQ(form_.GetErrNo(), err::DatabaseLocked);
  EXPECT_EQ(nav_->StatusText(), qt::ToQString(form_.GetErrMsg()));
  EXPECT_EQ(name_->text(), "typed");
  Click("btnUndo");  // the row cannot be read again
  EXPECT_EQ(form_.GetErrNo(), err::DatabaseLocked);
  EXPECT_NE(nav_->StatusText(), QStringLiteral("已復原。"));
  EXPECT_FALSE(nav_->StatusText().isEmpty());
  EXPECT_EQ(name_->text(), "typed");
  EXPECT_TRUE(Position().startsWith(QStringLiteral("第 2 筆 / 共 5 筆"))) << Position().toStdString();
  ReleaseLock(*db_);
  Click("btnSave");
  EXPECT_EQ(nav_->StatusText(), QStringLiteral("已存檔。"));
  EXPECT_EQ(Stored("Name", "C02"), "typed");
}

TEST_P(Navigator, UnsavedChangesEnableSaveAndAskBeforeMovingAway) {
  bool changed = false;
  nav_->SetChangeQuery([&] { return changed; });
  EXPECT_FALSE(Enabled("btnSave"));  // nothing to save
  changed = true;
  QTest::keyClicks(name_, "x");
  QApplication::processEvents();
  EXPECT_TRUE(Enabled("btnSave"));
  leave_ = false;
  Click("btnNext");
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(custNo_->text(), "C01");  // stayed with the changes
  leave_ = true;
  Click("btnNext");
  EXPECT_EQ(asked_, 2);
  EXPECT_EQ(custNo_->text(), "C02");
  changed = false;
  Click("btnNext");
  EXPECT_EQ(asked_, 2);  // nothing changed: no question
}

SQLDB_ALL_BACKENDS(Navigator);

}  // namespace
}  // namespace sqldb::testing
