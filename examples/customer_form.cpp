// A customer form: open a table, bind controls, show and browse its rows,
// save a change and a new row, and handle every error the way a form does.
// It makes its own SQLite database, customers.db in the current folder.
#include <cstdio>
#include <string>

#include "sqldb/property_control.h"
#include "sqldb/sqldb.h"

using namespace sqldb;

// What a form would put in a message box when a call returns false.
void ShowError(const clsSQLDB& form, const ConnectionRef& cn) {
  std::printf("  refused, error %d: %s\n", form.GetErrNo(), ToUtf8(form.GetErrMsg()).c_str());
  // A failure of the database (not 0, a refused condition, nor -999, a key
  // found taken): its own message, in its own language.
  if (form.GetErrNo() != 0 && form.GetErrNo() != -999 && cn->GetErrors().Count() > 0 &&
      cn->GetErrors().Item(0).description != form.GetErrMsg())
    std::printf("  the database says: %s\n", ToUtf8(cn->GetErrors().Item(0).description).c_str());
}

int main() {
  try {
    std::remove("customers.db");  // a fresh database on every run
    ConnectionRef cn = Connection::Open(u"Data Source=customers.db");  // throws when it cannot
    cn->Execute(
        u"Create Table Customer(CustNo varchar(10) primary key, Name nvarchar(20),"
        u" Active bit default 1)");
    cn->Execute(u"Insert Into Customer Values ('C01','王大明',1), ('C02','李小華',1)");

    clsSQLDB customers;
    customers.TableName(u"Customer");
    customers.IDName(Variant(std::vector<Variant>{Variant(u"CustNo")}));
    customers.WhereClause(u"Active=1");
    customers.OrderClause(u"CustNo");
    if (!customers.OpenRSObj(cn)) {  // opens the first key only: instant on any size
      ShowError(customers, cn);
      return 1;
    }

    auto custNo = controls::MakeTextBox(u"txtCustNo");  // or Qt widgets through the adapter
    auto name = controls::MakeTextBox(u"txtName");
    customers.RelativeObj(u"CustNo", custNo, 1);  // kind 1: the Text of a text box
    customers.RelativeObj(u"Name", name, 1);
    customers.Show();
    customers.GetAllID();  // the complete key list, before browsing
    auto print = [&] {
      std::printf("%s %s\n", ToUtf8(custNo->Get(u"Text").ToText()).c_str(),
                  ToUtf8(name->Get(u"Text").ToText()).c_str());
    };
    print();

    customers.Move(-1);  // next row; its full row is fetched
    customers.Show();
    print();
    if (!customers.Move(-1)) ShowError(customers, cn);  // 0: "這是最後一筆記錄,無法再退後了!"

    name->Put(u"Text", u"李曉華");  // the user edits the row and saves
    if (!customers.Update()) ShowError(customers, cn);

    custNo->Put(u"Text", u"C03");  // a new row
    name->Put(u"Text", u"陳美玲");
    if (!customers.Add()) ShowError(customers, cn);
    if (!customers.Add()) ShowError(customers, cn);  // -999: that key is taken
    std::printf("%d customers\n", customers.GetRSCount());
    customers.CloseDBObj();  // the connection stays the host's
    return 0;
  } catch (const Failure& failure) {  // Connection::Open, Execute and the unguarded members
    std::printf("failure %d (%s): %s\n", failure.Number(), ToUtf8(failure.Source()).c_str(),
                failure.what());
    return 1;
  }
}
