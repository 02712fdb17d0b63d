#include "source/sql_composition.h"

#include <gtest/gtest.h>

#include "sqldb/failure.h"

namespace sqldb::detail {
namespace {

Variant Keys(std::vector<std::u16string> names) {
  std::vector<Variant> elements;
  for (auto& n : names) elements.emplace_back(n);
  return Variant(std::move(elements));
}

TEST(SqlComposition, KeyListStatement) {
  struct Case {
    std::vector<std::u16string> keys;
    std::u16string table, where, order, expected;
  } cases[] = {
      {{u"ID"}, u"T", u"", u"", u"Select ID From T Order By ID"},
      {{u"ID"}, u"T", u"", u"Name", u"Select ID From T Order By Name"},
      {{u"CustNo", u"Branch"}, u"Customer", u"Active=1", u"",
       u"Select CustNo,Branch From Customer Where Active=1 Order By CustNo,Branch"},
      {{u"ID"}, u"T", u"A=1 And Price>100", u"Price  Desc",
       u"Select ID From T Where A=1 And Price>100 Order By Price  Desc"},
      {{}, u"T", u"", u"", u"Select  From T Order By "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildKeyListSql(c.table, JoinKeys(Keys(c.keys)), c.where, c.order), c.expected);
  }
  EXPECT_THROW(JoinKeys(Variant(u"ID")), Failure);
  const NameWriter bracket = [](const std::u16string& name) { return u"[" + name + u"]"; };
  EXPECT_EQ(JoinKeys(Keys({u"Key", u"Code"}), bracket), u"[Key],[Code]");
}

TEST(SqlComposition, OtherStatementForms) {
  EXPECT_EQ(WholeRowSql(u"T", u"A=1", u"B"), u"Select * From T Where A=1 Order By B");
  EXPECT_EQ(WholeRowSql(u"T", u"", u""), u"Select * From T");
  EXPECT_EQ(FirstRowSql(u"T", u"", u"B"), u"Select Top 1 * From T Order By B");
  EXPECT_EQ(CurrentRowSql(u"T", u"Active=1 And ID='7'"), u"Select * From T Where Active=1 And ID='7'");
  EXPECT_EQ(CurrentRowSql(u"T", u"   "), u"Select * From T");
}

// Key values never go into the text: each is a placeholder, its value
// handed on to be bound; a Null is looked for with Is Null.
TEST(SqlComposition, KeyTermsBindTheirValues) {
  const std::vector<std::u16string> two = {u"CustNo", u"Branch"};
  struct Case {
    std::u16string start;
    std::vector<Variant> values;
    std::u16string expected;
    size_t bound;
  } cases[] = {
      {u"", {Variant(u"C01"), Variant(u"N")}, u"CustNo=? And Branch=?", 2},
      {u"(A=1 Or A=2)",
       {Variant(u"x'; --"), Variant(u"N")},
       u"(A=1 Or A=2) And CustNo=? And Branch=?",
       2},
      {u"", {Variant::Null(), Variant(int32_t{7})}, u"CustNo Is Null And Branch=?", 1},
      {u"", {Variant::Null(), Variant::Null()}, u"CustNo Is Null And Branch Is Null", 0},
  };
  for (const auto& c : cases) {
    std::u16string criteria = c.start;
    std::vector<Variant> params;
    AppendKeyTerms(criteria, two, c.values.data(), params);
    EXPECT_EQ(criteria, c.expected);
    ASSERT_EQ(params.size(), c.bound);
    for (size_t i = 0, k = 0; i < c.values.size(); ++i) {
      if (!c.values[i].IsNull()) {
        EXPECT_EQ(params[k++], c.values[i]);
      }
    }
  }
}

// A filter joined with another condition keeps its own parentheses: what
// it holds never reaches past them.
TEST(SqlComposition, FiltersStandInTheirOwnParentheses) {
  struct Case {
    std::u16string filter, expected;
  } kept[] = {
      {u"A=1 Or A=2", u"(A=1 Or A=2)"},
      {u"(A=1) Or (B=2)", u"((A=1) Or (B=2))"},
      {u"Name = ')' Or [x)] = 1", u"(Name = ')' Or [x)] = 1)"},
      {u"A=1 -- only the first", u"(A=1 -- only the first\n)"},
      {u"A=1 /* ) */", u"(A=1 /* ) */)"},
  };
  for (const auto& c : kept) EXPECT_EQ(Parenthesized(c.filter), c.expected) << ToUtf8(c.filter);
  for (const std::u16string refused :
       {u"A=1) Or (1=1", u"(A=1", u"Name = 'x", u"A=1 /* x", u"[A=1", u")("}) {
    try {
      Parenthesized(refused);
      ADD_FAILURE() << ToUtf8(refused);
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), err::InvalidArgument) << ToUtf8(refused);
      EXPECT_NE(f.Description().find(refused), std::u16string::npos) << f.what();
    }
  }
  EXPECT_EQ(JoinFilters(u"A=1 Or A=2", u"B=1 Or B=2", true), u"(A=1 Or A=2) And (B=1 Or B=2)");
  EXPECT_EQ(JoinFilters(u"A=1 Or A=2", u"", true), u"A=1 Or A=2");
  EXPECT_EQ(JoinFilters(u"", u"B=1", true), u"B=1");
  EXPECT_THROW(JoinFilters(u"A=1", u"B=1) Or (1=1", true), Failure);
  EXPECT_EQ(JoinFilters(u"A=1", u"B=1) Or (1=1", false), u"(A=1) And (B=1) Or (1=1)");
}

TEST(SqlComposition, CriteriaLiteralReadsBackTheValue) {
  struct Case {
    Variant value;
    std::u16string expected;
  } cases[] = {
      {Variant(u"O'Neil"), u"'O''Neil'"},
      {Variant(int32_t{-7}), u"-7"},
      {Variant(2.5), u"2.5"},
      {Variant(CurrencyValue{12345}), u"1.2345"},
      {Variant(true), u"-1"},
      {Variant::Null(), u"Null"},
      {Variant(DateValue{DateSerialFromParts(2024, 2, 1)}), u"#2024-02-01#"},
      {Variant(DateValue{DateSerialFromParts(2024, 2, 1, 10, 20, 30.25)}), u"#2024-02-01 10:20:30.25#"},
  };
  for (const auto& c : cases) EXPECT_EQ(CriteriaLiteral(c.value), c.expected);
  EXPECT_THROW(CriteriaLiteral(Variant(DateValue{1e300})), Failure);
}

TEST(SqlComposition, Enclose) {
  EXPECT_EQ(Enclose(u"abc", u"  '  "), u"'abc'");
  EXPECT_EQ(Enclose(u"abc", u""), u"abc");
  EXPECT_EQ(Enclose(u" a b ", u"*"), u"* a b *");
  EXPECT_EQ(Enclose(u"O'Neil", u"'"), u"'O'Neil'");  // doubles nothing
}

TEST(SqlComposition, TopOneRewrite) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"Select ID From T Order By ID", u"Select Top 1 ID From T Order By ID"},
      {u"select top 1 * From T", u"select top 1 * From T"},
      {u"SELECT TOP 1 ID From T", u"SELECT TOP 1 ID From T"},
      {u"sElEcT ID From (Select ID From T) x", u"Select Top 1 ID From (Select ID From T) x"},
      {u"Select Top 10 ID From T", u"Select Top 1 Top 10 ID From T"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyTop1(c.in), c.out) << ToUtf8(c.in);
}

}  // namespace
}  // namespace sqldb::detail
