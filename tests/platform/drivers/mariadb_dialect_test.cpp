// MariaDB's rules in the ODBC driver that need no server: literals under
// either reading of a backslash, names, error numbers, declared defaults,
// column types and the found-rows option of the connection string.
#if SQLDB_WITH_ODBC
#include "platform/drivers/odbc/mariadb_dialect.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace sqldb::drivers::odbc {
namespace {

TEST(MariaDbDialect, ComesFromTheDbmsName) {
  EXPECT_EQ(DialectFromDbmsName(u"MariaDB"), Dialect::MariaDB);
  EXPECT_EQ(DialectFromDbmsName(u"MySQL"), Dialect::MariaDB);
  EXPECT_TRUE(RewritesTop(Dialect::MariaDB));
}

// What MariaDB reads back from each literal, by its own rules: with
// backslash escapes, '\x' is x for most x (\0 \n \r \t \b \Z stand for
// control characters; \% and \_ keep their backslash) and '' is a quote;
// without them, only '' means anything.
std::u16string ReadAsMariaDb(std::u16string_view literal, bool backslashEscapes) {
  EXPECT_GE(literal.size(), 2u);
  EXPECT_EQ(literal.front(), u'\'');
  EXPECT_EQ(literal.back(), u'\'');
  std::u16string out;
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    const char16_t c = literal[i];
    if (c == u'\'') {
      EXPECT_EQ(literal[i + 1], u'\'') << "a quote that ends the literal early";
      out += u'\'';
      ++i;
    } else if (c == u'\\' && backslashEscapes) {
      EXPECT_LT(i + 2, literal.size()) << "a backslash that escapes the closing quote";
      const char16_t e = literal[++i];
      out += e == u'0' ? u'\0' : e == u'n' ? u'\n' : e;
    } else {
      out += c;
    }
  }
  return out;
}

TEST(MariaDbDialect, TextsReadBackAsWrittenUnderEitherSqlMode) {
  const std::u16string texts[] = {
      u"a\\b",
      u"end\\",
      u"x\\' Or 1=1 -- ",
      u"x\\'; DROP TABLE t; --",
      u"\\\\'",
      u"O'Neil",
      u"''",
      u"\\",
      u"台北\\",
      u"𠀀'\\",
      u"",
      u"\\0\\n",
      u"%_\\%",
  };
  for (const bool escapes : {true, false}) {
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(ToUtf8(text) + (escapes ? " (backslash escapes)" : " (NO_BACKSLASH_ESCAPES)"));
      const std::u16string literal = MariaDbLiteral(Variant(text), escapes);
      EXPECT_EQ(ReadAsMariaDb(literal, escapes), text) << ToUtf8(literal);
    }
  }
  EXPECT_EQ(MariaDbLiteral(Variant(u"a\\b"), true), u"'a\\\\b'");
  EXPECT_EQ(MariaDbLiteral(Variant(u"a\\b"), false), u"'a\\b'");
  // U+0000: \0 where backslashes escape; refused where they do not.
  const std::u16string nul(u"B\0x", 3);
  EXPECT_EQ(MariaDbLiteral(Variant(nul), true), u"'B\\0x'");
  EXPECT_EQ(ReadAsMariaDb(MariaDbLiteral(Variant(nul), true), true), nul);
  try {
    MariaDbLiteral(Variant(nul), false);
    ADD_FAILURE() << "U+0000 was written without escapes";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::InvalidArgument);
    EXPECT_NE(f.Description().find(u"U+0000"), std::u16string::npos);
  }
  EXPECT_THROW(MariaDbLiteral(Variant(std::u16string(1, char16_t{0xD800})), true), Failure);
  // Other values in their standard forms.
  EXPECT_EQ(MariaDbLiteral(Variant(int32_t{-7}), true), u"'-7'");
  EXPECT_EQ(MariaDbLiteral(Variant(1.5), true), u"'1.5'");
  EXPECT_EQ(MariaDbLiteral(Variant(true), true), u"'1'");
  EXPECT_EQ(MariaDbLiteral(Variant::Null(), true), u"Null");
  EXPECT_EQ(MariaDbLiteral(Variant(DateValue{DateSerialFromParts(2024, 2, 1, 10, 20, 30)}), true),
            u"'2024-02-01 10:20:30'");
}

