// The Qt customer form on clsSQLDB beside the same form on QSqlTableModel +
// QDataWidgetMapper: the same widgets (apps/demo/customer_form.h), the same
// SQLite file, the same engine (Qt's SQLite plugin links the system
// libsqlite3 the library uses). Prints one table with the ratios.
//
//   sqldb_qt_bench [--quick]
//   sqldb_qt_bench --moves N | --peer-moves N | --qt-floor N | --adapter-floor N
//                                                               (for a profiler)
//
// Under callgrind these count only their loops of moves (run with
// --instr-atstart=no): --moves our Move(-1) + Show, --peer-moves the
// mapper's toNext, --qt-floor Qt's setters back to back, --adapter-floor
// the same rows put through the Qt adapter alone. Add
// --toggle-collect='sqldb::clsSQLDB::Show()' for our Show alone.
//
// The sample databases (10,000 and 1,000,000 customers) are generated once
// into $TMPDIR (or /tmp) and reused. Memory is the C heap in use (glibc's
// mallinfo2, which counts Qt's, SQLite's and our allocations alike) from
// before the form is opened to its last row shown, with the form still open.
//
// The peer's mapper cannot bind the option group (three radio buttons for
// one field), so it maps one widget fewer than our form binds.
#include <malloc.h>
#include <valgrind/callgrind.h>

#include <QApplication>
#include <QDataWidgetMapper>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlTableModel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <type_traits>
#include <string>
#include <vector>

#include "customer_form.h"
#include "peer_bench_support.h"
#include "sample_data.h"
#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/widget_control.h"
#include "sqldb/sqldb.h"

namespace {

using sqldb::bench::Clock;
using sqldb::bench::DatabaseFile;
using sqldb::bench::HeapInUse;
using sqldb::bench::Median;
using sqldb::bench::Seconds;
using sqldb::demo::CustomerForm;

std::string Key(int row) {  // 0-based row of the key order
  char key[16];
  std::snprintf(key, sizeof key, "C%07d", row + 1);
  return key;
}

// --- Our form ---------------------------------------------------------------

struct OurForm {
  explicit OurForm(const std::string& path)
      : cn(sqldb::Connection::Open(u"Data Source=" + sqldb::FromUtf8(path))) {}
  void Open() {
    db = std::make_unique<sqldb::clsSQLDB>();
    db->TableName(sqldb::demo::kTable);
    db->IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(sqldb::demo::kKey)}));
    db->OrderClause(sqldb::demo::kKey);
    if (!db->OpenRSObj(cn)) std::abort();
    widgets.Bind(*db);
    if (!db->Show()) std::abort();
  }
  void Last() {
    db->GetAllID();
    if (!db->Move(-2) || !db->Show()) std::abort();
  }
  void Next() {
    if (!db->Move(-1) || !db->Show()) std::abort();
  }
  void First() {
    if (!db->Move(0) || !db->Show()) std::abort();
  }
  // Finds the row by key where the object can search, else returns false.
  bool GoToKey(const std::string& key) { return FindRow(*db, key); }
  template <class Form>
  static bool FindRow(Form& form, const std::string& key) {
    if constexpr (requires(const std::u16string& s) { form.Find(s, s); }) {
      if (!form.Find(sqldb::demo::kKey, sqldb::FromUtf8(key)) || !form.Show()) std::abort();
      return true;
    } else {
      return false;
    }
  }
  void Close() { db.reset(); }
  std::string Shown() const { return widgets.custNo->text().toStdString(); }

  sqldb::ConnectionRef cn;
  std::unique_ptr<sqldb::clsSQLDB> db;
  CustomerForm widgets;
};

// --- The peer: QSqlTableModel + QDataWidgetMapper ------------------------------

