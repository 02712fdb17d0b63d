// The grid beside the form (Datasheet over KeyListModel over clsSQLDB)
// against QSqlTableModel in a QTableView, on the same SQLite file with the
// same columns, at one and ten million customers, in one run. Prints one
// table with the ratios (peer / ours).
//
//   sqldb_grid_bench [--quick]          --quick: one million rows only
//
// Both views show the same rows on the same screen (the peer's rows as
// high as ours, striped as ours). Figures, each timed to the screen
// painted (repaint of the view):
//   first screen     the grid made and shown on the form with its key list
//                    loaded (the form's own OpenRSObj + GetAllID is printed
//                    beside it); the peer's model selected and its view shown
//   last screen      from a fresh open, the last rows on the screen: our
//                    scroll bar to its end; the peer fetches until it has
//                    every row (the only way its view reaches the end)
//   middle screen    the same for the row in the middle
//   memory           the C heap in use (glibc's mallinfo2: Qt's, SQLite's
//                    and ours alike) after scrolling the whole table top to
//                    bottom, over what it was before the grid (or the peer)
//                    was made; ours at 10%, 50% and 100% of the way, to show
//                    it flat; the key list's own memory printed beside it
//   sort             a click on a column that is not the key: the first
//                    screen sorted by Name (no index) and by City (indexed);
//                    then the last screen of the sorted rows
// The peer's fetching stops at kPeerCap of heap (ten million rows would
// need about nine gigabytes): its figures then say how far it got.
//
// The databases (the demo's customers) are generated once into $TMPDIR (or
// /tmp), with a progress line, and reused by later runs and by
// sqldb_qt_bench.
#include <malloc.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "peer_bench_support.h"
#include "sample_data.h"
#include "sqldb/qt/datasheet.h"
#include "sqldb/qt/key_list_model.h"
#include "sqldb/qt/record_navigator.h"
#include "sqldb/sqldb.h"

namespace {

using sqldb::bench::Clock;
using sqldb::bench::DatabaseFile;
using sqldb::bench::HeapInUse;
using sqldb::bench::Median;
using sqldb::bench::Seconds;
constexpr int64_t kPeerCap = int64_t{4} << 30;  // bytes of heap the peer may take
constexpr int kWidth = 900;
constexpr int kHeight = 600;

constexpr int kRuns = 5;  // the median of five for the quick figures

// Ends the run when a step did not show what it should: its figure would lie.
void Expect(bool shown, const char* what) {
  if (shown) return;
  std::fprintf(stderr, "\nthe benchmark's check failed: %s\n", what);
  std::exit(1);
}

// Reads the whole table once, so that neither side meets a cold file.
void Warm(const std::string& path) {
  auto cn = sqldb::Connection::Open(u"Data Source=" + sqldb::FromUtf8(path));
  cn->Execute(u"Select Sum(Length(Name) + Length(City) + Credit) From Customer");
  cn->Execute(u"Select Count(*) From Customer Indexed By CustomerCity Where City > ''");
  cn->Execute(u"Select Count(*) From Customer Where CustNo > ''");  // the key's index
}

const QStringList kColumns = {QStringLiteral("CustNo"), QStringLiteral("Name"),
                              QStringLiteral("City"),   QStringLiteral("Region"),
                              QStringLiteral("Credit"), QStringLiteral("Since"),
                              QStringLiteral("Active"), QStringLiteral("Grade")};

void Paint(QWidget* view) {
  view->repaint();
  QApplication::processEvents();
}

struct Figures {
  double formOpen = 0;     // OpenRSObj + GetAllID (ours only)
  double keyMemory = 0;    // the key list's bytes (ours only)
  double first = 0;
  double last = 0;
  double middle = 0;
  double memory = 0;
  double memory10 = 0, memory50 = 0;
  double scroll = 0;       // seconds to scroll the whole table
  double sortName = 0;
  double sortCity = 0;
  double sortedLast = 0;   // after the sort by City, the last screen of it
  // How far the peer got when its heap reached the cap (rows; 0: not capped).
  int64_t middleCapped = 0;
  int64_t lastCapped = 0;
  int64_t sortedCapped = 0;
};

// --- Ours ------------------------------------------------------------------------

struct OurGrid {
  explicit OurGrid(const std::string& path)
      : cn(sqldb::Connection::Open(u"Data Source=" + sqldb::FromUtf8(path))) {}
  // The form: first key, its row, then the whole key list.
  void OpenForm() {
    db = std::make_unique<sqldb::clsSQLDB>();
    db->TableName(sqldb::demo::kTable);
    db->IDName(sqldb::Variant(std::vector<sqldb::Variant>{sqldb::Variant(sqldb::demo::kKey)}));
    db->OrderClause(sqldb::demo::kKey);
    Expect(db->OpenRSObj(cn) && db->GetAllID(), "our form opens");
    // The form's navigator, which the grid follows (its window not shown:
    // the figures are the grid's).
    formWindow = std::make_unique<QWidget>();
    navigator = new sqldb::qt::RecordNavigator(*db, cn, formWindow.get());
  }
  void OpenGrid() {
    window = std::make_unique<QWidget>();
    model = new sqldb::qt::KeyListModel(*db, kColumns, window.get());
    sheet = new sqldb::qt::Datasheet(*model, *navigator, window.get());
    sheet->resize(kWidth, kHeight);
    window->resize(kWidth, kHeight);
    window->show();
    Paint(sheet->View()->viewport());
  }
  void Close() {
    window.reset();
    formWindow.reset();
    db.reset();
  }
  void ScrollTo(int row) {
    sheet->ScrollBar()->setValue(row);
    Paint(sheet->View()->viewport());
  }
  std::string TopKey() const {
    return sheet->View()->model()->data(sheet->View()->model()->index(0, 0)).toString().toStdString();
  }
  // What a paint of the screen asks of the model: every cell's text and state.
  void AskScreen() const {
    const QAbstractItemModel* m = sheet->View()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      for (int c = 0; c < m->columnCount(); ++c) {
        const QModelIndex at = m->index(r, c);
        for (int role : {Qt::DisplayRole, Qt::CheckStateRole, Qt::TextAlignmentRole, Qt::ForegroundRole})
          (void)m->data(at, role);
      }
    }
  }

