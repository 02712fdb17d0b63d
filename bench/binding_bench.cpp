// Showing a row in its controls and writing the controls back, beside the
// hand-written loops that do the same puts and reads.
//
// A row of twelve columns (a two-column text key, texts long and short,
// numbers, dates, Nulls) is shown in twelve text boxes. Show also records
// what each control then holds, so that WriteIn can leave untouched
// controls alone; BM_Form_Show against BM_Plain_PutRow is the price of that
// record together with the rest of Show. BM_Form_WriteInUntouched reads
// every control and assigns nothing, against BM_Plain_ReadControls, which
// only reads each Text once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sqldb/clsSQLDB.h"
#include "sqldb/property_control.h"

namespace {

using namespace sqldb;

const char16_t* const kColumns[] = {u"Region", u"Code",  u"Name",  u"Note", u"Qty",   u"Price",
                                    u"Since",  u"Stamp", u"Email", u"City", u"Phone", u"Memo"};

struct Shown {
  Shown() {
    cn = Connection::Open(u"Data Source=:memory:");
    cn->Execute(
        u"CREATE TABLE W(Region varchar(10), Code varchar(20), Name nvarchar(40), Note text,"
        u" Qty int, Price numeric(10,2), Since date, Stamp datetime, Email varchar(60),"
        u" City varchar(30), Phone varchar(20), Memo text, PRIMARY KEY (Region, Code))");
    cn->Execute(u"INSERT INTO W VALUES('NORTH','N-0001','客戶名稱一','" + std::u16string(1500, u'備') +
                u"',12,34.5,'2024-01-02','2024-01-02 10:20:30.123',NULL,'台北市',NULL,NULL)");
    form.TableName(u"W");
    form.IDName(Variant(std::vector<Variant>{Variant(u"Region"), Variant(u"Code")}));
    form.OpenRSObj(cn);
    for (const char16_t* column : kColumns) {
      boxes.push_back(controls::MakeTextBox(std::u16string(u"txt") + column));
      form.RelativeObj(column, boxes.back(), 1);
    }
    form.Show();
    row = form.GetRSObj();
  }
  ConnectionRef cn;
  clsSQLDB form;
  std::vector<PropertyControlRef> boxes;
  RecordsetRef row;
};

Shown& Data() {
  static Shown shown;
  return shown;
}

// The hand-written Show: each field's text into its box.
void BM_Plain_PutRow(benchmark::State& state) {
  Shown& d = Data();
  for (auto _ : state) {
    for (size_t i = 0; i < d.boxes.size(); ++i) {
      const Variant v = d.row->GetField(Variant(kColumns[i])).Value();
      d.boxes[i]->Put(u"Text", v.IsNull() ? Variant(u"") : Variant(v.ToText()));
    }
  }
}

void BM_Form_Show(benchmark::State& state) {
  Shown& d = Data();
  for (auto _ : state) benchmark::DoNotOptimize(d.form.Show());
}

void BM_Plain_ReadControls(benchmark::State& state) {
  Shown& d = Data();
  d.form.Show();
  for (auto _ : state) {
    for (auto& box : d.boxes) benchmark::DoNotOptimize(box->Get(u"Text"));
  }
}

void BM_Form_WriteInUntouched(benchmark::State& state) {
  Shown& d = Data();
  d.form.Show();
  for (auto _ : state) benchmark::DoNotOptimize(d.form.WriteIn());
  if (d.row->EditMode() != adEditNone) state.SkipWithError("an untouched control was written");
}

void BM_Form_HasUnsavedChanges(benchmark::State& state) {
  Shown& d = Data();
  d.form.Show();
  for (auto _ : state) benchmark::DoNotOptimize(d.form.HasUnsavedChanges());
}

BENCHMARK(BM_Plain_PutRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Form_Show)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Plain_ReadControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Form_WriteInUntouched)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Form_HasUnsavedChanges)->Unit(benchmark::kMicrosecond);

}  // namespace