struct PeerForm {
  explicit PeerForm(const std::string& path) {
    static int n = 0;
    name = QStringLiteral("peer%1").arg(++n);
    auto database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(QString::fromStdString(path));
    if (!database.open()) std::abort();
  }
  ~PeerForm() {
    Close();
    QSqlDatabase::removeDatabase(name);
  }
  void Open() {
    model = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database(name));
    model->setTable(QStringLiteral("Customer"));
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->setSort(0, Qt::AscendingOrder);
    if (!model->select()) std::abort();
    mapper = std::make_unique<QDataWidgetMapper>();
    mapper->setModel(model.get());
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    auto col = [&](const char* field) { return model->fieldIndex(QString::fromLatin1(field)); };
    mapper->addMapping(widgets.custNo, col("CustNo"));
    mapper->addMapping(widgets.name, col("Name"));
    mapper->addMapping(widgets.city, col("City"));
    mapper->addMapping(widgets.region, col("Region"), "text");
    mapper->addMapping(widgets.credit, col("Credit"));
    mapper->addMapping(widgets.since, col("Since"));
    mapper->addMapping(widgets.active, col("Active"));
    mapper->addMapping(widgets.memo, col("Memo"));
    mapper->toFirst();
  }
  void FetchAll() {
    while (model->canFetchMore()) model->fetchMore();
  }
  void Last() {
    FetchAll();  // the model knows its last row only when it holds every row
    mapper->toLast();
  }
  void Next() { mapper->toNext(); }
  void First() { mapper->toFirst(); }
  void GoToKey(const std::string& key) {
    const auto found = model->match(model->index(0, 0), Qt::DisplayRole,
                                    QString::fromStdString(key), 1,
                                    Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty()) std::abort();
    mapper->setCurrentIndex(found.first().row());
  }
  void Close() {
    mapper.reset();
    model.reset();
  }
  std::string Shown() const { return widgets.custNo->text().toStdString(); }

  QString name;
  std::unique_ptr<QSqlTableModel> model;
  std::unique_ptr<QDataWidgetMapper> mapper;
  CustomerForm widgets;
};

// --- The floor: Qt's own setters -----------------------------------------------
// The same widgets shown the same rows by hand-written code: Qt's setters
// alone, called only where the value changes, the rows read beforehand (no
// database work per move). What any form on these widgets pays per move at
// the least; the adapter's Show and the peer's mapper both pay it.

struct FloorRow {
  QString custNo, name, city, region, credit, memo;
  QString since;
  int grade = 1;
  bool active = false;
};

std::vector<FloorRow> LoadRows(const std::string& path, int count) {
  auto cn = sqldb::Connection::Open(u"Data Source=" + sqldb::FromUtf8(path));
  auto rs = cn->Execute(u"Select CustNo, Name, City, Region, Credit, Since, Active, Grade, Memo"
                        u" From Customer Order By CustNo Limit " +
                        sqldb::FromUtf8(std::to_string(count)));
  std::vector<FloorRow> rows;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    auto value = [&](int i) { return rs->GetField(sqldb::Variant(int32_t{i})).Value(); };
    auto text = [&](int i) {
      const sqldb::Variant v = value(i);
      return v.IsNull() ? QString() : sqldb::qt::ToQString(v.ToText());
    };
    FloorRow r;
    r.custNo = text(0);
    r.name = text(1);
    r.city = text(2);
    r.region = text(3);
    r.credit = text(4);
    r.since = text(5);
    r.active = value(6).ToBoolean();
    r.grade = value(7).ToInteger();
    r.memo = text(8);
    rows.push_back(std::move(r));
  }
  return rows;
}

__attribute__((noinline)) void ShowByHand(CustomerForm& w, const FloorRow& r) {
  auto line = [](QLineEdit* e, const QString& t) {
    if (e->text() != t) e->setText(t);
  };
  line(w.custNo, r.custNo);
  line(w.name, r.name);
  if (w.city->currentText() != r.city) w.city->setEditText(r.city);
  w.region->setText(r.region);  // (QLabel skips an equal text itself)
  line(w.credit, r.credit);
  line(w.since, r.since);
  if (r.grade >= 1 && r.grade <= 3) w.grades[r.grade - 1]->setChecked(true);
  w.active->setChecked(r.active);
  if (w.memo->toPlainText() != r.memo) w.memo->setPlainText(r.memo);
}

// --- Through the adapter --------------------------------------------------------
// The same rows put into the same widgets through the Qt adapter alone: the
// values Show would put, made beforehand, put member by member as Show puts
// them, then each control asked whether it holds what was put, as Show's
// record of what it showed asks (and the option buttons read back). What
// the adapter costs above Qt's setters, without the object's own work.

struct AdapterRow {
  sqldb::Variant custNo, name, city, region, credit, since, active, grade, memo;
};

AdapterRow ToAdapterRow(const FloorRow& r) {
  auto text = [](const QString& s) { return sqldb::Variant(sqldb::qt::FromQString(s)); };
  return {text(r.custNo),
          text(r.name),
          text(r.city),
          text(r.region),
          text(r.credit),
          text(r.since),  // a date bound as text is put as its text
          sqldb::Variant(int32_t{r.active ? 1 : 0}),
          sqldb::Variant(static_cast<int16_t>(r.grade)),
          text(r.memo)};
}