  sqldb::ConnectionRef cn;
  std::unique_ptr<sqldb::clsSQLDB> db;
  std::unique_ptr<QWidget> formWindow;
  std::unique_ptr<QWidget> window;
  sqldb::qt::RecordNavigator* navigator = nullptr;
  sqldb::qt::KeyListModel* model = nullptr;
  sqldb::qt::Datasheet* sheet = nullptr;
};

// The key at a 0-based row of the key order, as the database orders it
// (at ten million the keys outgrow their seven digits: C10000000 sorts
// before C1000001).
std::string KeyAt(const std::string& path, int row) {
  static std::map<std::pair<std::string, int>, std::string> known;
  auto& key = known[{path, row}];
  if (key.empty()) {
    auto cn = sqldb::Connection::Open(u"Data Source=" + sqldb::FromUtf8(path));
    auto rs = cn->Execute(u"Select CustNo From Customer Order By CustNo Limit 1 Offset " +
                          sqldb::FromUtf8(std::to_string(row)));
    key = sqldb::ToUtf8(rs->GetField(sqldb::Variant(int32_t{0})).Value().ToText());
  }
  return key;
}

Figures MeasureOurs(const std::string& path, int rows) {
  Figures f;
  OurGrid grid(path);
  malloc_trim(0);
  const int64_t beforeForm = HeapInUse();
  f.formOpen = Seconds([&] { grid.OpenForm(); });
  f.keyMemory = static_cast<double>(HeapInUse() - beforeForm);

  grid.OpenGrid();
  Expect(grid.TopKey() == KeyAt(path, 0), "our first screen shows the first key");
  const int visible = grid.sheet->VisibleRows();

  f.last = Median(kRuns, [&] { grid.window.reset(); grid.OpenGrid(); },
                  [&] { grid.ScrollTo(rows - visible); });
  Expect(grid.TopKey() == KeyAt(path, rows - visible), "our last screen shows the last keys");

  f.middle = Median(kRuns, [&] { grid.window.reset(); grid.OpenGrid(); },
                    [&] { grid.ScrollTo(rows / 2); });
  Expect(grid.TopKey() == KeyAt(path, rows / 2), "our middle screen shows the middle key");
  grid.window.reset();

  // The whole table, top to bottom, a page of the model (64 rows) at a time:
  // every cell on the screen asked of the view's model at each step (what
  // a paint asks), the screen painted at every 16th step; every row is
  // read, every page passes through the cache.
  malloc_trim(0);
  const int64_t before = HeapInUse();
  grid.OpenGrid();
  const int step = 64;
  f.scroll = Seconds([&] {
    for (int top = 0, n = 0; top < rows; top += step, ++n) {
      if (n % 16 == 0) {
        grid.ScrollTo(top);
      } else {
        grid.sheet->ScrollBar()->setValue(top);
        grid.AskScreen();
      }
      if (top >= rows / 10 && f.memory10 == 0) f.memory10 = static_cast<double>(HeapInUse() - before);
      if (top >= rows / 2 && f.memory50 == 0) f.memory50 = static_cast<double>(HeapInUse() - before);
    }
    grid.ScrollTo(rows - visible);
  });
  f.memory = static_cast<double>(HeapInUse() - before);
  Expect(grid.TopKey() == KeyAt(path, rows - visible), "our scroll ends on the last keys");

  // A click on the label of Name, then of City: the first screen sorted.
  const int name = grid.model->ColumnOf(u"Name");
  const int city = grid.model->ColumnOf(u"City");
  f.sortName = Seconds([&] {
    grid.model->sort(name, Qt::AscendingOrder);
    Paint(grid.sheet->View()->viewport());
  });
  f.sortCity = Seconds([&] {
    grid.model->sort(city, Qt::AscendingOrder);
    Paint(grid.sheet->View()->viewport());
  });
  Expect(grid.model->SortColumn() == city && grid.sheet->TopRow() == 0, "our sort shows its first screen");
  f.sortedLast = Seconds([&] { grid.ScrollTo(rows - visible); });
  Expect(grid.sheet->TopRow() == rows - visible, "our sorted grid shows its last screen");
  grid.Close();
  return f;
}

