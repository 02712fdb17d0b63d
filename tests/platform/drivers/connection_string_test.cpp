/*
 * Checks how connection strings are parsed, looked up and redacted, and which driver OpenDriver
 * chooses from one. Parse either gives an object whose Get finds values by key or throws a
 * Failure, and the failure text must not carry parts of the string, since that could hold a
 * password. The OpenDriver cases build on the same key and value syntax; what they expect for
 * strings with a Driver, DSN or Provider key depends on SQLDB_WITH_ODBC.
 */
#include "platform/drivers/connection_string.h"

#include <gtest/gtest.h>

#include "platform/drivers/driver.h"

namespace sqldb::drivers {
namespace {

TEST(ConnectionStringTest, ParsesKeysAndValues) {
  struct Case {
    std::u16string text;
    std::u16string key;
    std::optional<std::u16string> value;
  };
  // Keys match in any letter case and the last duplicate wins: A=1;A=2 gives 2. Inside quotes or
  // braces a semicolon is data and a doubled closing mark stands for one. A key with nothing after
  // the equals sign gives an empty value, a missing key gives nullopt.
  const Case cases[] = {
      {u"Data Source=a.db", u"data source", u"a.db"},
      {u"  DATA SOURCE  =  a.db  ;", u"Data Source", u"a.db"},
      {u";;Data Source=a.db;;", u"Data Source", u"a.db"},
      {u"Pwd=\"a;b \"\"c\"\"\";User=x", u"pwd", u"a;b \"c\""},
      {u"Pwd={x;}}y};User=x", u"PWD", u"x;}y"},
      {u"Pwd={x;}}y};User=x", u"user", u"x"},
      {u"A=1;A=2", u"a", u"2"},
      {u"A=", u"a", u""},
      {u"Data Source=數據.db", u"Data Source", u"數據.db"},
      {u"A=1", u"B", std::nullopt},
      {u"", u"A", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    EXPECT_EQ(ConnectionString::Parse(c.text).Get(c.key), c.value);
  }
}

TEST(ConnectionStringTest, MalformedStringsFailWithoutRepeatingThem) {
  for (const std::u16string text : {u"Data Source=a;secret", u"=x", u"Pwd=\"open", u"Pwd={x}y"}) {
    SCOPED_TRACE(ToUtf8(text));
    try {
      ConnectionString::Parse(text);
      ADD_FAILURE() << "parsed";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::InvalidArgument);
      EXPECT_EQ(f.Description().find(u"secret"), std::u16string::npos);
      EXPECT_EQ(f.Description().find(u"open"), std::u16string::npos);
    }
  }
}

TEST(ConnectionStringTest, RedactedHidesPasswords) {
  const std::u16string redacted =
      ConnectionString::Parse(u"Provider=SQLOLEDB;User ID=sa;Password=top;PWD={x;y}").Redacted();
  EXPECT_EQ(redacted.find(u"top"), std::u16string::npos) << ToUtf8(redacted);
  // The braced value holds a semicolon: a redaction that cut there would leave y} behind.
  EXPECT_EQ(redacted, u"Provider=SQLOLEDB;User ID=sa;Password=***;PWD=***");
  EXPECT_EQ(RedactConnectionString(u"Pwd=\"unterminated"), u"(connection string not shown)");
  // A value that needs wrapping reads back the same.
  const auto again = ConnectionString::Parse(ConnectionString::Parse(u"A={x;}}y}").Redacted());
  // Redacted has to wrap x;}y again, or the second Parse would end the value at the semicolon.
  EXPECT_EQ(again.Get(u"A"), u"x;}y");
}

TEST(OpenDriverTest, SqlServerAndOdbcStringsAreNotSqlite) {
  const Settings settings;
  // The last string shows that a Provider key rules out SQLite, even with SQLite as its value.
  for (const std::u16string text :
       {u"Driver={PostgreSQL Unicode};Server=h;Pwd=hush", u"DSN=pg;PWD=hush",
        u"Provider=SQLOLEDB;Data Source=srv;Password=hush", u"Provider=SQLite;Data Source=:memory:;Pwd=hush"}) {
    SCOPED_TRACE(ToUtf8(text));
    try {
      OpenDriver(text, settings);
      ADD_FAILURE() << "opened";
    } catch (const Failure& f) {
#if SQLDB_WITH_ODBC
      EXPECT_EQ(f.Number(), err::ProviderFailed);  // ODBC found no server
#else
      EXPECT_EQ(f.Number(), 3706);
#endif
      EXPECT_EQ(f.Description().find(u"hush"), std::u16string::npos) << f.what();
    }
  }
}

TEST(OpenDriverTest, DataSourceOrDatabaseOpensSqlite) {
  const Settings settings;
  EXPECT_EQ(OpenDriver(u"Data Source=:memory:", settings)->DbmsName(), u"SQLite");
  EXPECT_EQ(OpenDriver(u"database = :memory: ; Busy Timeout = 10", settings)->DbmsName(), u"SQLite");
  EXPECT_THROW(OpenDriver(u"Data Source=:memory:;Busy Timeout=soon", settings), Failure);
  EXPECT_THROW(OpenDriver(u"User=x", settings), Failure);
  EXPECT_THROW(OpenDriver(u"Data Source=/no/such/dir/x.db", settings), ProviderFailure);
}

}  // namespace
}  // namespace sqldb::drivers
