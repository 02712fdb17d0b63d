#include "customer_form.h"

#include <QFormLayout>
#include <QHBoxLayout>

#include "sample_data.h"
#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/widget_control.h"

namespace sqldb::demo {

CustomerForm::CustomerForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CustomerForm"));
  auto named = [](auto* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  };
  custNo = named(new QLineEdit(this), "txtCustNo");
  name = named(new QLineEdit(this), "txtName");
  city = named(new QComboBox(this), "cboCity");
  city->setEditable(true);
  region = named(new QLabel(this), "lblRegion");
  region->setFrameShape(QFrame::StyledPanel);
  region->setMinimumWidth(80);
  credit = named(new QLineEdit(this), "txtCredit");
  credit->setAlignment(Qt::AlignRight);
  // A line edit, so that a date is typed over as any text is (a date edit
  // types section by section); the navigator's column check takes only a
  // date in the settings' format.
  since = named(new QLineEdit(this), "txtSince");
  since->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
  grade = new QButtonGroup(this);
  grade->setObjectName(QStringLiteral("optGrade"));
  const char* gradeNames[] = {"一般", "銀卡", "金卡"};
  auto* gradeRow = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    grades[i] = new QRadioButton(QString::fromUtf8(gradeNames[i]), this);
    grades[i]->setObjectName(QStringLiteral("optGrade%1").arg(i + 1));
    grade->addButton(grades[i], i + 1);
    gradeRow->addWidget(grades[i]);
  }
  gradeRow->addStretch(1);
  active = named(new QCheckBox(QStringLiteral("有效客戶"), this), "chkActive");
  memo = named(new QPlainTextEdit(this), "txtMemo");
  memo->setFixedHeight(memo->fontMetrics().height() * 3 + 12);

  auto* layout = new QFormLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addRow(QStringLiteral("客戶編號"), custNo);
  layout->addRow(QStringLiteral("客戶名稱"), name);
  layout->addRow(QStringLiteral("城市"), city);
  layout->addRow(QStringLiteral("區域"), region);
  layout->addRow(QStringLiteral("信用額度"), credit);
  layout->addRow(QStringLiteral("往來日期"), since);
  layout->addRow(QStringLiteral("等級"), gradeRow);
  layout->addRow(QString(), active);
  layout->addRow(QStringLiteral("備註"), memo);
}

void CustomerForm::Bind(clsSQLDB& form, const Settings& settings) {
  using qt::Bind;
  form.RelativeObj(u"CustNo", Bind(custNo, settings), 1);
  form.RelativeObj(u"Name", Bind(name, settings), 1);
  form.RelativeObj(u"City", Bind(city, settings), 1);
  form.RelativeObj(u"Region", Bind(region, settings), 2);
  form.RelativeObj(u"Credit", Bind(credit, settings), 0);
  form.RelativeObj(u"Since", Bind(since, settings), 1);
  for (QRadioButton* button : grades) form.RelativeObj(u"Grade", Bind(button, settings), 7);
  form.RelativeObj(u"Active", Bind(active, settings), 6);
  form.RelativeObj(u"Memo", Bind(memo, settings), 1);
}

void CustomerForm::FillCities(const ConnectionRef& cn) {
  auto control = qt::Bind(city);
  control->Call(u"Clear", {});
  auto rs = cn->Execute(u"Select Distinct City From Customer Where City Is Not Null Order By City");
  for (; !rs->IsEOF(); rs->MoveNext()) {
    control->Call(u"AddItem", {rs->GetField(Variant(int32_t{0})).Value()});
  }
}

}  // namespace sqldb::demo