// --- The peer: QSqlTableModel in a QTableView ---------------------------------------

struct PeerGrid {
  explicit PeerGrid(const std::string& path) {
    static int n = 0;
    name = QStringLiteral("grid-peer%1").arg(++n);
    auto database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(QString::fromStdString(path));
    Expect(database.open(), "the peer's database opens");
  }
  ~PeerGrid() {
    Close();
    QSqlDatabase::removeDatabase(name);
  }
  void Open() {
    model = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database(name));
    model->setTable(QStringLiteral("Customer"));
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->setSort(0, Qt::AscendingOrder);
    Expect(model->select(), "the peer's model selects");
    view = std::make_unique<QTableView>();
    // The same rows on the same screen as ours, striped as ours.
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
    view->setAlternatingRowColors(true);
    view->setModel(model.get());
    // The same columns: the table's rows hold Memo too, not shown.
    for (int c = 0; c < model->columnCount(); ++c) {
      if (!kColumns.contains(model->record().fieldName(c))) view->setColumnHidden(c, true);
    }
    view->resize(kWidth, kHeight);
    view->show();
    Paint(view->viewport());
  }
  // Fetches until the model holds `rows` rows (or every row), or its heap
  // reaches the cap.
  // Returns 0, or the rows it held when it stopped at the cap.
  int64_t FetchTo(int rows, int64_t base) {
    int round = 0;
    while (model->rowCount() < rows && model->canFetchMore()) {
      model->fetchMore();
      if (++round % 64 == 0 && HeapInUse() - base > kPeerCap) return model->rowCount();
    }
    return 0;
  }
  void Close() {
    view.reset();
    model.reset();
  }
  std::string TopKey() const {
    const QModelIndex top = view->indexAt(QPoint(4, 4));
    return model->data(model->index(top.row(), 0)).toString().toStdString();
  }

  QString name;
  int rowHeight = 0;
  std::unique_ptr<QSqlTableModel> model;
  std::unique_ptr<QTableView> view;
};

