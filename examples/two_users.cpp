// Two users change the same customer at once. The second save finds that
// the row changed since it was read and is refused, so the first user's
// change is not overwritten; the second user reads the row again, sees the
// change, and saves on top of it.
//
//   two_users [database-file]     (default: two_users.db in the current folder)
#include <cstdio>
#include <string>

#include "sqldb/property_control.h"
#include "sqldb/sqldb.h"

using namespace sqldb;

// One user: a connection of their own and a form showing the Customer table.
struct User {
  const char* who;
  ConnectionRef cn;
  clsSQLDB form;
  PropertyControlRef credit = controls::MakeTextBox(u"txtCredit");

  User(const char* who, const std::u16string& connectionString)
      : who(who), cn(Connection::Open(connectionString)) {
    form.TableName(u"Customer");
    form.IDName(Variant(std::vector<Variant>{Variant(u"CustNo")}));
    if (!form.OpenRSObj(cn)) throw Failure(form.GetErrNo(), u"two_users", form.GetErrMsg());
    form.RelativeObj(u"Credit", credit, 0);  // kind 0: the Text of a text box, as a number
    form.GetAllID();
    form.Show();
  }
  int Credit() { return credit->Get(u"Text").ToLong(); }
  // Types a credit and saves it; false, with the error shown, when refused.
  bool Save(int value) {
    credit->Put(u"Text", Variant(int32_t{value}));
    if (form.Update()) {
      std::printf("%s saves credit %d\n", who, value);
      return true;
    }
    std::printf("%s cannot save credit %d: error %d", who, value, form.GetErrNo());
    if (cn->GetErrors().Count() > 0)
      std::printf(", %s", ToUtf8(cn->GetErrors().Item(0).description).c_str());
    std::printf("\n");
    return false;
  }
};

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "two_users.db";
  try {
    std::remove(path.c_str());
    const std::u16string where = u"Data Source=" + FromUtf8(path);
    ConnectionRef setup = Connection::Open(where);
    setup->Execute(u"Create Table Customer(CustNo varchar(10) primary key, Credit int)");
    setup->Execute(u"Insert Into Customer Values ('C01', 100)");

    User anna("Anna", where), ben("Ben", where);
    std::printf("both see credit %d and %d\n", anna.Credit(), ben.Credit());

    anna.Save(anna.Credit() + 100);      // 200
    if (!ben.Save(ben.Credit() + 50)) {  // still reads 100: refused
      // The row changed under Ben's form: read it again, show it, and
      // apply his change to what is there now.
      if (!ben.form.ReGetRecords()) return 1;
      ben.form.Show();
      std::printf("Ben reads the row again: credit %d\n", ben.Credit());
      if (!ben.Save(ben.Credit() + 50)) return 1;  // 250
    }
    auto stored = setup->Execute(u"Select Credit From Customer Where CustNo = 'C01'");
    std::printf("stored credit %d\n", stored->GetField(Variant(u"Credit")).Value().ToLong());
    return 0;
  } catch (const Failure& failure) {
    std::printf("failure %d: %s\n", failure.Number(), failure.what());
    return 1;
  }
}
