// The Qt customer form: the form's widgets bound to clsSQLDB through the
// adapter, with the record navigator under them.
#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QLineEdit>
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

    auto* nav = new qt::RecordNavigator(db, cn, &window);
    nav->GuardClose();  // closing or quitting with unsaved changes asks first
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(title);
    layout->addWidget(form);
    layout->addSpacing(6);
    layout->addWidget(nav);
    window.resize(620, window.sizeHint().height());
    std::printf("first row shown in %.1f ms; %d keys loaded in %.0f ms\n", firstRow,
                db.GetRSCount(), keys);

    if (screenshot.empty()) {
      window.show();
      return app.exec();
    }
    window.show();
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