Figures MeasurePeer(const std::string& path, int rows, int rowHeight) {
  Figures f;
  PeerGrid grid(path);
  grid.rowHeight = rowHeight;
  grid.Open();
  Expect(grid.TopKey() == KeyAt(path, 0), "the peer's first screen shows the first key");
  grid.Close();

  malloc_trim(0);
  const int64_t before = HeapInUse();
  grid.Open();
  f.middle = Seconds([&] {
    f.middleCapped = grid.FetchTo(rows / 2 + 1, before);
    if (f.middleCapped == 0) {
      QApplication::processEvents();  // the rows fetched laid out
      grid.view->scrollTo(grid.model->index(rows / 2, 0), QAbstractItemView::PositionAtTop);
      Paint(grid.view->viewport());
    }
  });
  Expect(f.middleCapped > 0 || grid.TopKey() == KeyAt(path, rows / 2), "the peer's middle screen shows the middle key");
  grid.Close();

  malloc_trim(0);
  const int64_t base = HeapInUse();
  grid.Open();
  f.last = Seconds([&] {
    f.lastCapped = grid.FetchTo(rows, base);
    if (f.lastCapped == 0) {
      grid.view->scrollToBottom();
      Paint(grid.view->viewport());
    }
  });
  Expect(f.lastCapped > 0 || grid.model->rowCount() == rows, "the peer holds every row at its end");
  // Scrolled through: every row fetched and held (or as many as the cap allowed).
  f.memory = static_cast<double>(HeapInUse() - base);
  grid.Close();

  grid.Open();
  const int name = grid.model->fieldIndex(QStringLiteral("Name"));
  const int city = grid.model->fieldIndex(QStringLiteral("City"));
  f.sortName = Seconds([&] {
    grid.model->setSort(name, Qt::AscendingOrder);
    Expect(grid.model->select(), "the peer's sorted model selects");
    Paint(grid.view->viewport());
  });
  f.sortCity = Seconds([&] {
    grid.model->setSort(city, Qt::AscendingOrder);
    Expect(grid.model->select(), "the peer's sorted model selects");
    Paint(grid.view->viewport());
  });
  malloc_trim(0);
  const int64_t sortedBase = HeapInUse();
  f.sortedLast = Seconds([&] {
    f.sortedCapped = grid.FetchTo(rows, sortedBase);
    if (f.sortedCapped == 0) {
      grid.view->scrollToBottom();
      Paint(grid.view->viewport());
    }
  });
  Expect(f.sortedCapped > 0 || grid.model->rowCount() == rows, "the peer's sorted model reaches its end");
  grid.Close();
  return f;
}

