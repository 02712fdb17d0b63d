// The customer form's widgets, laid out, and their bindings to clsSQLDB:
// every binding kind a customer form needs.
//
//   field    widget                        kind
//   CustNo   QLineEdit txtCustNo           1 text (MaxLength from the column)
//   Name     QLineEdit txtName             1 text
//   City     QComboBox cboCity             1 text, items from the table
//   Region   QLabel lblRegion              2 caption
//   Credit   QLineEdit txtCredit           0 numeric text
//   Since    QLineEdit txtSince            1 text (the settings' date format, typed;
//                                          the navigator checks it is a date)
//   Grade    QRadioButton x3 in optGrade   7 option group (ids 1, 2, 3)
//   Active   QCheckBox chkActive           6 on/off
//   Memo     QPlainTextEdit txtMemo        1 text
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QWidget>

#include "sqldb/clsSQLDB.h"

namespace sqldb::demo {

class CustomerForm : public QWidget {
  Q_OBJECT

 public:
  explicit CustomerForm(QWidget* parent = nullptr);

  // Binds every widget to its field; call after OpenRSObj.
  void Bind(clsSQLDB& form, const Settings& settings = DefaultSettings());
  // Fills the city box with the cities the table holds.
  void FillCities(const ConnectionRef& cn);

  QLineEdit* custNo;
  QLineEdit* name;
  QComboBox* city;
  QLabel* region;
  QLineEdit* credit;
  QLineEdit* since;
  QButtonGroup* grade;
  QRadioButton* grades[3];
  QCheckBox* active;
  QPlainTextEdit* memo;
};

}  // namespace sqldb::demo
