// libFuzzer target for connection strings: the generic parser, its
// redaction and value quoting, the keys of the embedded SQLite driver, and
// the mapping of ADO-style SQL Server strings to the SQL Server ODBC driver.
//
// The input is UTF-8. Properties checked: a value quoted with QuoteValue
// reads back as itself; a string parsed again from its redacted form has
// the same keys and values, passwords as ***; a password that occurs once
// in the input never appears in the text of a failure, nor in a redacted
// string or a message blanked with BlankSecret. The SQLite driver's reading
// of the keys runs on every string, its database made :memory: so that no
// file is touched: it either opens or refuses (3001 for a key it does not
// read), never naming the password. A sqldb::Failure is a fine outcome;
// anything else escaping is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/drivers/connection_string.h"
#include "platform/drivers/sqlite/sqlite_driver.h"
#if SQLDB_WITH_ODBC
#include "platform/drivers/odbc/sqlserver_mapping.h"
#endif
#include "sqldb/failure.h"

namespace {

using namespace sqldb;
using namespace sqldb::drivers;

size_t Occurrences(std::u16string_view haystack, std::u16string_view needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::u16string_view::npos; at = haystack.find(needle, at + 1))
    ++count;
  return count;
}

// The password of the string when it is distinctive enough to look for: at
// least four characters, present once in the whole input, and not part of
// another key (as a message names it, in quotes), of the names the SQLite
// driver lists when it refuses a key, or of another value as it is written
// back quoted (a value "a}b" is written "{a}}b}", which may spell
// a password "}}b" by chance).
std::u16string Secret(const ConnectionString& cs, std::u16string_view input) {
  for (const char16_t* key : {u"Password", u"Pwd"}) {
    const auto value = cs.Get(key);
    if (!value || value->size() < 4 || Occurrences(input, *value) != 1) continue;
    bool elsewhere = false;
    for (const auto& part : cs.Parts()) {
      if (SameKey(part.key, u"Pwd") || SameKey(part.key, u"Password")) continue;
      // A message that refuses a key names it in quotes.
      elsewhere = elsewhere || (u"'" + part.key + u"'").find(*value) != std::u16string::npos ||
                  QuoteValue(part.value).find(*value) != std::u16string::npos;
    }
    // The SQLite driver's refusals list the keys it reads ("Data Source",
    // ...): a password that their words spell ("ssing" in "FailIfMissing")
    // is not looked for.
    for (const char16_t* words : {u"The connection string key '' is not one of a SQLite database (Data "
                                  u"Source, Read Only, FailIfMissing, Busy Timeout, Shape Cache).",
                                  u"The connection string names no SQLite database",
                                  u"must be True or False, not"})
      elsewhere = elsewhere || std::u16string_view(words).find(*value) != std::u16string_view::npos;
    if (!elsewhere) return *value;
  }
  return {};
}

void CheckNoSecret(std::u16string_view text, std::u16string_view secret) {
  if (!secret.empty() && text.find(secret) != std::u16string_view::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::u16string text = FromUtf8(input);

  // A value of any content reads back as itself once quoted.
  try {
    const ConnectionString quoted = ConnectionString::Parse(u"Key=" + QuoteValue(text) + u";Next=1");
    if (quoted.Get(u"Key") != text || quoted.Get(u"Next") != u"1") std::abort();
  } catch (const Failure&) {
    std::abort();  // a quoted value always parses
  }

  std::u16string secret;
  try {
    const ConnectionString cs = ConnectionString::Parse(text);
    secret = Secret(cs, text);
    const std::u16string redacted = cs.Redacted();
    CheckNoSecret(redacted, secret);
    CheckNoSecret(RedactConnectionString(text), secret);
    const ConnectionString again = ConnectionString::Parse(redacted);
    if (again.Parts().size() != cs.Parts().size()) std::abort();
    for (size_t i = 0; i < cs.Parts().size(); ++i) {
      const auto& a = cs.Parts()[i];
      const auto& b = again.Parts()[i];
      const bool hidden = SameKey(a.key, u"Pwd") || SameKey(a.key, u"Password");
      if (!SameKey(a.key, b.key) || (hidden ? b.value != u"***" : a.value != b.value)) std::abort();
    }
  } catch (const Failure& failure) {
    CheckNoSecret(failure.Description(), secret);
  }
  CheckNoSecret(RedactConnectionString(text), secret);

  // The SQLite driver's keys, with the database in memory.
  try {
    const ConnectionString cs = ConnectionString::Parse(text);
    std::u16string memory = u"Data Source=:memory:";
    for (const auto& part : cs.Parts()) {
      std::u16string folded;  // as the driver matches keys: no blanks, any case
      for (char16_t c : part.key)
        if (c != u' ' && c != u'\t') folded += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
      if (folded == u"datasource" || folded == u"database") continue;
      memory += u";" + part.key + u"=" + QuoteValue(part.value);
    }
    try {
      (void)sqlite::Open(ConnectionString::Parse(memory), Settings{});
    } catch (const Failure& failure) {
      CheckNoSecret(failure.Description(), secret);
    }
  } catch (const Failure&) {
  }

#if SQLDB_WITH_ODBC
  // An ADO-style string is read leniently: that reading never fails.
  (void)ConnectionString::Parse(text, ConnectionString::Reading::Lenient);
  if (odbc::IsSqlServerProviderString(text)) {
    try {
      const odbc::OdbcTarget target = odbc::MapConnectionString(text);
      if (!target.password.empty()) {
        const std::u16string blanked = odbc::BlankSecret(target.connectionString, target.password);
        // A password that is part of the mark itself ("*") is found in it.
        const bool inMark = std::u16string_view(u"****").find(target.password) != std::u16string_view::npos;
        if (!inMark && blanked.find(target.password) != std::u16string::npos) std::abort();
      }
    } catch (const Failure& failure) {
      CheckNoSecret(failure.Description(), secret);
    }
  }
#endif
  return 0;
}