TEST(MariaDbDialect, ReadsTheSqlMode) {
  EXPECT_TRUE(MariaDbBackslashEscapes(u"STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO"));
  EXPECT_TRUE(MariaDbBackslashEscapes(u""));
  EXPECT_FALSE(MariaDbBackslashEscapes(u"STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES"));
  EXPECT_FALSE(MariaDbBackslashEscapes(u"no_backslash_escapes"));
}

TEST(MariaDbDialect, QuotesEveryNameInBackticks) {
  const NameRules rules = MariaDbNameRules();
  struct Case {
    std::u16string_view name, catalog, host;
  };
  const Case cases[] = {
      {u"Desc", u"`Desc`", u"`Desc`"},
      {u"CustNo", u"`CustNo`", u"`CustNo`"},
      {u"a`b", u"`a``b`", u"a`b"},  // the host's own quotes: its SQL
      {u"品名規格", u"`品名規格`", u"`品名規格`"},
      {u"a#b", u"`a#b`", u"`a#b`"},  // '#' would begin a comment
      {u"@v", u"`@v`", u"`@v`"},
      {u"shop.Customer", u"`shop.Customer`", u"`shop`.`Customer`"},
      {u"`Order`", u"```Order```", u"`Order`"},
      {u"say \"hi\"", u"`say \"hi\"`", u"say \"hi\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteCatalogName(c.name, rules), c.catalog) << ToUtf8(std::u16string(c.name));
    EXPECT_EQ(QuoteHostName(c.name, rules), c.host) << ToUtf8(std::u16string(c.name));
  }
  // The rules the driver takes for MariaDB, whatever quote the server names.
  EXPECT_EQ(QuoteHostName(u"Key", NameRulesOf(Dialect::MariaDB, u"\"", 4)), u"`Key`");
}

TEST(MariaDbDialect, ClassifiesItsErrorNumbers) {
  struct Case {
    std::u16string_view state;
    int32_t native;
    std::u16string_view message;
    DiagKind kind;
  };
  const Case cases[] = {
      {u"23000", 1062, u"Duplicate entry 'C01' for key 'PRIMARY'", DiagKind::DuplicateKey},
      {u"23000", 1586, u"Duplicate entry 'x' for key 'name'", DiagKind::DuplicateKey},
      {u"23000", 1451, u"Cannot delete or update a parent row: a foreign key constraint fails",
       DiagKind::Other},
      {u"HY000", 1205, u"Lock wait timeout exceeded; try restarting transaction", DiagKind::Locked},
      {u"40001", 1213, u"Deadlock found when trying to get lock; try restarting transaction",
       DiagKind::Conflict},
      {u"40001", 0, u"WSREP detected deadlock/conflict and aborted the transaction",
       DiagKind::Conflict},
      {u"08S01", 2013, u"Lost connection to server during query", DiagKind::ConnectionLost},
      {u"HY000", 2006, u"Server has gone away", DiagKind::ConnectionLost},
      {u"70100", 1927, u"Connection was killed", DiagKind::ConnectionLost},
      {u"08S01", 1047, u"WSREP has not yet prepared node for application use",
       DiagKind::ConnectionLost},
      {u"42000", 1064, u"You have an error in your SQL syntax", DiagKind::Other},
      {u"42S02", 1146, u"Table 'forms.nosuch' doesn't exist", DiagKind::Other},
      {u"HY000", 4025, u"CONSTRAINT `AgeRange` failed for `forms`.`Region`", DiagKind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.message));
    EXPECT_EQ(ClassifyDiagnostic(c.state, c.native, c.message, Dialect::MariaDB), c.kind);
  }
  // The numbers are MariaDB's own: SQL Server's 1205 is its deadlock victim,
  // which the general rules do not read as MariaDB's.
  EXPECT_EQ(ClassifyDiagnostic(u"HY000", 1062, u"x", Dialect::SqlServer), DiagKind::Other);
}

