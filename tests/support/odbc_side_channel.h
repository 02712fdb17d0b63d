// A plain ODBC connection beside sqldb, for test databases on servers: it
// runs the setup and the checks of a test without going through the code
// under test. Failures throw std::runtime_error with the driver's messages.
#pragma once

#if SQLDB_WITH_ODBC
#include <string>
#include <string_view>

namespace sqldb::testing {

class OdbcSideChannel {
 public:
  // what names the server in failures ("postgres", "mariadb").
  explicit OdbcSideChannel(std::string what) : what_(std::move(what)) {}
  ~OdbcSideChannel() { Disconnect(); }
  OdbcSideChannel(const OdbcSideChannel&) = delete;
  OdbcSideChannel& operator=(const OdbcSideChannel&) = delete;

  void Connect(const std::string& connection);
  void Disconnect();
  bool Connected() const { return connected_; }
  // Runs SQL; with first, the text of the first column of the first row
  // ("<null>" for Null, "<none>" without a row).
  void Run(std::string_view sql, std::string* first = nullptr);

 private:
  std::string what_;
  void* env_ = nullptr;
  void* dbc_ = nullptr;
  bool connected_ = false;
};

}  // namespace sqldb::testing
#endif  // SQLDB_WITH_ODBC
