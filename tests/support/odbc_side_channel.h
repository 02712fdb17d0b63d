// A plain ODBC connection beside sqldb, for test databases on servers: it
// runs the setup and the checks of a test without going through the code
// under test. Failures throw std::runtime_error with the driver's messages.
#pragma once

#if SQLDB_WITH_ODBC
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sqldb::testing {

class OdbcSideChannel {
 public:
  // what names the server in failures ("postgres", "mariadb").
  explicit OdbcSideChannel(std::string what)
      : what_(std::move(what)), utf8_(what_ == "mariadb") {}
  ~OdbcSideChannel() { Disconnect(); }
  OdbcSideChannel(const OdbcSideChannel&) = delete;
  OdbcSideChannel& operator=(const OdbcSideChannel&) = delete;

  void Connect(const std::string& connection);
  void Disconnect();
  bool Connected() const { return connected_; }
  // Runs SQL; with first, the text of the first column of the first row
  // ("<null>" for Null, "<none>" without a row).
  void Run(std::string_view sql, std::string* first = nullptr);
  // The text of the first column of every row ("<null>" for Null).
  std::vector<std::string> Column(std::string_view sql);

  // A value of a row as the database gave it: its text (none for Null) and
  // the ODBC type of its column.
  struct Value {
    std::optional<std::string> text;
    short sqlType = 0;
  };
  // The columns of the first row; nothing without a row.
  std::optional<std::vector<Value>> FirstRow(std::string_view sql);
  // Runs sql with the texts bound to its '?' placeholders, in order, as
  // texts of no declared type (UTF-16, or UTF-8 bytes with utf8Texts: MariaDB
  // Connector/ODBC stores some UTF-16 texts with a stray byte); the text of
  // the first column of the first row, or "<null>" / "<none>".
  std::string FirstWith(std::string_view sql, const std::vector<std::optional<std::string>>& texts,
                        bool utf8Texts);

 private:
  void* NewStatement(std::string_view sql);
  std::string what_;
  bool utf8_;  // texts read as the session's UTF-8 bytes (MariaDB)
  void* env_ = nullptr;
  void* dbc_ = nullptr;
  bool connected_ = false;
};

}  // namespace sqldb::testing
#endif  // SQLDB_WITH_ODBC
