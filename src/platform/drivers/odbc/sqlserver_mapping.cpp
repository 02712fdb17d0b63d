#include "platform/drivers/odbc/sqlserver_mapping.h"

#include "platform/drivers/connection_string.h"
#include "sqldb/failure.h"

namespace sqldb::drivers::odbc {
namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Key comparison without regard to case or blanks ("User ID" == "userid").
std::u16string Canonical(std::u16string_view key) {
  std::u16string out;
  for (char16_t c : key)
    if (!IsConnectionBlank(c) && c != u'_') out += Lower(c);
  return out;
}

bool IsTrue(std::u16string_view value) {
  const std::u16string v = Canonical(value);
  return v == u"sspi" || v == u"true" || v == u"yes";
}

// The parts as an ADO-style string is read: leniently.
std::vector<ConnectionString::Part> Parts(std::u16string_view text) {
  return ConnectionString::Parse(text, ConnectionString::Reading::Lenient).Parts();
}

}  // namespace

bool IsSqlServerProviderString(std::u16string_view connectionString) {
  bool sqlServer = false;
  for (const auto& [key, value] : Parts(connectionString)) {
    const std::u16string k = Canonical(key);
    if (k == u"driver" || k == u"dsn") return false;
    if (k == u"provider") {
      const std::u16string v = Canonical(value);
      // Any provider named SQL... is SQL Server's (SQLOLEDB, SQLNCLI11, ...).
      sqlServer = v.starts_with(u"sql") || v.starts_with(u"msoledbsql");
    }
  }
  return sqlServer;
}

OdbcTarget MapConnectionString(std::u16string_view connectionString,
                               std::u16string_view defaultSqlServerDriver) {
  OdbcTarget target;
  const auto pairs = Parts(connectionString);
  if (!IsSqlServerProviderString(connectionString)) {
    target.connectionString = std::u16string(connectionString);
    for (const auto& [key, value] : pairs) {
      const std::u16string k = Canonical(key);
      if (k == u"pwd" || k == u"password") target.password = value;
    }
    return target;
  }

  std::u16string server, database, user, driver(defaultSqlServerDriver), extra;
  bool integrated = false;
  for (const auto& [key, value] : pairs) {
    const std::u16string k = Canonical(key);
    if (k == u"datasource" || k == u"server" || k == u"address" || k == u"addr" || k == u"networkaddress") {
      server = value;
    } else if (k == u"initialcatalog" || k == u"database") {
      database = value;
    } else if (k == u"userid" || k == u"uid" || k == u"user") {
      user = value;
    } else if (k == u"password" || k == u"pwd") {
      target.password = value;
    } else if (k == u"integratedsecurity" || k == u"trustedconnection") {
      integrated = IsTrue(value);
    } else if (k == u"odbcdriver") {
      driver = value;
    } else if (k == u"applicationname" || k == u"app") {
      extra += u";APP=" + QuoteValue(value);
    }
    // Provider, Persist Security Info and other OLE DB keys mean nothing to ODBC.
  }
  if (TrimBlanks(server).empty())
    throw Failure(err::InvalidConnection, u"sqldb.ODBC",
                  u"The SQL Server connection string names no server: give it a Data Source.");
  if (TrimBlanks(driver).empty()) driver = std::u16string(kDefaultSqlServerDriver);

  // "host,port" names the port; "host\instance" is looked up by the driver.
  std::u16string host(TrimBlanks(server)), port = u"1433";
  if (host.starts_with(u"tcp:")) host = host.substr(4);
  const size_t comma = host.rfind(u',');
  if (comma != std::u16string::npos) {
    port = std::u16string(TrimBlanks(std::u16string_view(host).substr(comma + 1)));
    host = std::u16string(TrimBlanks(std::u16string_view(host).substr(0, comma)));
  }
  if (host == u"." || host == u"(local)") host = u"localhost";
  const bool instance = host.find(u'\\') != std::u16string::npos && comma == std::u16string::npos;

  std::u16string out = u"Driver=";
  out += driver.front() == u'{' || driver.find(u'/') != std::u16string::npos ? driver : u"{" + driver + u"}";
  out += u";Server=" + QuoteValue(host);
  if (!instance) out += u";Port=" + QuoteValue(port);
  if (!database.empty()) out += u";Database=" + QuoteValue(database);
  if (integrated) {
    out += u";Trusted_Connection=Yes";
  } else {
    if (!user.empty()) out += u";Uid=" + QuoteValue(user);
    if (!target.password.empty()) out += u";Pwd=" + QuoteValue(target.password);
  }
  out += u";TDS_Version=7.4;ClientCharset=UTF-8" + extra;
  target.connectionString = std::move(out);
  target.sqlServerMapped = true;
  return target;
}

std::u16string BlankSecret(std::u16string text, std::u16string_view secret) {
  if (secret.empty()) return text;
  for (size_t at = text.find(secret); at != std::u16string::npos; at = text.find(secret, at + 4))
    text.replace(at, secret.size(), u"****");
  return text;
}

}  // namespace sqldb::drivers::odbc
