/*
 * Checks that TableOfStatement finds the single table a Select reads from, and returns an empty
 * string when there is no such table or more than one source.
 */
#include <gtest/gtest.h>

#include "platform/recordset/base_table.h"
#include "sqldb/failure.h"

namespace sqldb::detail {
namespace {

TEST(BaseTable, TheOneTableAStatementReadsFrom) {
  // Names come back without brackets or quotes but keep their case and any prefix, as in
  // dbo.Orders. A From inside parentheses or a string literal does not count: extract(year from d)
  // still gives t, and 'From x' gives nothing.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Select * From Orders", u"Orders"},
      {u"select a, b from orders where a = 'x, y' order by b", u"orders"},
      {u"Select Top 5 * From [Order Details] o Where o.id > 3", u"Order Details"},
      {u"Select * From \"my table\"", u"my table"},
      {u"Select * From dbo.Orders", u"dbo.Orders"},
      {u"Select count(*) From t Group By x", u"t"},
      {u"Select extract(year from d) From t", u"t"},
      {u"Select * From t Where id In (Select id From u)", u"t"},
      {u"Select * From 客戶", u"客戶"},
      {u"Select * From a, b", u""},
      {u"Select * From a Join b On a.id = b.id", u""},
      {u"Select * From a Inner Join b On a.id = b.id", u""},
      {u"Select * From (Select * From t) x", u""},
      {u"Select * From a Union Select * From b", u""},
      {u"Select 1", u""},
      {u"Select * From", u""},
      {u"Select 'From x' As y", u""},
      {u"", u""},
      {u"Select * From [unclosed", u"unclosed"},
      {u"Select ) From t", u""},
  };
  for (const auto& [statement, table] : cases)
    EXPECT_EQ(TableOfStatement(statement), table) << ToUtf8(statement);
}

}  // namespace
}  // namespace sqldb::detail
