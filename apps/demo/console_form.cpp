// The console form: the customer form with headless controls standing in
// for its widgets. It walks the road of a typical form and prints what the
// form shows after each step.
#include <chrono>
#include <cstdio>
#include <string>

#include "demo.h"
#include "sample_data.h"
#include "sqldb/property_control.h"
#include "sqldb/sqldb.h"

using namespace sqldb;

namespace {

void Print(const std::u16string& text) { std::printf("%s", ToUtf8(text).c_str()); }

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

namespace sqldb::demo {

int RunConsole(const std::string& path) {
  try {
    ConnectionRef cn = OpenSample(path);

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
    db.MoveTo(499999);
    db.Show();
    form.Print("MoveTo(499999)", db);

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

}  // namespace sqldb::demo
