// The navigator as a person uses it on a labelled form: nothing typed is
// lost without a question (delete, leaving a changed row, closing the
// window or quitting, a new row), and the form says what it takes and where
// the user is (checks while typing, a refused field, the status line, the
// changed mark, the buttons at the ends, the search box, the position box
// and the keys). Questions are answered in their real message boxes; each
// step's picture is saved under $TMPDIR/sqldb-qt-shots for a look.
#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <ostream>

#include "qt/dialogs.h"
#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/record_navigator.h"
#include "sqldb/qt/widget_control.h"
#include "support/form_fixture.h"


namespace sqldb::testing {
namespace {

using qt::Bind;
using qt::RecordNavigator;

class GuardedForm : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    InsertCustomers(5);
    OpenCustomers();
    window_ = std::make_unique<QWidget>();
    window_->setWindowTitle(QStringLiteral("客戶資料[*]"));
    auto* fields = new QFormLayout;
    auto line = [&](const char* name, const char* label) {
      auto* e = new QLineEdit(window_.get());
      e->setObjectName(QString::fromLatin1(name));
      fields->addRow(QString::fromUtf8(label), e);
      return e;
    };
    custNo_ = line("txtCustNo", "客戶編號");
    name_ = line("txtName", "客戶名稱");
    credit_ = line("txtCredit", "信用額度");
    qty_ = line("txtQty", "數量");
    since_ = line("txtSince", "往來日期");
    memo_ = new QPlainTextEdit(window_.get());
    memo_->setObjectName(QStringLiteral("txtMemo"));
    memo_->setFixedHeight(60);
    fields->addRow(QStringLiteral("區域"), memo_);
    form_.RelativeObj(u"CustNo", Bind(custNo_), 1);
    form_.RelativeObj(u"Name", Bind(name_), 1);
    form_.RelativeObj(u"Credit", Bind(credit_), 0);
    form_.RelativeObj(u"Qty", Bind(qty_), 0);
    form_.RelativeObj(u"Since", Bind(since_), 1);
    form_.RelativeObj(u"Area", Bind(memo_), 1);
    ASSERT_TRUE(form_.Show());
    nav_ = new RecordNavigator(form_, cn_, window_.get());
    nav_->GuardClose();
    auto* layout = new QVBoxLayout(window_.get());
    layout->addLayout(fields);
    layout->addWidget(nav_);
    window_->resize(640, window_->sizeHint().height());
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    nav_ = nullptr;
    window_.reset();
  }
  QPushButton* Button(const char* name) {
    return nav_->findChild<QPushButton*>(QString::fromLatin1(name));
  }
  void Click(const char* name) {
    QApplication::setActiveWindow(window_.get());
    QPushButton* b = Button(name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // A key pressed in a widget of the active window (the offscreen platform
  // does not give the activation back when a message box closes).
  void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QApplication::setActiveWindow(window_.get());
    QTest::keyClick(widget, key, modifiers);
  }
  void Retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    Type(edit, text);
    QApplication::processEvents();
  }
  void Shot(const char* name) {
    QApplication::processEvents();
    window_->grab().save(ShotPath(QString::fromLatin1(name)));
  }
  std::string Stored(const std::string& column, const std::string& key) {
    return db_->QueryOne("SELECT " + column + " FROM Customer WHERE CustNo='" + key + "'");
  }
  std::string Count() { return db_->QueryOne("SELECT count(*) FROM Customer"); }

 public:
  std::unique_ptr<QWidget> window_;
  QLineEdit* custNo_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* credit_ = nullptr;
  QLineEdit* qty_ = nullptr;
  QLineEdit* since_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  RecordNavigator* nav_ = nullptr;
};

