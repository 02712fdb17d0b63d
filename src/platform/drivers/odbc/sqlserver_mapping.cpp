#include "platform/drivers/odbc/sqlserver_mapping.h"

#include "platform/drivers/connection_string.h"
#include "sqldb/failure.h"

namespace sqldb::drivers::odbc {
namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Key comparison without regard to case or blanks ("User ID" == "userid").
std::u16string Canonical(std::u16string_view key) {
  std::u16string out;
  for (char16_t c : key)
    if (!IsSpace(c) && c != u'_') out += Lower(c);
  return out;
}

bool IsTrue(std::u16string_view value) {
  const std::u16string v = Canonical(value);
  return v == u"sspi" || v == u"true" || v == u"yes";
}

}  // namespace

std::vector<std::pair<std::u16string, std::u16string>> SplitConnectionString(std::u16string_view text) {
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  size_t i = 0;
  while (i < text.size()) {
    const size_t eq = text.find(u'=', i);
    const size_t semi = text.find(u';', i);
    if (eq == std::u16string_view::npos || (semi != std::u16string_view::npos && semi < eq)) {
      if (semi == std::u16string_view::npos) break;
      i = semi + 1;  // a part without '='
      continue;
    }
    std::u16string key(Trim(text.substr(i, eq - i)));
    size_t j = eq + 1;
    while (j < text.size() && IsSpace(text[j])) ++j;
    std::u16string value;
    if (j < text.size() && (text[j] == u'"' || text[j] == u'\'' || text[j] == u'{')) {
      const char16_t close = text[j] == u'{' ? u'}' : text[j];
      ++j;
      while (j < text.size()) {
        if (text[j] == close) {
          if (j + 1 < text.size() && text[j + 1] == close) {  // doubled: literal
            value += close;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        value += text[j++];
      }
      const size_t next = text.find(u';', j);
      i = next == std::u16string_view::npos ? text.size() : next + 1;
    } else {
      const size_t next = text.find(u';', j);
      const size_t end = next == std::u16string_view::npos ? text.size() : next;
      value = std::u16string(Trim(text.substr(j, end - j)));
      i = next == std::u16string_view::npos ? text.size() : next + 1;
    }
    if (!key.empty()) pairs.emplace_back(std::move(key), std::move(value));
  }
  return pairs;
}

bool IsSqlServerProviderString(std::u16string_view connectionString) {
  bool sqlServer = false;
  for (const auto& [key, value] : SplitConnectionString(connectionString)) {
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
  const auto pairs = SplitConnectionString(connectionString);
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
  if (Trim(server).empty())
    throw Failure(err::InvalidConnection, u"sqldb.ODBC",
                  u"The SQL Server connection string names no server: give it a Data Source.");
  if (Trim(driver).empty()) driver = std::u16string(kDefaultSqlServerDriver);

  // "host,port" names the port; "host\instance" is looked up by the driver.
  std::u16string host(Trim(server)), port = u"1433";
  if (host.starts_with(u"tcp:")) host = host.substr(4);
  const size_t comma = host.rfind(u',');
  if (comma != std::u16string::npos) {
    port = std::u16string(Trim(std::u16string_view(host).substr(comma + 1)));
    host = std::u16string(Trim(std::u16string_view(host).substr(0, comma)));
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
