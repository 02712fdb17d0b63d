// clsSQLDB on real Qt widgets, on every backend: each binding kind through
// Show, ClearRelative and WriteIn (saved with Update), a radio group bound
// in every order, typing under a MaxLength taken from the column, and a
// widget destroyed while bound.
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <functional>
#include <memory>

#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/widget_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using qt::Bind;

// A control of the host's own making for the user-value and custom-value kinds.
class Meter : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QVariant uservalue MEMBER user USER true)
  Q_PROPERTY(QVariant zebValue MEMBER zeb)
  Q_PROPERTY(int PercentMode MEMBER percent)

 public:
  QVariant user;
  QVariant zeb;
  int percent = 0;
};

void Type(QWidget* widget, const QString& text) {
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
  }
}

// Booleans and numbers as the two backends print them.
std::string Normal(std::string s) {
  if (s == "t" || s == "true") return "1";
  if (s == "f" || s == "false") return "0";
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

class QtBinding : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    InsertCustomers(3);
    OpenCustomers();
  }
  std::string Stored(const std::string& column, const std::string& key = "C02") {
    return Normal(db_->QueryOne("SELECT " + column + " FROM Customer WHERE CustNo='" + key + "'"));
  }
  // The key is bound as every real form binds it, so that Update can check it.
  void BindKey() { form_.RelativeObj(u"CustNo", Bind(&key_), 1); }
  QLineEdit key_;
};

// Row C02 holds Name 客戶2, Area S, Credit 20.5, Qty 2, Since 2024-01-03, Active true.
struct KindCase {
  const char* name;
  const char16_t* field;
  int16_t kind;
  std::function<QWidget*()> make;
  std::function<QString(QWidget*)> shows;
  QString shown;    // after Show of C02
  QString cleared;  // after ClearRelative
  std::function<void(QWidget*)> edit;
  std::string column;
  std::string stored;  // in the table after Update
};

template <class W>
W* As(QWidget* w) {
  return static_cast<W*>(w);
}

std::vector<KindCase> KindCases() {
  auto text = [](QWidget* w) { return As<QLineEdit>(w)->text(); };
  return {
      {"text in a line edit", u"Name", 1, [] { return new QLineEdit; }, text, "客戶2", "",
       [](QWidget* w) { As<QLineEdit>(w)->setText("新名字"); }, "Name", "新名字"},
      {"numeric text in a line edit", u"Credit", 0, [] { return new QLineEdit; }, text, "20.5", "0",
       [](QWidget* w) { As<QLineEdit>(w)->setText("123.25"); }, "Credit", "123.25"},
      {"numeric text in a spin box", u"Qty", 0,
       [] {
         auto* s = new QSpinBox;
         s->setRange(0, 1000);
         return s;
       },
       [](QWidget* w) { return QString::number(As<QSpinBox>(w)->value()); }, "2", "0",
       [](QWidget* w) { As<QSpinBox>(w)->setValue(7); }, "Qty", "7"},
      {"date as text in a date edit", u"Since", 1,
       [] {
         auto* d = new QDateEdit;
         d->setDisplayFormat("yyyy-MM-dd");
         return d;
       },
       [](QWidget* w) {
         auto* d = As<QDateEdit>(w);
         return d->date() == d->minimumDate() ? QString() : d->date().toString(Qt::ISODate);
       },
       "2024-01-03", "", [](QWidget* w) { As<QDateEdit>(w)->setDate(QDate(2024, 2, 29)); },
       "Since", "2024-02-29"},
      {"text in a combo box", u"Area", 1,
       [] {
         auto* c = new QComboBox;
         c->addItems({"N", "S"});
         return c;
       },
       [](QWidget* w) { return As<QComboBox>(w)->currentText(); }, "S", "",
       [](QWidget* w) { As<QComboBox>(w)->setCurrentIndex(0); }, "Area", "N"},
      {"text in a plain text edit", u"Name", 1, [] { return new QPlainTextEdit; },
       [](QWidget* w) { return As<QPlainTextEdit>(w)->toPlainText(); }, "客戶2", "",
       [](QWidget* w) { As<QPlainTextEdit>(w)->setPlainText("備註"); }, "Name", "備註"},
      {"caption of a label", u"Name", 2, [] { return new QLabel; },
       [](QWidget* w) { return As<QLabel>(w)->text(); }, "客戶2", "",
       [](QWidget* w) { As<QLabel>(w)->setText("標籤"); }, "Name", "標籤"},
      {"value of a spin box", u"Qty", 4,
       [] {
         auto* s = new QSpinBox;
         s->setRange(0, 1000);
         return s;
       },
       [](QWidget* w) { return QString::number(As<QSpinBox>(w)->value()); }, "2", "0",
       [](QWidget* w) { As<QSpinBox>(w)->setValue(5); }, "Qty", "5"},
      {"user value of a custom widget", u"Credit", 5, [] { return new Meter; },
       [](QWidget* w) {
         auto* m = As<Meter>(w);
         return m->user.toString() + (m->percent == 1 ? "%" : "");
       },
       "20.5%", "0%", [](QWidget* w) { As<Meter>(w)->user = 99.5; }, "Credit", "99.5"},
      {"on/off in a check box", u"Active", 6, [] { return new QCheckBox; },
       [](QWidget* w) { return QString::number(As<QCheckBox>(w)->checkState()); }, "2", "0",
       [](QWidget* w) { As<QCheckBox>(w)->setChecked(false); }, "Active", "0"},
      {"list position of a list widget", u"Qty", 8,
       [] {
         auto* l = new QListWidget;
         l->addItems({"零", "一", "二", "三"});
         return l;
       },
       [](QWidget* w) { return QString::number(As<QListWidget>(w)->currentRow()); }, "2",
       "2",  // a list position is left as it is
       [](QWidget* w) { As<QListWidget>(w)->setCurrentRow(3); }, "Qty", "3"},
      {"custom value of a custom widget", u"Area", 9, [] { return new Meter; },
       [](QWidget* w) { return As<Meter>(w)->zeb.toString(); }, "S", "",
       [](QWidget* w) { As<Meter>(w)->zeb = QStringLiteral("N"); }, "Area", "N"},
  };
}

