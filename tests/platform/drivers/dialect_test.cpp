#include <gtest/gtest.h>

#include "platform/drivers/driver.h"

namespace sqldb::drivers {
namespace {

TEST(RewriteTopToLimitTest, Cases) {
  struct Case {
    std::u16string in, out;
  };
  const Case cases[] = {
      {u"Select Top 1 * From T Where A=1 Order By B", u"Select * From T Where A=1 Order By B Limit 1"},
      {u"select top 10 ID from T", u"select ID from T Limit 10"},
      {u"  SELECT TOP 5 a, b FROM T", u"  SELECT a, b FROM T Limit 5"},
      {u"Select Distinct Top 3 Name From T Order By Name", u"Select Distinct Name From T Order By Name Limit 3"},
      {u"Select Top 2 * From T;", u"Select * From T Limit 2;"},
      {u"Select Top 2 * From T ;  ", u"Select * From T Limit 2 ;  "},
      {u"Select Top (4) * From T", u"Select * From T Limit 4"},
      {u"Select Top 1 * From T -- the first", u"Select * From T Limit 1 -- the first"},
      {u"Select Top 1 * From T Where N='a;Top 2'", u"Select * From T Where N='a;Top 2' Limit 1"},
      {u"Delete From T; Select Top 1 * From T", u"Delete From T; Select * From T Limit 1"},
      // Unchanged.
      {u"Select * From T", u"Select * From T"},
      {u"Select Topic From T", u"Select Topic From T"},
      {u"Select Top 10 Percent * From T", u"Select Top 10 Percent * From T"},
      {u"Select Top n * From T", u"Select Top n * From T"},
      {u"Select Top 1", u"Select Top 1"},
      {u"Update T Set A=1", u"Update T Set A=1"},
      {u"Select * From (Select Top 1 * From T)", u"Select * From (Select Top 1 * From T)"},
      {u"", u""},
      {u"'unterminated", u"'unterminated"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(RewriteTopToLimit(c.in)), ToUtf8(c.out)) << ToUtf8(c.in);
}

}  // namespace
}  // namespace sqldb::drivers
