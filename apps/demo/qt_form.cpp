// The Qt customer form: the form's widgets bound to clsSQLDB through the
// adapter, with the record navigator under them, and beside them a grid of
// the customers over the form's key list.
#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "customer_form.h"
#include "demo.h"
#include "sample_data.h"
#include "sqldb/qt/datasheet.h"
#include "sqldb/qt/key_list_model.h"
#include "sqldb/qt/qvariant_conversion.h"
#include "sqldb/qt/record_navigator.h"

namespace sqldb::demo {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void Step(const char* what, const qt::RecordNavigator& nav, const CustomerForm& form) {
  const QString position = nav.PositionText();
  std::printf("%-22s %-28s [%s] %s  %s\n", what, position.toUtf8().constData(),
              form.custNo->text().toUtf8().constData(), form.name->text().toUtf8().constData(),
              nav.StatusText().toUtf8().constData());
}

// The scripted walk of the screenshot: open, next, last, search, edit and
// save, and a new row with a key that is taken, which is refused. It runs on
// a scratch copy of the database: the user's file is left as it was.
void Walk(qt::RecordNavigator& nav, CustomerForm& form) {
  Step("open", nav, form);
  nav.Next();
  Step("next", nav, form);
  nav.Last();
  Step("last", nav, form);
  auto* search = nav.findChild<QLineEdit*>(QStringLiteral("txtSearch"));
  search->setText(QStringLiteral("C05"));  // the first key that begins so
  nav.Search(search->text());
  Step("search", nav, form);
  form.name->setText(QStringLiteral("陳美玲"));
  form.credit->setText(QStringLiteral("125000"));
  nav.Save();
  Step("edit and save", nav, form);
  nav.AddNew();
  form.custNo->setText(QStringLiteral("C0000001"));
  form.name->setText(QStringLiteral("新客戶"));
  form.city->setCurrentText(QStringLiteral("台中市"));
  nav.Save();
  Step("add a taken key", nav, form);
}

}  // namespace

int RunQtForm(int argc, char** argv, const std::string& path, std::string screenshot) {
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") ||
                       std::getenv("QT_QPA_PLATFORM");
  if (!display && screenshot.empty()) screenshot = "sqldb-demo.png";
  if (!screenshot.empty() && !std::getenv("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  try {
    ConnectionRef cn = OpenSample(path);
    std::string scratch;
    if (!screenshot.empty()) {
      // The walk saves a row: it works on a copy, removed afterwards.
      cn->Execute(u"PRAGMA wal_checkpoint(TRUNCATE)");
      cn->Close();
      scratch = (std::filesystem::temp_directory_path() /
                 ("sqldb-demo-walk-" + std::to_string(::getpid()) + ".db"))
                    .string();
      std::filesystem::copy_file(path, scratch, std::filesystem::copy_options::overwrite_existing);
      cn = Connection::Open(u"Data Source=" + FromUtf8(scratch));
    }
    struct RemoveScratch {
      const std::string& file;
      ConnectionRef& connection;
      ~RemoveScratch() {
        if (file.empty()) return;
        connection.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((file + suffix).c_str());
      }
    } removeScratch{scratch, cn};
    QApplication app(argc, argv);
    // Qt's own texts (a text box's menu: 復原, 剪下, 貼上) in the form's language.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_TW"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QApplication::installTranslator(&qtTexts);
    }

    clsSQLDB db;  // outlives the window: the navigator refers to it
    db.TableName(kTable);
    db.IDName(Variant(std::vector<Variant>{Variant(kKey)}));
    db.OrderClause(kKey);

    QWidget window;
    window.setWindowTitle(QStringLiteral("客戶資料[*] - sqldb"));
    auto* title = new QLabel(QStringLiteral("客戶資料"), &window);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    auto* form = new CustomerForm(&window);

    const auto started = Clock::now();
    if (!db.OpenRSObj(cn)) {
      std::fprintf(stderr, "%s\n", ToUtf8(db.GetErrMsg()).c_str());
      return 1;
    }
    form->Bind(db);
    db.Show();
    const double firstRow = Ms(started);
    const auto loading = Clock::now();
    db.GetAllID();
    const double keys = Ms(loading);
    form->FillCities(cn);
    db.Show();  // the city box shows the row's city among its items

    auto* splitter = new QSplitter(&window);
    auto* right = new QWidget(splitter);
    form->setParent(right);
    auto* nav = new qt::RecordNavigator(db, cn, right);
    nav->GuardClose();  // closing or quitting with unsaved changes asks first
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(6, 0, 0, 0);
    rightLayout->addWidget(form);
    rightLayout->addSpacing(6);
    rightLayout->addWidget(nav);
    rightLayout->addStretch(1);

    // The grid beside the form: every customer, the rows on its screen read
    // as it shows them; a click moves the form, the form's moves select.
    const auto gridStarted = Clock::now();
    auto* model = new qt::KeyListModel(
        db,
        {QStringLiteral("CustNo"), QStringLiteral("Name"), QStringLiteral("City"),
         QStringLiteral("Region"), QStringLiteral("Credit"), QStringLiteral("Since"),
         QStringLiteral("Grade"), QStringLiteral("Active")},
        &window);
    model->setHeaderData(6, Qt::Horizontal, QStringLiteral("等級"));
    model->setHeaderData(7, Qt::Horizontal, QStringLiteral("有效"));
    auto* sheet = new qt::Datasheet(*model, *nav, splitter);
    splitter->insertWidget(0, sheet);
    QHeaderView* columns = sheet->View()->horizontalHeader();
    const int widths[] = {86, 78, 64, 48, 82, 88, 44, 40};
    for (int c = 0; c < 8; ++c) columns->resizeSection(c, widths[c]);

    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(title);
    layout->addWidget(splitter, 1);
    window.resize(1400, std::max(window.sizeHint().height(), 560));
    splitter->setStretchFactor(0, 1);
    std::printf("first row shown in %.1f ms; %d keys loaded in %.0f ms\n", firstRow,
                db.GetRSCount(), keys);

    window.show();
    // The grid wide enough for its columns, the form the rest.
    const int gridWidth = sheet->View()->verticalHeader()->width() + columns->length() +
                          sheet->ScrollBar()->sizeHint().width() + 2 * sheet->View()->frameWidth() + 8;
    splitter->setSizes({gridWidth, std::max(400, splitter->width() - gridWidth)});
    QApplication::processEvents();  // laid out and painted: the grid's first screen read
    std::printf("grid: first screen of %d rows shown in %.1f ms\n", sheet->VisibleRows(),
                Ms(gridStarted));
    if (screenshot.empty()) return app.exec();
    Walk(*nav, *form);
    QApplication::processEvents();
    if (!window.grab().save(QString::fromStdString(screenshot))) {
      std::fprintf(stderr, "could not write %s\n", screenshot.c_str());
      return 1;
    }
    std::printf("screenshot: %s (the walk ran on a copy: %s is unchanged)\n", screenshot.c_str(),
                path.c_str());
    return 0;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "failure %d: %s\n", failure.Number(), failure.what());
    return 1;
  }
}

}  // namespace sqldb::demo
