// Names the host wrote, as each database reads them.
#include "platform/drivers/identifiers.h"

#include <gtest/gtest.h>

#include "platform/drivers/odbc/odbc_dialect.h"
#include "sqldb/failure.h"

namespace sqldb::drivers {
namespace {

TEST(Identifiers, AHostNameIsQuotedOnlyWhereItNeedsIt) {
  NameRules standard;
  NameRules brackets;
  brackets.open = u'[';
  brackets.close = u']';
  NameRules lower;
  lower.fold = NameRules::Fold::Lower;
  NameRules none;
  none.open = none.close = 0;
  struct Case {
    const NameRules* rules;
    std::u16string name, expected;
  } cases[] = {
      {&standard, u"Customer", u"Customer"},
      {&standard, u"客戶", u"客戶"},
      {&standard, u"Key", u"\"Key\""},
      {&standard, u"ORDER", u"\"ORDER\""},
      {&lower, u"Order", u"\"order\""},  // what PostgreSQL makes of Order unquoted
      {&lower, u"Customer", u"Customer"},
      {&brackets, u"User", u"[User]"},
      {&brackets, u"dbo.Order", u"dbo.[Order]"},
      {&brackets, u"a-b", u"[a-b]"},
      {&standard, u"my-table", u"\"my-table\""},
      {&standard, u"2024sales", u"\"2024sales\""},
      {&standard, u"#temp", u"#temp"},
      {&standard, u"a\"b", u"a\"b"},  // a quote inside: the host's own
      // Quoted by the host: as written.
      {&lower, u"\"Order\"", u"\"Order\""},
      {&brackets, u"[Order Details]", u"[Order Details]"},
      {&standard, u"\"My Schema\".Key", u"\"My Schema\".\"Key\""},
      {&standard, u"`a``b`", u"`a``b`"},
      // The host's SQL: as written.
      {&standard, u"Customer c", u"Customer c"},
      {&standard, u"Orders o Join Lines l On o.ID = l.ID", u"Orders o Join Lines l On o.ID = l.ID"},
      {&standard, u"(Select * From T) x", u"(Select * From T) x"},
      {&standard, u"dbo..Order", u"dbo..Order"},
      {&standard, u"Key,Name", u"Key,Name"},
      {&none, u"Key", u"Key"},
      {&standard, u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuoteHostName(c.name, *c.rules), c.expected) << ToUtf8(c.name);
  EXPECT_EQ(QuoteCatalogName(u"Order", lower), u"\"Order\"");  // a catalog's name keeps its case
  EXPECT_EQ(QuoteCatalogName(u"name", lower), u"name");
}

TEST(Identifiers, ReservedWordsInAnyLetterCase) {
  for (const char16_t* word : {u"abort", u"Key", u"ORDER", u"user", u"zerofill", u"Limit", u"top"})
    EXPECT_TRUE(IsReservedWord(word)) << ToUtf8(word);
  for (const char16_t* word : {u"Name", u"Customer", u"CustNo", u"ID", u"keys_", u"", u"客戶"})
    EXPECT_FALSE(IsReservedWord(word)) << ToUtf8(word);
}

#if SQLDB_WITH_ODBC
TEST(Identifiers, EachOdbcServerQuotesItsOwnWay) {
  using odbc::Dialect;
  using odbc::NameRulesOf;
  EXPECT_EQ(QuoteHostName(u"Key", NameRulesOf(Dialect::SqlServer, u"\"", 4)), u"[Key]");
  EXPECT_EQ(QuoteHostName(u"Key", NameRulesOf(Dialect::PostgreSQL, u"\"", 2)), u"\"key\"");
  // Another server: the quote and the letter case it reports.
  EXPECT_EQ(QuoteHostName(u"Key", NameRulesOf(Dialect::Other, u"`", 4)), u"`Key`");
  EXPECT_EQ(QuoteHostName(u"Key", NameRulesOf(Dialect::Other, u"\"", 1)), u"\"KEY\"");
  EXPECT_EQ(QuoteHostName(u"Key", NameRulesOf(Dialect::Other, u" ", 4)), u"Key");
}
#endif

}  // namespace
}  // namespace sqldb::drivers
