// The demo: a customer form on the embedded SQLite sample database.
//
//   sqldb_demo [--console] [--screenshot FILE] [database-file]
//
// Without --console it opens the Qt form (where Qt is installed); with no
// display it walks the form on the offscreen platform and writes a
// screenshot (FILE, or sqldb-demo.png). The database defaults to
// sqldb-demo.db in the current folder and is generated on its first run.
#include <cstdio>
#include <cstring>
#include <string>

#include "demo.h"
#include "sample_data.h"

namespace sqldb::demo {

ConnectionRef OpenSample(const std::string& path) {
  ConnectionRef cn = Connection::Open(u"Data Source=" + FromUtf8(path));
  bool printed = false;
  EnsureSampleData(cn, kSampleRows, [&](int done, int total) {
    std::fprintf(stderr, "\rgenerating the sample customers: %d of %d", done, total);
    std::fflush(stderr);
    printed = true;
  });
  if (printed) std::fprintf(stderr, "\n");
  return cn;
}

}  // namespace sqldb::demo

int main(int argc, char** argv) {
  bool console = false;
  std::string screenshot;
  std::string path = "sqldb-demo.db";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--console") == 0) {
      console = true;
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fprintf(stderr, "usage: %s [--console] [--screenshot FILE] [database-file]\n", argv[0]);
      return 2;
    } else {
      path = argv[i];
    }
  }
#ifdef SQLDB_DEMO_WITH_QT
  if (!console) return sqldb::demo::RunQtForm(argc, argv, path, screenshot);
#else
  if (!console) std::fprintf(stderr, "built without Qt: the console form\n");
#endif
  return sqldb::demo::RunConsole(path);
}