class AdapterShow {
 public:
  explicit AdapterShow(CustomerForm& w)
      : custNo_(sqldb::qt::Bind(w.custNo)), name_(sqldb::qt::Bind(w.name)),
        city_(sqldb::qt::Bind(w.city)), region_(sqldb::qt::Bind(w.region)),
        credit_(sqldb::qt::Bind(w.credit)), since_(sqldb::qt::Bind(w.since)),
        active_(sqldb::qt::Bind(w.active)), memo_(sqldb::qt::Bind(w.memo)) {
    for (int i = 0; i < 3; ++i) grades_[i] = sqldb::qt::Bind(w.grades[i]);
  }
  __attribute__((noinline)) void operator()(const AdapterRow& r) {
    custNo_->Put(u"Text", r.custNo);
    name_->Put(u"Text", r.name);
    city_->Put(u"Text", r.city);
    region_->Put(u"Caption", r.region);
    credit_->Put(u"Text", r.credit);
    since_->Put(u"Text", r.since);
    for (auto& button : grades_) {
      if (sqldb::Compare(r.grade, button->Get(u"Index")) == sqldb::Comparison::Equal) {
        button->Put(u"Value", sqldb::Variant(true));
      }
    }
    active_->Put(u"Value", r.active);
    memo_->Put(u"Text", r.memo);
    bool held = custNo_->Holds(u"Text", r.custNo) & name_->Holds(u"Text", r.name) &
                city_->Holds(u"Text", r.city) & region_->Holds(u"Caption", r.region) &
                credit_->Holds(u"Text", r.credit) & since_->Holds(u"Text", r.since) &
                active_->Holds(u"Value", sqldb::Variant(static_cast<int16_t>(r.active.ToLong()))) &
                memo_->Holds(u"Text", r.memo);
    for (auto& button : grades_) held &= !button->Get(u"Value").IsEmpty() && !button->Get(u"Index").IsEmpty();
    if (!held) std::abort();
  }

 private:
  sqldb::qt::WidgetControlRef custNo_, name_, city_, region_, credit_, since_, active_, memo_;
  sqldb::qt::WidgetControlRef grades_[3];
};

// Seconds per move over `moves` moves (rows read first, not timed), by
// Qt's setters (ShowByHand) or through the adapter: back to back, and each
// after a fetch of the object (a form with no bound controls moving through
// the same rows, not timed), which leaves the processor's caches as a move
// of the object does.
struct Floor {
  double hot = 0;
  double afterFetch = 0;
};

template <class Row, class Shower>
Floor FloorMove(const std::string& path, int moves, Row (*make)(const FloorRow&)) {
  std::vector<Row> rows;
  for (const FloorRow& r : LoadRows(path, moves + 1)) rows.push_back(make(r));
  if (rows.size() != static_cast<size_t>(moves) + 1) std::abort();
  Floor f;
  {
    CustomerForm widgets;
    Shower show(widgets);
    show(rows[0]);
    CALLGRIND_START_INSTRUMENTATION;
    f.hot = Seconds([&] {
              for (int i = 1; i <= moves; ++i) show(rows[static_cast<size_t>(i)]);
            }) / moves;
    CALLGRIND_STOP_INSTRUMENTATION;
  }
  OurForm fetching(path);
  fetching.db = std::make_unique<sqldb::clsSQLDB>();
  fetching.db->TableName(sqldb::demo::kTable);
  fetching.db->IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(sqldb::demo::kKey)}));
  fetching.db->OrderClause(sqldb::demo::kKey);
  if (!fetching.db->OpenRSObj(fetching.cn)) std::abort();
  fetching.db->GetAllID();
  if (!fetching.db->Move(0)) std::abort();
  CustomerForm widgets;
  Shower show(widgets);
  show(rows[0]);
  for (int i = 1; i <= moves; ++i) {
    if (!fetching.db->Move(-1)) std::abort();
    f.afterFetch += Seconds([&] { show(rows[static_cast<size_t>(i)]); });
  }
  f.afterFetch /= moves;
  return f;
}

struct ByHand {
  explicit ByHand(CustomerForm& w) : widgets(w) {}
  void operator()(const FloorRow& r) { ShowByHand(widgets, r); }
  CustomerForm& widgets;
};

FloorRow SameRow(const FloorRow& r) { return r; }