TEST_P(QtBinding, EveryKindShowsClearsAndWritesBackThroughRealWidgets) {
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenCustomers());  // a fresh binding table
    std::unique_ptr<QWidget> widget(c.make());
    BindKey();
    ASSERT_TRUE(form_.RelativeObj(c.field, Bind(widget.get()), c.kind));
    ASSERT_TRUE(form_.MoveTo(1));
    ASSERT_TRUE(form_.Show()) << form_.GetErrNo();
    EXPECT_EQ(c.shows(widget.get()), c.shown);
    ASSERT_TRUE(form_.ClearRelative()) << form_.GetErrNo();
    EXPECT_EQ(c.shows(widget.get()), c.cleared);
    ASSERT_TRUE(form_.Show());
    c.edit(widget.get());
    ASSERT_TRUE(form_.Update()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(Stored(c.column), c.stored);
    // Another binding kind's column was not touched by this save.
    EXPECT_EQ(Stored("CustNo"), "C02");
    db_->Exec("UPDATE Customer SET Name='客戶2', Area='S', Credit=20.5, Qty=2,"
              " Since='2024-01-03' WHERE CustNo='C02'");
  }
}

TEST_P(QtBinding, EmptyFieldsShowTheirTypeDefaultsInRealWidgets) {
  db_->Exec("UPDATE Customer SET Qty=NULL, Since=NULL, Credit=NULL, Name=NULL WHERE CustNo='C02'");
  QSpinBox qty;
  qty.setRange(0, 100);
  qty.setValue(9);
  QDateEdit since;
  QLineEdit credit, name;
  credit.setText("old");
  name.setText("old");
  ASSERT_NO_FATAL_FAILURE(OpenCustomers());
  form_.RelativeObj(u"Qty", Bind(&qty), 4);
  form_.RelativeObj(u"Since", Bind(&since), 1);
  form_.RelativeObj(u"Credit", Bind(&credit), 0);  // decimal: not a zero type
  form_.RelativeObj(u"Name", Bind(&name), 1);
  ASSERT_TRUE(form_.MoveTo(1));
  ASSERT_TRUE(form_.Show()) << form_.GetErrNo();
  EXPECT_EQ(qty.value(), 0);
  EXPECT_EQ(since.date(), QDate::currentDate());
  EXPECT_EQ(credit.text(), "");
  EXPECT_EQ(name.text(), "");
}