// The first screens of both, timed in turns (ours, the peer's, ours, ...),
// so that the load of a shared machine falls on both alike.
void MeasureFirstScreens(const std::string& path, int rowHeight, Figures& ours, Figures& peer) {
  OurGrid mine(path);
  mine.OpenForm();
  PeerGrid theirs(path);
  theirs.rowHeight = rowHeight;
  std::vector<double> a, b;
  for (int i = 0; i < 2 * kRuns - 1; ++i) {
    a.push_back(Seconds([&] { mine.OpenGrid(); }));
    mine.window.reset();
    b.push_back(Seconds([&] { theirs.Open(); }));
    theirs.Close();
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  ours.first = a[a.size() / 2];
  peer.first = b[b.size() / 2];
  mine.Close();
}

// --- Printing ------------------------------------------------------------------------

std::string Time(double s) {
  char b[32];
  if (s >= 1) {
    std::snprintf(b, sizeof b, "%.2f s", s);
  } else if (s >= 1e-3) {
    std::snprintf(b, sizeof b, "%.1f ms", s * 1e3);
  } else {
    std::snprintf(b, sizeof b, "%.0f us", s * 1e6);
  }
  return b;
}

std::string Bytes(double b) {
  char s[32];
  std::snprintf(s, sizeof s, "%.1f MiB", b / (1024.0 * 1024.0));
  return s;
}

void Row(const char* what, const std::string& rows, const std::string& ours, const std::string& peer,
         double ratio, const char* target) {
  char r[32];
  if (ratio > 0) {
    std::snprintf(r, sizeof r, ratio >= 100 ? "%.0fx" : "%.1fx", ratio);
  } else {
    std::snprintf(r, sizeof r, "n/a");
  }
  std::printf("%-34s %-4s %12s %22s %9s   %s\n", what, rows.c_str(), ours.c_str(), peer.c_str(), r,
              target);
}

std::string Label(int rows) { return rows >= 1000000 ? std::to_string(rows / 1000000) + "M" : std::to_string(rows); }

// A figure the peer did not reach: how far it got at the cap.
std::string Capped(const std::string& text, int64_t reached) {
  if (reached == 0) return text;
  char b[64];
  std::snprintf(b, sizeof b, "> %s (at %.1fM)", text.c_str(), static_cast<double>(reached) / 1e6);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<int> sizes = {sqldb::demo::kSampleRows};
  if (!quick) sizes.push_back(sqldb::demo::kSampleRows * 10);
  std::vector<std::string> files;
  for (int rows : sizes) files.push_back(DatabaseFile(rows));

  struct Run {
    int rows;
    Figures ours, peer;
  };
  int rowHeight = 0;
  {
    // Fonts, glyphs and styles are loaded by whoever shows text first: both
    // sides show a screen once before anything is timed.
    OurGrid ours(files[0]);
    ours.OpenForm();
    ours.OpenGrid();
    rowHeight = ours.sheet->View()->verticalHeader()->defaultSectionSize();
    ours.Close();
    PeerGrid peer(files[0]);
    peer.rowHeight = rowHeight;
    peer.Open();
    peer.Close();
  }
  std::vector<Run> runs;
  for (size_t i = 0; i < sizes.size(); ++i) {
    std::fprintf(stderr, "%s rows: ours...", Label(sizes[i]).c_str());
    Warm(files[i]);
    Run run{sizes[i], MeasureOurs(files[i], sizes[i]), {}};
    std::fprintf(stderr, " the peer...");
    Warm(files[i]);
    run.peer = MeasurePeer(files[i], sizes[i], rowHeight);
    MeasureFirstScreens(files[i], rowHeight, run.ours, run.peer);
    std::fprintf(stderr, " done\n");
    runs.push_back(run);
  }

  std::printf("\nThe grid beside the form, Datasheet + KeyListModel over clsSQLDB beside QSqlTableModel +"
              " QTableView\n(same file, same 8 columns, same rows on a %dx%d screen, offscreen; ratio = peer / ours)\n\n",
              kWidth, kHeight);
  std::printf("%-34s %-4s %12s %22s %9s   %s\n", "figure", "rows", "sqldb", "QSqlTableModel", "ratio",
              "target");
  for (const Run& r : runs) {
    const std::string n = Label(r.rows);
    const Figures& o = r.ours;
    const Figures& p = r.peer;
    Row("first screen (key list loaded)", n, Time(o.first), Time(p.first), p.first / o.first,
        "< 50 ms at 10M");
    Row("first screen, form opened too", n, Time(o.formOpen + o.first), Time(p.first),
        p.first / (o.formOpen + o.first), "");
    Row("last screen, from a fresh open", n, Time(o.last), Capped(Time(p.last), p.lastCapped),
        p.last / o.last, "< 50 ms at 10M");
    Row("middle screen, from a fresh open", n, Time(o.middle), Capped(Time(p.middle), p.middleCapped),
        p.middle / o.middle, "");
    Row("memory after scrolling it all", n, Bytes(o.memory), Capped(Bytes(p.memory), p.lastCapped),
        p.memory / o.memory, "flat in rows scrolled");
    Row("sort by Name (no index)", n, Time(o.sortName), Time(p.sortName), p.sortName / o.sortName, "");
    Row("sort by City (indexed)", n, Time(o.sortCity), Time(p.sortCity), p.sortCity / o.sortCity, "");
    Row("sort by City, then its last screen", n, Time(o.sortCity + o.sortedLast),
        Capped(Time(p.sortCity + p.sortedLast), p.sortedCapped), (p.sortCity + p.sortedLast) / (o.sortCity + o.sortedLast), "");
  }
  std::printf("\n");
  for (const Run& r : runs) {
    const Figures& o = r.ours;
    std::printf("%s rows, ours: the form's OpenRSObj + GetAllID %s, its key list %s; grid memory "
                "after 10%% / 50%% / 100%% of the scroll: %s / %s / %s; the whole table scrolled a "
                "page at a time in %s (%.0f us a page)\n",
                Label(r.rows).c_str(), Time(o.formOpen).c_str(), Bytes(o.keyMemory).c_str(),
                Bytes(o.memory10).c_str(), Bytes(o.memory50).c_str(), Bytes(o.memory).c_str(),
                Time(o.scroll).c_str(), o.scroll * 1e6 / (r.rows / 64.0));
    if (r.peer.lastCapped > 0) {
      const double part = static_cast<double>(r.rows) / static_cast<double>(r.peer.lastCapped);
      std::printf("%s rows, peer: stopped at %.1fM rows with %s of heap (the cap); all of it would"
                  " take about %s and %s\n",
                  Label(r.rows).c_str(), static_cast<double>(r.peer.lastCapped) / 1e6,
                  Bytes(r.peer.memory).c_str(), Time(r.peer.last * part).c_str(),
                  Bytes(r.peer.memory * part).c_str());
    }
  }
  return 0;
}
