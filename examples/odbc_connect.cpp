// A form on PostgreSQL, MariaDB or SQL Server, reached through unixODBC.
//
//   odbc_connect "<connection string>"        (or set SQLDB_CONNECTION)
//
// PostgreSQL through psqlODBC (Debian package odbc-postgresql):
//   "Driver={PostgreSQL
//   Unicode};Server=127.0.0.1;Port=5432;Database=shop;Uid=shop;Pwd=...;BoolsAsChar=0"
// MariaDB (or a node of a Galera cluster) through MariaDB Connector/ODBC
// (package odbc-mariadb):
//   "Driver={MariaDB Unicode};Server=127.0.0.1;Port=3306;Database=shop;UID=shop;PWD=..."
// SQL Server through FreeTDS (package tdsodbc), with the string a Windows
// form would use:
//   "Provider=SQLOLEDB;Data Source=db.example.com,1433;Initial Catalog=Shop;User
//   ID=shop;Password=..."
//
// It makes a table of its own, works on it through a form, and drops it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sqldb/property_control.h"
#include "sqldb/sqldb.h"

using namespace sqldb;

int main(int argc, char** argv) {
  const char* given = argc > 1 ? argv[1] : std::getenv("SQLDB_CONNECTION");
  if (!given || !*given) {
    std::fprintf(stderr, "usage: odbc_connect \"<connection string>\" (or set SQLDB_CONNECTION)\n");
    return 2;
  }
  ConnectionRef cn;
  try {
    cn = Connection::Open(FromUtf8(given));  // the message never shows the password
  } catch (const Failure& failure) {
    std::printf("cannot connect, failure %d: %s\n", failure.Number(), failure.what());
    return 1;
  }
  std::printf("connected to %s\n", ToUtf8(cn->DbmsName()).c_str());

  const std::u16string table = u"example_customer_" + FromUtf8(std::to_string(getpid()));
  int status = 0;
  try {
    cn->Execute(u"Create Table " + table +
                u" (CustNo varchar(10) primary key, Name varchar(40), Credit numeric(12,2))");
    cn->Execute(u"Insert Into " + table +
                u" Values ('C01', '王大明', 100), ('C02', '李小華', 250), ('C03', '陳美玲', 80)");

    clsSQLDB customers;
    customers.TableName(table);
    customers.IDName(Variant(std::vector<Variant>{Variant(u"CustNo")}));
    customers.WhereClause(u"Credit > 50");
    customers.OrderClause(u"Credit Desc");
    if (!customers.OpenRSObj(cn))
      throw Failure(customers.GetErrNo(), u"odbc_connect", customers.GetErrMsg());
    auto custNo = controls::MakeTextBox(u"txtCustNo");
    auto name = controls::MakeTextBox(u"txtName");
    auto credit = controls::MakeTextBox(u"txtCredit");
    customers.RelativeObj(u"CustNo", custNo, 1);
    customers.RelativeObj(u"Name", name, 1);
    customers.RelativeObj(u"Credit", credit, 0);
    customers.GetAllID();
    customers.Show();
    auto print = [&](const char* step) {
      std::printf("%-14s %s %s %s (row %d of %d)\n", step,
                  ToUtf8(custNo->Get(u"Text").ToText()).c_str(),
                  ToUtf8(name->Get(u"Text").ToText()).c_str(),
                  ToUtf8(credit->Get(u"Text").ToText()).c_str(), customers.GetRSPosition(),
                  customers.GetRSCount());
    };
    print("first");
    customers.Move(-2);  // the last row
    customers.Show();
    print("last");

    credit->Put(u"Text", u"95.5");
    if (!customers.Update())
      throw Failure(customers.GetErrNo(), u"odbc_connect", customers.GetErrMsg());
    print("updated");

    custNo->Put(u"Text", u"C01");  // a key another row has: refused before saving
    if (!customers.Add())
      std::printf("%-14s error %d: %s\n", "add C01", customers.GetErrNo(),
                  ToUtf8(customers.GetErrMsg()).c_str());
    customers.CloseDBObj();
  } catch (const Failure& failure) {
    std::printf("failure %d: %s\n", failure.Number(), failure.what());
    if (cn->GetErrors().Count() > 0)
      std::printf("the database says: %s\n", ToUtf8(cn->GetErrors().Item(0).description).c_str());
    status = 1;
  }
  try {
    cn->Execute(u"Drop Table " + table);
  } catch (const Failure& failure) {
    std::printf("cannot drop %s: %s\n", ToUtf8(table).c_str(), failure.what());
    status = 1;
  }
  return status;
}