Floor SettersMove(const std::string& path, int moves) {
  return FloorMove<FloorRow, ByHand>(path, moves, &SameRow);
}
Floor AdapterMove(const std::string& path, int moves) {
  return FloorMove<AdapterRow, AdapterShow>(path, moves, &ToAdapterRow);
}

// Our move in its two parts, seconds per move over `moves` moves from the
// first row: the fetch (Move(-1)) and the Show after it.
struct Split {
  double fetch = 0;
  double show = 0;
};

Split SplitMove(const std::string& path, int moves) {
  OurForm form(path);
  form.Open();
  form.Last();
  form.First();
  Split split;
  CALLGRIND_START_INSTRUMENTATION;
  for (int i = 0; i < moves; ++i) {
    split.fetch += Seconds([&] { form.db->Move(-1); });
    split.show += Seconds([&] { form.db->Show(); });
  }
  CALLGRIND_STOP_INSTRUMENTATION;
  if (form.Shown() != Key(moves)) std::abort();
  split.fetch /= moves;
  split.show /= moves;
  return split;
}

// --- Figures ------------------------------------------------------------------

struct Figures {
  double open = 0;
  double last = 0;
  double move = 0;
  double memory = 0;  // bytes
  double byKey = -1;  // -1: not measured
};

template <class Form>
Figures Measure(const std::string& path, int rows, bool quick) {
  Form form(path);
  Figures f;
  const int opens = quick ? 5 : 21;
  f.open = Median(opens, [&] { form.Close(); }, [&] { form.Open(); });
  if (form.Shown() != Key(0)) std::abort();

  f.last = Median(quick ? 1 : 3, [&] {
    form.Close();
    form.Open();
  }, [&] { form.Last(); });
  if (form.Shown() != Key(rows - 1)) std::abort();

  form.First();
  const int moves = std::min(rows - 1, quick ? 2000 : 20000);
  f.move = Seconds([&] {
             for (int i = 0; i < moves; ++i) form.Next();
           }) / moves;
  if (form.Shown() != Key(moves)) std::abort();

  std::mt19937 random(7);
  std::vector<std::string> keys;
  for (int i = 0; i < (quick ? 5 : 50); ++i) keys.push_back(Key(static_cast<int>(random() % rows)));
  if constexpr (std::is_same_v<Form, PeerForm>) {
    f.byKey = Seconds([&] {
                for (const auto& k : keys) form.GoToKey(k);
              }) / static_cast<double>(keys.size());
    if (form.Shown() != keys.back()) std::abort();
  } else {
    bool measured = true;
    const double t = Seconds([&] {
      for (const auto& k : keys) measured = form.GoToKey(k) && measured;
    });
    if (measured) {
      f.byKey = t / static_cast<double>(keys.size());
      if (form.Shown() != keys.back()) std::abort();
    }
  }

  form.Close();
  malloc_trim(0);
  const int64_t before = HeapInUse();
  form.Open();
  form.Last();
  f.memory = static_cast<double>(HeapInUse() - before);
  form.Close();
  return f;
}

std::string Time(double s) {
  char b[32];
  if (s < 0) return "n/a";
  if (s >= 1) {
    std::snprintf(b, sizeof b, "%.2f s", s);
  } else if (s >= 1e-3) {
    std::snprintf(b, sizeof b, "%.2f ms", s * 1e3);
  } else {
    std::snprintf(b, sizeof b, "%.1f us", s * 1e6);
  }
  return b;
}

std::string Bytes(double b) {
  char s[32];
  std::snprintf(s, sizeof s, "%.1f MiB", b / (1024.0 * 1024.0));
  return s;
}