TEST_P(QtBinding, ARadioGroupWorksInEveryBindingOrder) {
  // Qty of C01, C02, C03 is 1, 2, 3: the id of the button to select.
  std::vector<int> order = {0, 1, 2};
  do {
    SCOPED_TRACE(::testing::PrintToString(order));
    QWidget box;
    QButtonGroup group;
    group.setObjectName("optQty");
    QRadioButton buttons[3];
    for (int i = 0; i < 3; ++i) {
      buttons[i].setParent(&box);
      group.addButton(&buttons[i], i + 1);
    }
    ASSERT_NO_FATAL_FAILURE(OpenCustomers());
    BindKey();
    for (int i : order) form_.RelativeObj(u"Qty", Bind(&buttons[i]), 7);
    for (int row = 0; row < 3; ++row) {
      ASSERT_TRUE(form_.MoveTo(row));
      ASSERT_TRUE(form_.Show());
      EXPECT_EQ(group.checkedId(), row + 1);
      EXPECT_EQ(form_.GetTempString(u"Qty"), FromUtf8(std::to_string(row + 1)));
    }
    ASSERT_TRUE(form_.ClearRelative());
    EXPECT_EQ(group.checkedButton(), nullptr);
    EXPECT_EQ(form_.GetTempString(u"Qty"), u"");
    ASSERT_TRUE(form_.Show());  // C03 again
    buttons[0].click();         // the user picks the first
    ASSERT_TRUE(form_.Update()) << form_.GetErrNo();
    EXPECT_EQ(Stored("Qty", "C03"), "1");
    db_->Exec("UPDATE Customer SET Qty=3 WHERE CustNo='C03'");
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_P(QtBinding, TypingStopsAtTheMaxLengthTakenFromTheColumn) {
  QLineEdit name;
  BindKey();
  form_.RelativeObj(u"Name", Bind(&name), 1);  // varchar(20)
  EXPECT_EQ(name.maxLength(), 20);
  ASSERT_TRUE(form_.Show());
  name.clear();
  name.setFocus();
  Type(&name, QString(25, QChar(u'x')));
  EXPECT_EQ(name.text(), QString(20, QChar(u'x')));
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Stored("Name", "C01"), std::string(20, 'x'));
  // Twenty Chinese characters fit the box. A column sized in bytes of code
  // page 950 (SQLite's varchar) takes ten of them; one sized in characters
  // (PostgreSQL's, read as a wide type) takes all twenty.
  name.clear();
  Type(&name, QString(25, QChar(u'國')));
  EXPECT_EQ(name.text().size(), 20);
  ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
  const bool bytes = form_.GetRSObj()->GetField(Variant(u"Name")).Type() == adVarChar;
  std::string kept;
  for (int i = 0; i < (bytes ? 10 : 20); ++i) kept += "國";
  EXPECT_EQ(Stored("Name", "C01"), kept);
}

TEST_P(QtBinding, AValueLongerThanTheBoxLimitIsShownWholeAndNotWrittenBackCut) {
  // 品名規格 always gets MaxLength 30, whatever its column's size.
  db_->Exec("CREATE TABLE Item(ItemNo varchar(10) NOT NULL PRIMARY KEY, 品名規格 varchar(90))");
  std::string long_spec;
  for (int i = 0; i < 40; ++i) long_spec += "a";
  db_->Exec("INSERT INTO Item VALUES('I1','" + long_spec + "')");
  clsSQLDB items;
  items.TableName(u"Item");
  items.IDName(KeyNames({u"ItemNo"}));
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(items.OpenRSObj(cn));
  QLineEdit no, sizeBox;
  items.RelativeObj(u"ItemNo", Bind(&no), 1);
  items.RelativeObj(u"品名規格", Bind(&sizeBox), 1);
  EXPECT_EQ(Bind(&sizeBox)->Get(u"MaxLength"), Variant(int32_t{30}));
  ASSERT_TRUE(items.Show());
  EXPECT_EQ(sizeBox.text().size(), 40);
  ASSERT_TRUE(items.Update()) << ToUtf8(items.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT 品名規格 FROM Item"), long_spec);
}

QByteArray Png(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::blue);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  pixmap.save(&buffer, "PNG");
  return png;
}

TEST_P(QtBinding, APictureColumnShowsInALabelAndIsSavedWhole) {
  const bool sqlite = GetParam() == "sqlite";
  db_->Exec(std::string("CREATE TABLE Photo(PhotoNo varchar(10) NOT NULL PRIMARY KEY, Pic ") +
            (sqlite ? "blob" : "bytea") + ")");
  const std::string hex = Png(7, 2).toHex().toStdString();
  db_->Exec("INSERT INTO Photo VALUES('P1'," +
            (sqlite ? "X'" + hex + "'" : "decode('" + hex + "','hex')") + ")");
  auto storedHex = [&] {
    return QString::fromStdString(db_->QueryOne(sqlite ? "SELECT hex(Pic) FROM Photo"
                                                       : "SELECT encode(Pic,'hex') FROM Photo"))
        .toLower()
        .toStdString();
  };
  clsSQLDB photos;
  photos.TableName(u"Photo");
  photos.IDName(KeyNames({u"PhotoNo"}));
  ConnectionRef cn = db_->Connect();
  ASSERT_TRUE(photos.OpenRSObj(cn));
  QLineEdit no;
  QLabel picture;
  photos.RelativeObj(u"PhotoNo", Bind(&no), 1);
  photos.RelativeObj(u"Pic", Bind(&picture), 3);
  ASSERT_TRUE(photos.Show()) << photos.GetErrNo();
  EXPECT_EQ(picture.pixmap().size(), QSize(7, 2));
  ASSERT_TRUE(photos.ClearRelative());
  EXPECT_TRUE(picture.pixmap().isNull());
  ASSERT_TRUE(photos.Show());
  ASSERT_TRUE(photos.Update()) << photos.GetErrNo() << ToUtf8(photos.GetErrMsg());
  EXPECT_EQ(storedHex(), hex);  // shown and saved: the very bytes
  QPixmap other(3, 3);
  other.fill(Qt::red);
  picture.setPixmap(other);  // the user pastes another picture
  // It reaches the column as a PNG of that picture, or the save is refused
  // and the column keeps the picture it had: never anything in between.
  const bool saved = photos.Update();
  QPixmap stored;
  ASSERT_TRUE(stored.loadFromData(QByteArray::fromHex(QByteArray::fromStdString(storedHex()))));
  EXPECT_EQ(stored.size(), saved ? QSize(3, 3) : QSize(7, 2)) << photos.GetErrNo();
}

TEST_P(QtBinding, AWidgetDestroyedWhileBoundFailsTheCallNeverCrashes) {
  QLineEdit name;
  auto area = std::make_unique<QLineEdit>();
  area->setObjectName("txtArea");
  QLineEdit credit;
  BindKey();
  form_.RelativeObj(u"Name", Bind(&name), 1);
  form_.RelativeObj(u"Area", Bind(area.get()), 1);
  form_.RelativeObj(u"Credit", Bind(&credit), 0);
  area.reset();
  ASSERT_TRUE(form_.MoveTo(1));
  EXPECT_FALSE(form_.Show());
  EXPECT_EQ(form_.GetErrNo(), err::ObjectNotSet);
  EXPECT_EQ(form_.GetErrField(), u"Area");
  EXPECT_EQ(name.text(), "客戶2");  // the bindings around it are shown
  EXPECT_EQ(credit.text(), "20.5");
  EXPECT_FALSE(form_.ClearRelative());
  EXPECT_EQ(form_.GetErrNo(), err::ObjectNotSet);
  EXPECT_EQ(form_.GetErrField(), u"Area");
  EXPECT_EQ(name.text(), "");  // and blanked
  EXPECT_EQ(credit.text(), "0");
  EXPECT_EQ(form_.GetTempString(u"Area"), u"");
  EXPECT_EQ(form_.GetErrNo(), err::ObjectNotSet);
  ASSERT_TRUE(form_.MoveTo(1));
  EXPECT_FALSE(form_.Show());
  name.setText("不該存入");
  EXPECT_FALSE(form_.Update());
  EXPECT_EQ(Stored("Name"), "客戶2");
}

TEST_P(QtBinding, AFieldThatCannotBeShownIsBlankedAndTheOthersStillShowTheRow) {
  // C03's Qty is Null: its default 0 is no item of the list widget, which
  // refuses it. Its Active is Null: the check box is unticked, not left
  // as C02 had it.
  db_->Exec("UPDATE Customer SET Qty=NULL, Active=NULL WHERE CustNo='C03'");
  QListWidget qty;
  qty.addItems({"零", "一", "二", "三"});
  QLineEdit name, area;
  QCheckBox active;
  BindKey();
  form_.RelativeObj(u"Name", Bind(&name), 1);
  form_.RelativeObj(u"Qty", Bind(&qty), 8);
  form_.RelativeObj(u"Area", Bind(&area), 1);
  form_.RelativeObj(u"Active", Bind(&active), 6);
  ASSERT_TRUE(form_.MoveTo(1));
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(qty.currentRow(), 2);
  EXPECT_TRUE(active.isChecked());
  ASSERT_TRUE(form_.MoveTo(2));
  EXPECT_FALSE(form_.Show());
  EXPECT_EQ(form_.GetErrNo(), err::InvalidPropertyValue);
  EXPECT_EQ(form_.GetErrMsg(), u"");
  EXPECT_EQ(form_.GetErrField(), u"Qty");
  EXPECT_EQ(key_.text(), "C03");
  EXPECT_EQ(name.text(), "客戶3");
  EXPECT_TRUE(qty.selectedItems().isEmpty());  // not C02's position
  EXPECT_EQ(area.text(), "N");
  EXPECT_FALSE(active.isChecked());
  EXPECT_FALSE(form_.HasUnsavedChanges());
  ASSERT_TRUE(form_.Update()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Stored("Qty", "C03"), "<null>");
  EXPECT_EQ(Stored("Active", "C03"), "<null>");
}

TEST_P(QtBinding, ListsRefilledAfterASaveKeepTheirSelectionAndTheHostsItems) {
  QLineEdit name;
  QListWidget area;  // filled by ReAddItem
  QComboBox qty;     // the host's own items: Qty is a position among them
  qty.addItems({"零", "一", "二", "三"});
  BindKey();
  form_.RelativeObj(u"Name", Bind(&name), 1);
  form_.RelativeObj(u"Area", Bind(&area), 1);
  form_.RelativeObj(u"Qty", Bind(&qty), 8);
  ASSERT_TRUE(form_.ReAddItem()) << ToUtf8(form_.GetErrMsg());
  ASSERT_TRUE(form_.MoveTo(1));
  ASSERT_TRUE(form_.Show()) << form_.GetErrNo();  // C02: area S, Qty 2
  for (const char* typed : {"新名字", "另一個"}) {
    SCOPED_TRACE(typed);
    name.setText(QString::fromUtf8(typed));
    ASSERT_TRUE(form_.Update()) << ToUtf8(form_.GetErrMsg());
    ASSERT_TRUE(form_.ReAddItem()) << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(area.count(), 3);
    ASSERT_NE(area.currentItem(), nullptr);
    EXPECT_EQ(area.currentItem()->text(), "S");
    EXPECT_EQ(qty.count(), 4);
    EXPECT_EQ(qty.itemText(0), "零");
    EXPECT_EQ(qty.currentIndex(), 2);
    EXPECT_FALSE(form_.HasUnsavedChanges());
    EXPECT_EQ(Stored("Name"), typed);
    EXPECT_EQ(Stored("Area"), "S");
    EXPECT_EQ(Stored("Qty"), "2");
  }
}

SQLDB_ALL_BACKENDS(QtBinding);

}  // namespace
}  // namespace sqldb::testing

#include "form_binding_test.moc"
