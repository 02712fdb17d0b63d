/*
 * Checks the rewriting of SQL on its text alone, with no database: Select Top becomes a closing
 * Limit, and ShapeQuery swaps the literals of a Where condition for question marks and hands them
 * back as a list. A ShapeMemo is then given a statement with its shaped form and must recognise
 * later statements that differ only in their literals. ShapeQuery serves as the reference for the
 * memo: whatever Match accepts must have the same text and literals as a full shaping of that
 * statement.
 */
#include <gtest/gtest.h>

#include "platform/drivers/dialect.h"
#include "platform/drivers/driver.h"

namespace sqldb::drivers {
namespace {

TEST(RewriteTopToLimitTest, Cases) {
  struct Case {
    std::u16string in, out;
  };
  // The Limit goes behind the last token of the statement but before a closing semicolon or line
  // comment; behind the dashes it would be part of the comment. Only a whole number after Top,
  // bare or in parentheses, is rewritten, and only outside a subquery. Top words inside a quoted
  // text are left alone, and a Select after another statement is still found.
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

namespace sqldb::drivers::dialect {
namespace {

TEST(ShapeQueryTest, TakesOutLiteralsOfTheWhereCondition) {
  struct Case {
    std::string in;
    std::string shaped;  // empty: not shaped
    // The literals taken out, in order, written as SQL and joined by single blanks.
    std::string literals;
  };
  // Only literals between Where and the next clause are taken out: the 'k' in the select list and
  // the numbers after Order By, Group By and Limit stay. A minus sign stays in the text, so -3
  // becomes -? with the literal 3. A statement is refused as a whole when it already has
  // parameters, holds a subquery in its condition, has a second statement, or contains a literal
  // that is neither a plain text nor an integer that fits, such as 1.5 or a number of twenty
  // digits.
  const Case cases[] = {
      {"Select * From T Where ID='7'", "Select * From T Where ID=?", "'7'"},
      {"Select * From T Where ID = 'it''s' And N = 42 Order By 1", "Select * From T Where ID = ? And N = ? Order By 1",
       "'it''s' 42"},
      {"Select a, 'k' From T Where a In (1, 2) Limit 5", "Select a, 'k' From T Where a In (?, ?) Limit 5", "1 2"},
      {"Select * From T Where Name Like '中%' Group By 1", "Select * From T Where Name Like ? Group By 1", "'中%'"},
      {"Select * From T Where [a'b] = 1 And \"c'd\" = 2 -- 'x'", "Select * From T Where [a'b] = ? And \"c'd\" = ? -- 'x'",
       "1 2"},
      {"Select * From (Select 1 As a) s Where a = 1", "Select * From (Select 1 As a) s Where a = ?", "1"},
      {"Select * From T Where a = -3;", "Select * From T Where a = -?;", "3"},
      // A text right before a digit stays: "?1" would be a parameter of its own.
      {"Select N From T Where Name Like '%s'1Or N In (1, 10)", "Select N From T Where Name Like '%s'1Or N In (?, ?)",
       "1 10"},
      // Not shaped.
      {"Select * From T", "", ""},
      {"Select 'x' From T Order By 1", "", ""},
      {"Select * From T Where a In (Select 1)", "", ""},
      {"Select * From T Where a In (Values (1))", "", ""},
      {"Select * From T Where a = ?", "", ""},
      {"Select * From T Where a = :p Or b = 1", "", ""},
      {"Select * From T Where a = 1; Delete From T", "", ""},
      {"Select * From T Where b = x'01'", "", ""},
      {"Select * From T Where b = 1.5", "", ""},
      {"Select * From T Where b = 99999999999999999999", "", ""},
      {"Update T Set a = 1 Where b = 2", "", ""},
      {"Select * From T Where ID='''", "", ""},  // unterminated: SQLite refuses it as written
      {"Select * From T Where ID=[x", "", ""},
      {"Select * From T Where #N = 1", "", ""},  // #N is a parameter for SQLite
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    ShapedQuery shaped;
    const bool ok = ShapeQuery(c.in, shaped);
    // An empty shaped text in the table stands for a refusal, so it also gives the expected return
    // value.
    EXPECT_EQ(ok, !c.shaped.empty());
    if (!ok) continue;
    EXPECT_EQ(shaped.text, c.shaped);
    std::string literals;
    for (const auto& l : shaped.literals) {
      if (!literals.empty()) literals += ' ';
      if (l.isText) {
        literals += '\'';
        // The literal's text comes without its quoting, so each quote is doubled again here: it's
        // is written as 'it''s' before the comparison.
        for (char ch : l.text) literals += ch == '\'' ? std::string("''") : std::string(1, ch);
        literals += '\'';
      } else {
        literals += std::to_string(l.integer);
      }
    }
    EXPECT_EQ(literals, c.literals);
  }
}

// A statement of the remembered shape is shaped by comparison alone, and
// exactly as ShapeQuery would shape it; any other is left to ShapeQuery.
TEST(ShapeMemoTest, MatchesOnlyStatementsOfTheSameShape) {
  struct Case {
    std::string remembered;
    std::string next;
    bool matches;
  };
  // A literal may change its length, even to nothing, but not its kind: 7 does not match where '7'
  // was. The text around the literals must agree up to the very end, so an added semicolon or
  // condition is refused. In '7'' Or ''1'='1' the doubled quotes belong to the literal, which ends
  // after the 1; the rest, ='1', is not in the remembered text.
  const Case cases[] = {
      {"Select * From T Where ID='7'", "Select * From T Where ID='8'", true},
      {"Select * From T Where ID='7'", "Select * From T Where ID='it''s'", true},
      {"Select * From T Where ID='7'", "Select * From T Where ID=''", true},
      {"Select * From T Where K1='G001' And K2='項目-001'", "Select * From T Where K1='G002' And K2='項目-010'", true},
      {"Select * From T Where ID = 'a' And N = 42 Order By 1", "Select * From T Where ID = 'bb' And N = 7 Order By 1", true},
      {"Select * From T Where ID='7'", "Select * From T Where ID='7' Or 1=1", false},
      {"Select * From T Where ID='7'", "Select * From T Where ID='7'' Or ''1'='1'", false},
      {"Select * From T Where ID='7'", "Select * From T Where ID=7", false},
      {"Select * From T Where ID='7'", "Select * From T Where ID='8", false},
      {"Select * From T Where ID='7'", "Select * From T Where ID='7';", false},
      {"Select * From T Where ID='7'", "Select * From T Where ID='7'1", false},
      {"Select * From T Where ID='7'", "Select * From U Where ID='7'", false},
      {"Select * From T Where N = 42", "Select * From T Where N = 7x", false},
      {"Select * From T Where N = 42", "Select * From T Where N = 99999999999999999999", false},
      {"Select * From T Where N = 42", "Select * From T Where N = 4.2", false},
      {"Select * From T Where N = 42", "Select * From T Where N = 'x'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remembered + " / " + c.next);
    ShapedQuery first;
    ASSERT_TRUE(ShapeQuery(c.remembered, first));
    // A new memo for each case, so that no match can come from the shape of an earlier one.
    ShapeMemo memo;
    memo.Remember(c.remembered, first);
    ShapedQuery matched;
    EXPECT_EQ(memo.Match(c.next, matched), c.matches);
    // The statement's UTF-16 text is matched as its UTF-8 text is.
    ASSERT_TRUE(memo.PlainPieces());
    ShapedQuery wide;
    EXPECT_EQ(memo.Match(std::u16string_view(FromUtf8(c.next)), wide), c.matches);
    if (!c.matches) continue;
    EXPECT_EQ(wide.text, matched.text);
    // The sizes must agree before the loop, which indexes both lists.
    ASSERT_EQ(wide.literals.size(), matched.literals.size());
    for (size_t i = 0; i < wide.literals.size(); ++i) {
      EXPECT_EQ(wide.literals[i].isText, matched.literals[i].isText);
      EXPECT_EQ(wide.literals[i].text, matched.literals[i].text);
      EXPECT_EQ(wide.literals[i].integer, matched.literals[i].integer);
    }
    // Shaping the accepted statement in full gives the reference the memo's result must equal.
    ShapedQuery shaped;
    ASSERT_TRUE(ShapeQuery(c.next, shaped));
    EXPECT_EQ(matched.text, shaped.text);
    ASSERT_EQ(matched.literals.size(), shaped.literals.size());
    for (size_t i = 0; i < shaped.literals.size(); ++i) {
      EXPECT_EQ(matched.literals[i].isText, shaped.literals[i].isText);
      EXPECT_EQ(matched.literals[i].text, shaped.literals[i].text);
      EXPECT_EQ(matched.literals[i].integer, shaped.literals[i].integer);
    }
  }
  // A memo that remembers nothing refuses even a statement that could be shaped, in both
  // encodings.
  ShapeMemo empty;
  ShapedQuery out;
  EXPECT_FALSE(empty.Match("Select * From T Where ID='7'", out));
  EXPECT_FALSE(empty.Match(std::u16string_view(u"Select * From T Where ID='7'"), out));
}

// The UTF-16 match is only for a remembered text that is ASCII around its
// literals, and leaves a literal with U+0000 (where SQLite's UTF-8 text
// would end) to the full reading.
TEST(ShapeMemoTest, Utf16TextIsMatchedOnlyWhereItReadsAsItsUtf8Text) {
  ShapedQuery first;
  ASSERT_TRUE(ShapeQuery("Select * From T Where ID='7'", first));
  ShapeMemo memo;
  memo.Remember("Select * From T Where ID='7'", first);
  ShapedQuery out;
  // The length is given because a view made from the pointer alone would stop at the U+0000. The
  // 30 units are 26 up to and including the opening quote, then a, U+0000, b and the closing
  // quote.
  EXPECT_FALSE(memo.Match(std::u16string_view(u"Select * From T Where ID='a\0b'", 30), out));
  // A surrogate pair and a lone half are both accepted here; the literal must come out just as
  // ToUtf8 converts the same text.
  EXPECT_TRUE(memo.Match(std::u16string_view(u"Select * From T Where ID='\U0001F600\xD800'"), out));
  EXPECT_EQ(out.literals[0].text, ToUtf8(u"\U0001F600\xD800"));
  EXPECT_FALSE(memo.PiecesHold("top"));
  // The search ignores letter case: the remembered text has From.
  EXPECT_TRUE(memo.PiecesHold("FROM"));

  const std::string chinese = "Select 1 As 項 From T Where ID='7'";
  ASSERT_TRUE(ShapeQuery(chinese, first));
  // This shape takes the place of the first one. Its column name 項 lies outside the literal, so
  // the pieces are no longer plain ASCII and the UTF-16 match refuses even the identical
  // statement, while the UTF-8 match still takes it.
  memo.Remember(chinese, first);
  EXPECT_FALSE(memo.PlainPieces());
  EXPECT_FALSE(memo.Match(std::u16string_view(FromUtf8(chinese)), out));
  EXPECT_TRUE(memo.Match(std::string_view(chinese), out));
}

}  // namespace
}  // namespace sqldb::drivers::dialect