void Row(const char* what, const char* rows, const std::string& ours, const std::string& peer,
         double ratio, const char* target) {
  char r[32];
  if (ratio > 0) {
    std::snprintf(r, sizeof r, "%.1fx", ratio);
  } else {
    std::snprintf(r, sizeof r, "n/a");
  }
  std::printf("%-34s %-4s %12s %16s %10s   %s\n", what, rows, ours.c_str(), peer.c_str(), r, target);
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string small = DatabaseFile(sqldb::demo::kSampleRows / 100);
  const std::string large = DatabaseFile(sqldb::demo::kSampleRows);
  std::fprintf(stderr, "\n");
  if (argc > 1 && std::strcmp(argv[1], "--moves") == 0) {  // for a profiler: our moves only
    const Split split = SplitMove(large, argc > 2 ? std::atoi(argv[2]) : 100000);
    std::printf("fetch %.1f us, show %.1f us per move\n", split.fetch * 1e6, split.show * 1e6);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--qt-floor") == 0) {  // Qt's setters alone
    const int moves = argc > 2 ? std::atoi(argv[2]) : 100000;
    const Floor f = SettersMove(large, moves);
    std::printf("Qt's setters alone: %.1f us per move back to back, %.1f us each after a fetch\n",
                f.hot * 1e6, f.afterFetch * 1e6);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--adapter-floor") == 0) {  // the adapter alone
    const int moves = argc > 2 ? std::atoi(argv[2]) : 100000;
    const Floor f = AdapterMove(large, moves);
    std::printf("through the adapter alone: %.1f us per move back to back, %.1f us each after a fetch\n",
                f.hot * 1e6, f.afterFetch * 1e6);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--peer-moves") == 0) {  // the peer's, likewise
    PeerForm form(large);
    form.Open();
    form.Last();
    form.First();
    const int moves = argc > 2 ? std::atoi(argv[2]) : 100000;
    CALLGRIND_START_INSTRUMENTATION;
    const double t = Seconds([&] {
      for (int i = 0; i < moves; ++i) form.Next();
    });
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("%.1f us per move; shows %s\n", t * 1e6 / moves, form.Shown().c_str());
    return 0;
  }

  const Figures ours10k = Measure<OurForm>(small, sqldb::demo::kSampleRows / 100, quick);
  const Figures peer10k = Measure<PeerForm>(small, sqldb::demo::kSampleRows / 100, quick);
  const Figures ours = Measure<OurForm>(large, sqldb::demo::kSampleRows, quick);
  const Figures peer = Measure<PeerForm>(large, sqldb::demo::kSampleRows, quick);
  const Split split = SplitMove(large, quick ? 2000 : 20000);
  const Floor floor = SettersMove(large, quick ? 2000 : 20000);
  const Floor adapter = AdapterMove(large, quick ? 2000 : 20000);

  std::printf("\nThe customer form, clsSQLDB beside QSqlTableModel + QDataWidgetMapper (ratio = peer / ours)\n\n");
  std::printf("%-34s %-4s %12s %16s %10s   %s\n", "figure", "rows", "sqldb", "QSqlTableModel",
              "ratio", "target");
  Row("open to first row shown", "10k", Time(ours10k.open), Time(peer10k.open),
      peer10k.open / ours10k.open, ">= 3x");
  Row("open to first row shown", "1M", Time(ours.open), Time(peer.open), peer.open / ours.open,
      ">= 3x, flat from 10k");
  Row("reach the last row", "10k", Time(ours10k.last), Time(peer10k.last),
      peer10k.last / ours10k.last, "");
  Row("reach the last row", "1M", Time(ours.last), Time(peer.last), peer.last / ours.last, ">= 10x");
  Row("per move, fetch + show", "10k", Time(ours10k.move), Time(peer10k.move),
      peer10k.move / ours10k.move, "");
  Row("per move, fetch + show", "1M", Time(ours.move), Time(peer.move), peer.move / ours.move,
      ">= 1x");
  Row("memory held at the last row", "10k", Bytes(ours10k.memory), Bytes(peer10k.memory),
      peer10k.memory / ours10k.memory, "");
  Row("memory held at the last row", "1M", Bytes(ours.memory), Bytes(peer.memory),
      peer.memory / ours.memory, ">= 10x");
  Row("go to a row by key", "10k", Time(ours10k.byKey), Time(peer10k.byKey),
      ours10k.byKey > 0 ? peer10k.byKey / ours10k.byKey : -1, "");
  Row("go to a row by key", "1M", Time(ours.byKey), Time(peer.byKey),
      ours.byKey > 0 ? peer.byKey / ours.byKey : -1, "");
  std::printf("\nopen to first row, 1M against 10k: sqldb %.2fx, peer %.2fx\n", ours.open / ours10k.open,
              peer.open / peer10k.open);
  std::printf("sqldb per move, 1M, in its parts: fetch (Move) %s, Show %s\n", Time(split.fetch).c_str(),
              Time(split.show).c_str());
  std::printf("per move, Qt's own setters alone (a hand-written show of rows read beforehand):\n"
              "  %s back to back, %s each after a fetch of the object (caches as a move leaves them)\n",
              Time(floor.hot).c_str(), Time(floor.afterFetch).c_str());
  std::printf("the same rows through the adapter alone (puts and holds as Show makes them, no object):\n"
              "  %s back to back, %s each after a fetch\n",
              Time(adapter.hot).c_str(), Time(adapter.afterFetch).c_str());
  return 0;
}