TEST(MariaDbDialect, ParsesDefaultsAsItsCatalogWritesThem) {
  struct Case {
    std::optional<std::u16string_view> def;
    Variant value;
    std::u16string_view expression;
  };
  const Case cases[] = {
      {u"'N/A'", Variant(u"N/A"), u""},
      {u"'it''s'", Variant(u"it's"), u""},
      {u"'a\\\\b'", Variant(u"a\\b"), u""},
      {u"''", Variant(u""), u""},
      {u"'散客'", Variant(u"散客"), u""},
      {u"'NULL'", Variant(u"NULL"), u""},
      {u"NULL", Variant(), u""},  // a nullable column without a default of its own
      {std::nullopt, Variant(), u""},
      {u"2", Variant(int32_t{2}), u""},
      {u"-1.50", Variant(-1.5), u""},
      {u"current_timestamp()", Variant(), u"current_timestamp()"},
      {u"(1 + 1)", Variant(), u"1 + 1"},
      {u"b'1'", Variant(), u"b'1'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.def ? ToUtf8(*c.def) : "<none>");
    const ParsedDefault parsed = ParseColumnDefault(Dialect::MariaDB, c.def);
    EXPECT_TRUE(parsed.value == c.value)
        << ToUtf8(parsed.value.IsText() ? parsed.value.Text() : u"(not text)");
    EXPECT_EQ(ToUtf8(parsed.expression), ToUtf8(c.expression));
    EXPECT_FALSE(parsed.autoIncrement);
  }
}

TEST(MariaDbDialect, ReadsTextsInCharactersAndSignedTinyIntsWider) {
  EXPECT_EQ(MariaDbColumnType(SQL_VARCHAR, false), SQL_WVARCHAR);
  EXPECT_EQ(MariaDbColumnType(SQL_CHAR, false), SQL_WCHAR);
  EXPECT_EQ(MariaDbColumnType(SQL_LONGVARCHAR, false), SQL_WLONGVARCHAR);
  EXPECT_EQ(MariaDbColumnType(SQL_TINYINT, false), SQL_SMALLINT);
  EXPECT_EQ(MariaDbColumnType(SQL_TINYINT, true), SQL_TINYINT);
  EXPECT_EQ(MariaDbColumnType(SQL_INTEGER, true), SQL_BIGINT);
  EXPECT_EQ(MariaDbColumnType(SQL_INTEGER, false), SQL_INTEGER);
  EXPECT_EQ(MariaDbColumnType(SQL_TYPE_TIMESTAMP, false), SQL_TYPE_TIMESTAMP);
}

TEST(MariaDbDialect, AddsTheFoundRowsOptionKeepingTheHostsFlags) {
  struct Case {
    std::u16string_view in;
    bool names;  // the string names MariaDB's (or MySQL's) driver
    bool has;    // found rows already asked for
    std::u16string_view out;
  };
  const Case cases[] = {
      {u"Driver={MariaDB Unicode};Server=h;PWD=p", true, false,
       u"Driver={MariaDB Unicode};Server=h;PWD=p;OPTION=2;"},
      {u"Driver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so;Server=h;", true, false,
       u"Driver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so;Server=h;OPTION=2;"},
      {u"Driver={MySQL ODBC 8.0 Unicode Driver};OPTION=8;Server=h", true, false,
       u"Driver={MySQL ODBC 8.0 Unicode Driver};OPTION=8;Server=h;OPTION=10;"},
      {u"Driver={MariaDB};Options=67108864;", true, false,
       u"Driver={MariaDB};Options=67108864;OPTION=67108866;"},
      {u"Driver={MariaDB};OPTION=3", true, true, u"Driver={MariaDB};OPTION=3;OPTION=3;"},
      {u"Driver={MariaDB};OPTION=2;OPTION=0", true, false,
       u"Driver={MariaDB};OPTION=2;OPTION=0;OPTION=2;"},
      {u"DSN=forms", false, false, u"DSN=forms;OPTION=2;"},
      {u"Driver={PostgreSQL Unicode};Server=h", false, false,
       u"Driver={PostgreSQL Unicode};Server=h;OPTION=2;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.in));
    EXPECT_EQ(NamesMariaDbDriver(c.in), c.names);
    EXPECT_EQ(HasFoundRowsOption(c.in), c.has);
    EXPECT_EQ(ToUtf8(WithFoundRowsOption(c.in)), ToUtf8(c.out));
    EXPECT_TRUE(HasFoundRowsOption(WithFoundRowsOption(c.in)));
  }
}

}  // namespace
}  // namespace sqldb::drivers::odbc
#endif  // SQLDB_WITH_ODBC
