// Blocks the ODBC drivers keep to the end of the process, which the leak
// checker of the sanitizer build would report as ours: psqlODBC 13.02 leaks
// a few hundred bytes of its own when the server drops a connection and when
// a statement it prepared on the server fails to run (a lock timeout), and
// MariaDB Connector/ODBC 3.1 a kilobyte each time unixODBC loads it again.
// Linked into every test binary that reaches a server (the driver's tests,
// the Qt tests).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:psqlodbcw.so\nleak:libmaodbc.so\n";
}
#endif