TEST_P(GuardedForm, DeleteAsksWithCancelTheDefaultAndThenPutsTheFocusIntoTheForm) {
  Click("btnNext");  // C02
  Dialog asked;
  AnswerNext(asked, QStringLiteral("Enter"), QStringLiteral("delete-question"), window_.get());
  Click("btnDelete");
  QApplication::processEvents();
  EXPECT_TRUE(asked.shown);
  EXPECT_TRUE(asked.text.startsWith(QStringLiteral("刪除這一筆?"))) << asked.text.toStdString();
  EXPECT_TRUE(asked.text.contains(QStringLiteral("客戶編號:C02"))) << asked.text.toStdString();
  EXPECT_EQ(asked.buttons.size(), 2);
  EXPECT_EQ(asked.defaultButton, QStringLiteral("取消"));  // Enter keeps the row
  EXPECT_EQ(Count(), "5");
  EXPECT_EQ(custNo_->text(), "C02");
  EXPECT_FALSE(Button("btnDelete")->hasFocus());

  Dialog confirmed;
  AnswerNext(confirmed, QStringLiteral("刪除"), QStringLiteral("delete-confirmed"), window_.get());
  Click("btnDelete");
  EXPECT_EQ(Count(), "4");
  EXPECT_EQ(Stored("count(*)", "C02"), "0");
  EXPECT_EQ(custNo_->text(), "C03");
  EXPECT_EQ(nav_->StatusText(), QStringLiteral("已刪除。"));
  // The focus is in the form: a second Space types, it deletes nothing.
  QApplication::setActiveWindow(window_.get());
  QWidget* focus = window_->focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_FALSE(nav_->isAncestorOf(focus)) << focus->objectName().toStdString();
  QTest::keyClick(focus, Qt::Key_Space);
  EXPECT_EQ(Count(), "4");
  // Nor does it replace the next row's key: nothing was selected.
  EXPECT_TRUE(custNo_->text().startsWith(QStringLiteral("C03"))) << custNo_->text().toStdString();
  Shot("after-delete");

  // Ctrl+Delete from a text box asks the same question.
  Dialog byKey;
  AnswerNext(byKey, QStringLiteral("Esc"), QStringLiteral("delete-by-key"), window_.get());
  Press(name_, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_TRUE(byKey.shown);
  EXPECT_EQ(Count(), "4");
}

TEST_P(GuardedForm, LeavingAChangedRowAsksSaveDiscardOrCancelAndNeverDefaultsToLosingIt) {
  Retype(name_, QStringLiteral("改過的名字"));
  EXPECT_TRUE(window_->isWindowModified());
  EXPECT_TRUE(nav_->PositionText().endsWith(QStringLiteral("(已修改)")));
  Shot("changed-row");

  struct Step {
    const char* answer;
    const char* shows;      // the key shown after PgDn
    const char* storedC01;  // Name of C01 in the table afterwards
  } steps[] = {
      {"Esc", "C01", "客戶1"},         // 取消: stays with the edit
      {"Enter", "C02", "改過的名字"},  // the default, 存檔
  };
  for (const Step& step : steps) {
    Dialog asked;
    AnswerNext(asked, QString::fromUtf8(step.answer), QStringLiteral("leave-question"),
               window_.get());
    Press(name_, Qt::Key_PageDown);
    EXPECT_TRUE(asked.shown) << step.answer;
    asked.buttons.sort();
    QStringList expected{QStringLiteral("存檔"), QStringLiteral("不存檔"), QStringLiteral("取消")};
    expected.sort();
    EXPECT_EQ(asked.buttons, expected);
    EXPECT_EQ(asked.defaultButton, QStringLiteral("存檔"));
    EXPECT_EQ(custNo_->text(), QString::fromUtf8(step.shows)) << step.answer;
    EXPECT_EQ(Stored("Name", "C01"), step.storedC01) << step.answer;
  }
  EXPECT_FALSE(window_->isWindowModified());

  Retype(name_, QStringLiteral("不要了"));
  Dialog discard;
  AnswerNext(discard, QStringLiteral("不存檔"), QStringLiteral("leave-discard"), window_.get());
  Click("btnNext");
  EXPECT_EQ(custNo_->text(), "C03");
  EXPECT_EQ(Stored("Name", "C02"), "客戶2");

  // 存檔 that the object refuses stays on the row with the edit.
  credit_->setText(QStringLiteral("not a number"));  // a program's text, past the check
  Dialog refused;
  AnswerNext(refused, QStringLiteral("存檔"), QStringLiteral("leave-refused"), window_.get());
  Click("btnNext");
  EXPECT_EQ(custNo_->text(), "C03");
  EXPECT_EQ(credit_->text(), QStringLiteral("not a number"));
  EXPECT_TRUE(nav_->StatusText().startsWith(QStringLiteral("「信用額度」")))
      << nav_->StatusText().toStdString();
}

TEST_P(GuardedForm, ClosingTheWindowOrQuittingWithUnsavedChangesAsksFirst) {
  Retype(name_, QStringLiteral("關窗前改的"));
  Dialog cancelled;
  AnswerNext(cancelled, QStringLiteral("取消"), QStringLiteral("close-question"), window_.get());
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(cancelled.shown);
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(name_->text(), QStringLiteral("關窗前改的"));

  // Quitting the application closes every window first: the same question.
  Dialog quitting;
  AnswerNext(quitting, QStringLiteral("Esc"), QStringLiteral("quit-question"), window_.get());
  QEvent quit(QEvent::Quit);
  QApplication::sendEvent(qApp, &quit);
  EXPECT_TRUE(quitting.shown);
  EXPECT_TRUE(window_->isVisible());

  Dialog saved;
  AnswerNext(saved, QStringLiteral("存檔"), QStringLiteral("close-save"), window_.get());
  EXPECT_TRUE(window_->close());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(Stored("Name", "C01"), "關窗前改的");
}

TEST_P(GuardedForm, NewPutsTheCaretIntoTheKeyFieldAndShortcutsWorkFromAnyField) {
  Press(name_, Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(nav_->IsAdding());
  EXPECT_TRUE(custNo_->hasFocus());
  QTest::keyClicks(QApplication::focusWidget(), "C09 ");  // a Space types, it gives up nothing
  EXPECT_TRUE(nav_->IsAdding());
  EXPECT_EQ(custNo_->text(), "C09 ");
  EXPECT_EQ(nav_->PositionText(), QStringLiteral("新增一筆 / 共 5 筆"));
  Shot("new-row");
  Press(custNo_, Qt::Key_Escape);
  EXPECT_FALSE(nav_->IsAdding());
  Press(name_, Qt::Key_Insert);
  EXPECT_TRUE(nav_->IsAdding());
  Press(custNo_, Qt::Key_Escape);

  // The position box: Ctrl+G, a row number, Enter.
  Press(name_, Qt::Key_G, Qt::ControlModifier);
  auto* position = nav_->findChild<QLineEdit*>(QStringLiteral("txtPosition"));
  EXPECT_TRUE(position->hasFocus());
  QTest::keyClicks(position, "4");
  Press(position, Qt::Key_Return);
  EXPECT_EQ(custNo_->text(), "C04");
  EXPECT_EQ(nav_->PositionText(), QStringLiteral("第 4 筆 / 共 5 筆"));
  position->selectAll();
  QTest::keyClicks(position, "9");  // past the count: the box takes no such number
  Press(position, Qt::Key_Return);
  EXPECT_EQ(custNo_->text(), "C04");
  EXPECT_TRUE(nav_->GoTo(1));
  EXPECT_FALSE(nav_->GoTo(9));
  EXPECT_TRUE(nav_->StatusText().contains(QStringLiteral("1 到 5")))
      << nav_->StatusText().toStdString();

  // F5 reads the key list again: another user's row appears.
  db_->Exec("INSERT INTO Customer(CustNo, Name) VALUES('C06', 'other')");
  Press(name_, Qt::Key_F5);
  EXPECT_EQ(nav_->PositionText(), QStringLiteral("第 1 筆 / 共 6 筆"));
  Press(name_, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(nav_->findChild<QLineEdit*>(QStringLiteral("txtSearch"))->hasFocus());

  // Every key is named in a tooltip.
  QString tips;
  for (QWidget* w : nav_->findChildren<QWidget*>()) tips += w->toolTip() + QStringLiteral("\n");
  for (const char* key : {"Ctrl+Home", "PgUp", "PgDn", "Ctrl+End", "Ctrl+G", "Ctrl+F", "Ctrl+N",
                          "Insert", "Ctrl+S", "Ctrl+Delete", "Esc", "F5"}) {
    EXPECT_TRUE(tips.contains(QString::fromLatin1(key))) << key;
  }
}

TEST_P(GuardedForm, TabLeavesTheMemoAndCtrlTabTypesATab) {
  memo_->setFocus();
  Press(memo_, Qt::Key_Tab);
  EXPECT_FALSE(memo_->hasFocus());
  EXPECT_FALSE(memo_->toPlainText().contains(QLatin1Char('\t')));
  EXPECT_FALSE(form_.HasUnsavedChanges());
  memo_->setFocus();
  Press(memo_, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(memo_->hasFocus());
  EXPECT_TRUE(memo_->toPlainText().contains(QLatin1Char('\t')));
  EXPECT_TRUE(form_.HasUnsavedChanges());
}

TEST_P(GuardedForm, WhatIsTypedIsCheckedAgainstTheColumnAndARefusalSaysWhy) {
  struct Case {
    QLineEdit* GuardedForm::*edit;
    const char* typed;
    const char* kept;
    const char* says;  // the status line afterwards contains it ("" for nothing)
  } cases[] = {
      {&GuardedForm::credit_, "12a.3456", "12.34", "「信用額度」必須是數字"},
      {&GuardedForm::credit_, "1,234.567", "1234.56", "最多 10 位整數、2 位小數"},
      {&GuardedForm::credit_, "-0.5", "-0.5", ""},
      {&GuardedForm::qty_, "-12x", "-12", "「數量」必須是整數"},
      {&GuardedForm::since_, "2024-02-29", "2024-02-29", ""},
      {&GuardedForm::since_, "2023-02-29", "2023-02-2", "「往來日期」必須是日期 (yyyy-mm-dd)"},
      {&GuardedForm::since_, "2024-13", "2024-1", "必須是日期"},
  };
  for (const Case& c : cases) {
    QLineEdit* edit = this->*c.edit;
    nav_->Undo();
    Retype(edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.kept)) << c.typed;
    if (*c.says) {
      EXPECT_TRUE(nav_->StatusText().contains(QString::fromUtf8(c.says)))
          << c.typed << ": " << nav_->StatusText().toStdString();
    } else {
      EXPECT_EQ(nav_->StatusText(), QString()) << c.typed;
    }
  }
  Shot("typing-refused");
  // Typed and saved: the value is stored.
  nav_->Undo();
  Retype(since_, QStringLiteral("2024-02-29"));
  nav_->Save();
  EXPECT_EQ(Stored("Since", "C01"), "2024-02-29");

  // A value put past the check is refused on saving, naming the field and
  // what it takes, with the focus on it.
  qty_->setText(QStringLiteral("many"));
  name_->setFocus();
  nav_->Save();
  EXPECT_EQ(form_.GetErrField(), u"Qty");
  EXPECT_TRUE(nav_->StatusText().startsWith(QStringLiteral("「數量」必須是整數")))
      << nav_->StatusText().toStdString();
  EXPECT_TRUE(qty_->hasFocus());
  Shot("save-refused-field");
}

TEST_P(GuardedForm, ReachingAColumnsSizeWhileTypingIsSaid) {
  name_->setFocus();
  name_->selectAll();
  QTest::keyClicks(name_, QString(25, QLatin1Char('x')));
  EXPECT_EQ(name_->text(), QString(20, QLatin1Char('x')));
  EXPECT_TRUE(nav_->StatusText().contains(QStringLiteral("「客戶名稱」最多 20 ")))
      << nav_->StatusText().toStdString();
  Shot("length-limit");
  // Chinese text: a column sized in bytes of code page 950 (SQLite's
  // varchar) stops at ten characters, one sized in characters at twenty.
  name_->selectAll();
  Type(name_, QString(25, QChar(u'國')));
  const bool bytes = form_.GetRSObj()->GetField(Variant(u"Name")).Type() == adVarChar;
  EXPECT_EQ(name_->text().size(), bytes ? 10 : 20);
  EXPECT_TRUE(
      nav_->StatusText().contains(bytes ? QStringLiteral("20 位元組") : QStringLiteral("20 個字")))
      << nav_->StatusText().toStdString();
  nav_->Save();
  std::string kept;
  for (int i = 0; i < (bytes ? 10 : 20); ++i) kept += "國";
  EXPECT_EQ(Stored("Name", "C01"), kept);
}

TEST_P(GuardedForm, TheStatusLineClearsOnTheFirstEditAndTheEndsEnableByWhatTheyDo) {
  EXPECT_FALSE(Button("btnFirst")->isEnabled());  // on the first row
  EXPECT_TRUE(Button("btnLast")->isEnabled());
  Retype(name_, QStringLiteral("x"));
  Press(name_, Qt::Key_Escape);
  EXPECT_EQ(nav_->StatusText(), QStringLiteral("已復原。"));
  QTest::keyClicks(name_, "y");
  EXPECT_EQ(nav_->StatusText(), QString());
  nav_->Undo();
  nav_->Search(QStringLiteral("Z9"));
  EXPECT_FALSE(nav_->StatusText().isEmpty());
  QTest::keyClicks(name_, "z");
  EXPECT_EQ(nav_->StatusText(), QString());
  nav_->Undo();
  Click("btnLast");
  EXPECT_FALSE(Button("btnLast")->isEnabled());
  EXPECT_FALSE(Button("btnNext")->isEnabled());
  EXPECT_TRUE(Button("btnFirst")->isEnabled());
  // A narrow window keeps room for a key in the search box.
  window_->resize(320, window_->height());
  QApplication::processEvents();
  auto* search = nav_->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
  EXPECT_GE(search->width(), search->fontMetrics().horizontalAdvance(QStringLiteral("C00000000")));
  Shot("narrow");
}

TEST_P(GuardedForm, TheSearchBoxFindsTheFirstKeyThatBeginsWithWhatWasTyped) {
  auto* search = nav_->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
  EXPECT_TRUE(search->placeholderText().contains(QStringLiteral("客戶編號開頭")));
  const bool foldsCase = cn_->DbmsName() != u"PostgreSQL";
  struct Case {
    const char* typed;
    const char* shows;  // "" for not found (the form stays on C02)
  } cases[] = {
      {"C04", "C04"}, {"C0", "C01"}, {"c03", foldsCase ? "C03" : ""}, {"X", ""}, {"0", ""}};
  for (const Case& c : cases) {
    nav_->GoTo(2);
    search->setText(QString::fromUtf8(c.typed));
    Press(search, Qt::Key_Return);
    if (*c.shows) {
      EXPECT_EQ(custNo_->text(), QString::fromUtf8(c.shows)) << c.typed;
      EXPECT_EQ(nav_->StatusText(), QString()) << c.typed;
    } else {
      EXPECT_EQ(custNo_->text(), "C02") << c.typed;
      EXPECT_TRUE(nav_->StatusText().contains(QStringLiteral("開頭"))) << c.typed;
    }
  }
  Shot("search-miss");
}

SQLDB_ALL_BACKENDS(GuardedForm);

}  // namespace
}  // namespace sqldb::testing
