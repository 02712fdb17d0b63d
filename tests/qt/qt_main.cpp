// The Qt suites run inside one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
// psqlODBC 13.02 leaks a few hundred bytes of its own when a statement it
// prepared on the server fails to run (a lock timeout, as the navigator's
// tests hold one, or a dropped connection); the leak is inside the driver.
extern "C" const char* __lsan_default_suppressions() { return "leak:psqlodbcw.so\n"; }
#endif

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
