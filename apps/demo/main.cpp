// The demo form: a customer form on the embedded SQLite database, with
// headless controls standing in for the form's widgets. It walks the road of
// a typical form and prints what the form shows after each step.
//
//   sqldb_demo [database-file]     (default: sqldb-demo.db in the current folder)
#include <chrono>
#include <cstdio>
#include <string>

#include "sqldb/property_control.h"
#include "sqldb/sqldb.h"

using namespace sqldb;

namespace {

void Print(const std::u16string& text) { std::printf("%s", ToUtf8(text).c_str()); }

// Creates the sample table once: 100,000 customers, so that opening at once
// on a large table shows.
void CreateSampleData(const ConnectionRef& cn) {
  auto count = cn->Execute(u"Select Count(*) From sqlite_master Where name='Customer'");
  if (count->GetField(Variant(int32_t{0})).Value().ToLong() > 0) return;
  cn->Execute(
      u"Create Table Customer(CustNo varchar(10) primary key, Name nvarchar(20) not null,"
      u" City varchar(20) default '台北市', Credit numeric(12,2) default 0, Since date,"
      u" Active bit default 1, Grade smallint default 1)");
  static const char16_t* const cities[] = {u"台北市", u"新北市", u"台中市", u"高雄市", u"台南市"};
  static const char16_t* const names[] = {u"王大明", u"李小華", u"陳美玲", u"林志強", u"張淑芬"};
  cn->Execute(u"Begin");
  for (int block = 0; block < 1000; ++block) {
    std::u16string insert = u"Insert Into Customer Values ";
    for (int i = 0; i < 100; ++i) {
      const int n = block * 100 + i + 1;
      char key[16];
      std::snprintf(key, sizeof key, "C%06d", n);
      if (i) insert += u",";
      insert += u"('" + FromUtf8(key) + u"','" + names[n % 5] + u"','" + cities[n % 5] + u"'," +
                FromUtf8(std::to_string(n % 997 * 10)) + u",'2024-01-" +
                FromUtf8(std::to_string(10 + n % 19)) + u"'," + (n % 7 ? u"1" : u"0") + u"," +
                FromUtf8(std::to_string(n % 3 + 1)) + u")";
    }
    cn->Execute(insert);
  }
  cn->Execute(u"Commit");
}

struct Form {
  PropertyControlRef custNo = controls::MakeTextBox(u"txtCustNo");
  PropertyControlRef name = controls::MakeTextBox(u"txtName");
  PropertyControlRef city = controls::MakeLabel(u"lblCity");
  PropertyControlRef credit = controls::MakeTextBox(u"txtCredit");
  PropertyControlRef since = controls::MakeTextBox(u"txtSince");
  PropertyControlRef active = controls::MakeCheckBox(u"chkActive");

  void Bind(clsSQLDB& db) {
    db.RelativeObj(u"CustNo", custNo, 1);
    db.RelativeObj(u"Name", name, 1);
    db.RelativeObj(u"City", city, 2);
    db.RelativeObj(u"Credit", credit, 0);
    db.RelativeObj(u"Since", since, 1);
    db.RelativeObj(u"Active", active, 6);
  }
  void Print(const char* step, clsSQLDB& db) const {
    if (*step) std::printf("%-28s", step);
    ::Print(u"[" + custNo->Get(u"Text").ToText() + u"] " + name->Get(u"Text").ToText() + u" / " +
            city->Get(u"Caption").ToText() + u" / 信用額度 " + credit->Get(u"Text").ToText() +
            u" / " + since->Get(u"Text").ToText() + u" / 有效 " + active->Get(u"Value").ToText());
    std::printf("   (row %d of %d)\n", db.GetRSPosition(), db.GetRSCount());
  }
};

void Report(clsSQLDB& db) {
  if (db.GetErrMsg().empty() && db.GetErrNo() == 0) return;
  Print(u"error #" + FromUtf8(std::to_string(db.GetErrNo())) + u" " + db.GetErrMsg() + u"\n");
  std::printf("%-28s", "");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "sqldb-demo.db";
  try {
    ConnectionRef cn = Connection::Open(u"Data Source=" + FromUtf8(path));
    CreateSampleData(cn);

    clsSQLDB db;
    db.TableName(u"Customer");
    db.IDName(Variant(std::vector<Variant>{Variant(u"CustNo")}));
    db.OrderClause(u"CustNo");

    const auto started = std::chrono::steady_clock::now();
    if (!db.OpenRSObj(cn)) {
      Report(db);
      return 1;
    }
    const auto opened = std::chrono::steady_clock::now();
    Form form;
    form.Bind(db);
    db.Show();
    form.Print("OpenRSObj (first key only)", db);
    db.GetAllID();
    const auto loaded = std::chrono::steady_clock::now();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("opened in %.2f ms, %d keys loaded in %.1f ms\n", ms(started, opened), db.GetRSCount(),
                ms(opened, loaded));

    struct Step {
      const char* label;
      int32_t move;
    } steps[] = {{"Move(-1) next", -1}, {"Move(5) five on", 5}, {"Move(-2) last", -2},
                 {"Move(-1) next at the end", -1}, {"Move(-3) previous", -3}, {"Move(0) first", 0},
                 {"Move(-3) previous at start", -3}};
    for (const auto& step : steps) {
      db.Move(step.move);
      std::printf("%-28s", step.label);
      Report(db);  // before Print: counting clears the error record
      db.Show();
      form.Print("", db);
    }
    db.MoveTo(49999);
    db.Show();
    form.Print("MoveTo(49999)", db);

    db.RecoverRS(u"City='高雄市'", u"Credit Desc");
    form.Print("RecoverRS Kaohsiung, credit", db);
    db.Refresh();
    db.Show();
    form.Print("Refresh", db);

    std::printf("%-28s", "Value(\"Name\"), fields:");
    Print(db.Value(u"Name").ToText() + u", " + FromUtf8(std::to_string(db.GetFieldCount())) + u"\n");
    db.CloseDBObj();
    std::printf("closed\n");
    return 0;
  } catch (const Failure& failure) {
    std::printf("failure %d: %s\n", failure.Number(), failure.what());
    return 1;
  }
}
