#include "platform/recordset/criteria.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recordset/text_compare.h"
#include "sqldb/failure.h"

namespace sqldb::criteria {
namespace {

std::string U8(std::u16string_view text) { return ToUtf8(text); }

// The failure that f throws, or a Failure numbered 0 when it throws none.
template <class F>
Failure FailureOf(F&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure;
  }
  return Failure(0, u"", u"no failure");
}

// ---- Parsing ---------------------------------------------------------------

struct ShapeCase {
  std::u16string text;
  std::u16string canonical;  // Expression::ToText()
};

TEST(CriteriaParse, ReadsTheLanguage) {
  const ShapeCase cases[] = {
      {u"Name = 'Bob'", u"[Name] = 'Bob'"},
      {u"name='O''Brien'", u"[name] = 'O''Brien'"},
      {u"Name = ''", u"[Name] = ''"},
      {u"[Order Date] >= #2024-01-15#", u"[Order Date] >= #2024-01-15#"},
      {u"d<#1/15/2024 13:45#", u"[d] < #1/15/2024 13:45#"},
      {u"d > # 2024-01-15 13:45:00 #", u"[d] > #2024-01-15 13:45:00#"},
      {u"t <= #13:45:00#", u"[t] <= #13:45:00#"},
      {u"Qty<>-3.5e2", u"[Qty] <> -3.5e2"},
      {u"Qty<-5", u"[Qty] < -5"},
      {u"a_1 = .5", u"[a_1] = .5"},
      {u"x = +7", u"[x] = +7"},
      {u"編號 = 5", u"[編號] = 5"},
      {u"Stra\u00dfe = 'x'", u"[Stra\u00dfe] = 'x'"},
      {u"[And] = 1", u"[And] = 1"},
      {u"Andy = 1 AND Orson = 2", u"[Andy] = 1 And [Orson] = 2"},
      {u"Name LIKE '*ab*'", u"[Name] Like '*ab*'"},
      {u"x = null", u"[x] = Null"},
      {u"x<>NULL", u"[x] <> Null"},
      {u"a=1 and b=2 OR c=3", u"[a] = 1 And [b] = 2 Or [c] = 3"},
      {u"a=1 Or b=2 And c=3", u"[a] = 1 Or [b] = 2 And [c] = 3"},
      {u"a=1 And (b=2 Or c=3)", u"[a] = 1 And ([b] = 2 Or [c] = 3)"},
      {u"((a=1))", u"[a] = 1"},
      {u"(a=1 And b=2) And c=3", u"[a] = 1 And [b] = 2 And [c] = 3"},
      {u"\t a\u3000=\u00a01 ", u"[a] = 1"},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(U8(c.text));
    Expression e = Expression::Parse(c.text);
    EXPECT_EQ(U8(e.ToText()), U8(c.canonical));
    // The canonical text reads back as the same tree.
    EXPECT_EQ(U8(Expression::Parse(e.ToText()).ToText()), U8(c.canonical));
  }
}

TEST(CriteriaParse, BuildsTheTree) {
  Expression e = Expression::Parse(u"(a = 1 And b = 'x') And c Like 'y*' Or [d e] <> Null");
  const Node& root = e.Root();
  ASSERT_EQ(root.kind, Node::Kind::Or);
  ASSERT_EQ(root.operands.size(), 2u);
  const Node& conj = root.operands[0];
  ASSERT_EQ(conj.kind, Node::Kind::And);
  ASSERT_EQ(conj.operands.size(), 3u);  // the parenthesised And is gathered in
  EXPECT_EQ(conj.operands[1].comparison.column, u"b");
  EXPECT_EQ(conj.operands[1].comparison.value, Variant(u"x"));
  EXPECT_EQ(conj.operands[2].comparison.op, Op::Like);
  const Comparison& last = root.operands[1].comparison;
  EXPECT_EQ(last.column, u"d e");
  EXPECT_EQ(last.op, Op::NotEqual);
  EXPECT_TRUE(last.value.IsNull());
  EXPECT_EQ(last.position, 40u);
  EXPECT_FALSE(e.IsSingleComparison());
  EXPECT_TRUE(Expression::Parse(u"(((a = 1)))").IsSingleComparison());
}

struct LiteralCase {
  std::u16string text;
  Variant value;
  std::u16string literal;
};

TEST(CriteriaParse, ReadsLiterals) {
  const LiteralCase cases[] = {
      {u"x = 42", Variant(int64_t{42}), u"42"},
      {u"x = -9223372036854775808", Variant(std::numeric_limits<int64_t>::min()),
       u"-9223372036854775808"},
      // Past 64 bits, or more digits than a double gives back: exactly.
      {u"x = 99999999999999999999", Variant::Decimal(u"99999999999999999999"),
       u"99999999999999999999"},
      {u"x = 100000000000000000000", Variant(1e20), u"100000000000000000000"},
      {u"x = -12345678901234567.1234567891", Variant::Decimal(u"-12345678901234567.1234567891"),
       u"-12345678901234567.1234567891"},
      {u"x = 9007199254740993.0", Variant::Decimal(u"9007199254740993"), u"9007199254740993.0"},
      {u"x = 1.5", Variant(1.5), u"1.5"},
      {u"x = 0.1", Variant(0.1), u"0.1"},
      {u"x = 2E-3", Variant(0.002), u"2E-3"},
      {u"x = 'It''s'", Variant(u"It's"), u"It's"},
      {u"x = '#[*]'", Variant(u"#[*]"), u"#[*]"},
      {u"x = #2024-01-15 13:45:30#",
       Variant(DateValue{DateSerialFromParts(2024, 1, 15, 13, 45, 30)}), u"2024-01-15 13:45:30"},
      {u"x = #2/29/2024#", Variant(DateValue{DateSerialFromParts(2024, 2, 29)}), u"2/29/2024"},
      {u"x = #06:05#", Variant(DateValue{DateSerialFromParts(1899, 12, 30, 6, 5, 0)}), u"06:05"},
  };
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(U8(c.text));
    const Expression e = Expression::Parse(c.text);
    const Comparison& cmp = e.Root().comparison;
    EXPECT_EQ(cmp.value, c.value);
    EXPECT_EQ(cmp.literal, c.literal);
  }
}

struct ErrorCase {
  std::u16string text;
  std::u16string description;
};

TEST(CriteriaParse, NamesThePositionOfWhatDoesNotParse) {
  const std::u16string deep100 = std::u16string(100, u'(') + u"a=1" + std::u16string(100, u')');
  EXPECT_NO_THROW(Expression::Parse(deep100));
  const ErrorCase cases[] = {
      {u"", u"position 1: expected a column name"},
      {u"   ", u"position 4: expected a column name"},
      {u"Name =", u"position 7: expected a value after '='"},
      {u"Name = And x = 1", u"position 8: expected a value after '='"},
      {u"Name == 'x'", u"position 7: expected a value after '='"},
      {u"Name like", u"position 10: expected a value after 'like'"},
      {u"Name = 'abc", u"position 12: expected a closing quote (') for the text begun at position 8"},
      {u"Name = 'it''s", u"position 14: expected a closing quote (') for the text begun at position 8"},
      {u"Name ! 'x'",
       u"position 6: expected an operator (=, <>, <, >, <=, >= or Like) after the column name"},
      {u"Name 'x'", u"position 6: expected an operator (=, <>, <, >, <=, >= or Like) after the column name"},
      {u"Name", u"position 5: expected an operator (=, <>, <, >, <=, >= or Like) after the column name"},
      {u"a = 1 And", u"position 10: expected a column name or '(' after 'And'"},
      {u"a = 1 Or ", u"position 10: expected a column name or '(' after 'Or'"},
      {u"a = 1 And Or b = 2",
       u"position 11: expected a column name or '(' after 'And' (a column named Or is written [Or])"},
      {u"Null = 1", u"position 1: expected a column name or '(' (a column named Null is written [Null])"},
      {u"(a = 1", u"position 7: expected And, Or or ')' to close the parenthesis at position 1"},
      {u"((a = 1) Or b = 2", u"position 18: expected And, Or or ')' to close the parenthesis at position 1"},
      {u"a = 1)", u"position 6: expected And, Or or the end of the criterion, not ')' without a matching '('"},
      {u"()", u"position 2: expected a column name or '('"},
      {u"a = 1 b = 2", u"position 7: expected And, Or or the end of the criterion"},
      {u"a = 5abc", u"position 6: expected And, Or or the end of the criterion"},
      {u"[Name = 1", u"position 10: expected ']' to close the column name begun at position 1"},
      {u"[] = 1", u"position 2: expected a column name between the brackets"},
      {u"x < Null", u"position 5: expected a value after '<' (Null only follows = or <>)"},
      {u"x Like null", u"position 8: expected a value after 'Like' (Null only follows = or <>)"},
      {u"x = 1e", u"position 7: expected the digits of the exponent"},
      {u"x = 1e999", u"position 5: expected a number within range"},
      {u"x = -", u"position 5: expected a value after '='"},
      {u"d = #2024-01-15", u"position 16: expected a closing '#' for the date begun at position 5"},
      {u"d = #2024-02-30#",
       u"position 5: expected a date such as #2024-01-15#, #2024-01-15 13:45:00# or #1/15/2024#"},
      {u"d = #15/1/2024#",
       u"position 5: expected a date such as #2024-01-15#, #2024-01-15 13:45:00# or #1/15/2024#"},
      {u"d = #2024-01-15 25:00#",
       u"position 5: expected a date such as #2024-01-15#, #2024-01-15 13:45:00# or #1/15/2024#"},
      {u"d = ##", u"position 5: expected a date such as #2024-01-15#, #2024-01-15 13:45:00# or #1/15/2024#"},
      // Positions count characters: CJK one each, a surrogate pair as one.
      {u"名前 = 'x' @", u"position 10: expected And, Or or the end of the criterion"},
      {u"\U00020000 = ", u"position 5: expected a value after '='"},
      {u"(" + deep100 + u")", u"position 101: expected at most 100 levels of parentheses"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(U8(c.text));
    Failure f = FailureOf([&] { Expression::Parse(c.text); });
    EXPECT_EQ(f.Number(), err::InvalidArgument);
    EXPECT_EQ(U8(f.Source()), "sqldb.Recordset");
    EXPECT_EQ(U8(f.Description()), U8(u"Criterion cannot be read at " + c.description));
  }
}

TEST(CriteriaParse, LongInputsNeitherRecurseDeeplyNorCrash) {
  std::u16string chain = u"a = 0";
  for (int i = 1; i < 20000; ++i) chain += u" Or a = " + FromUtf8(std::to_string(i));
  Expression e = Expression::Parse(chain);
  EXPECT_EQ(e.Root().operands.size(), 20000u);

  Failure f = FailureOf([] { Expression::Parse(std::u16string(1000000, u'(')); });
  EXPECT_EQ(f.Number(), err::InvalidArgument);
}

// ---- Binding ---------------------------------------------------------------

struct Column {
  std::u16string name;
  DataTypeEnum type;
};
const std::vector<Column>& Columns() {
  static const std::vector<Column> columns = {
      {u"Id", adInteger},     {u"Name", adVarWChar},  {u"Price", adCurrency},
      {u"Born", adDate},      {u"Flag", adBoolean},   {u"Weight", adSingle},
      {u"Ratio", adDouble},   {u"Blob", adVarBinary}, {u"Small", adSmallInt},
      {u"Amount", adNumeric},
  };
  return columns;
}

int32_t IndexOf(std::u16string_view name) {
  for (size_t i = 0; i < Columns().size(); ++i) {
    const std::u16string& n = Columns()[i].name;
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char16_t a, char16_t b) {
          auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
          return lower(a) == lower(b);
        }))
      return static_cast<int32_t>(i);
  }
  return -1;
}

BoundExpression Bind(std::u16string_view text) {
  return BoundExpression(
      Expression::Parse(text), IndexOf, [](int32_t i) { return Columns()[static_cast<size_t>(i)].type; });
}

struct ConversionCase {
  std::u16string text;
  int32_t column;
  Variant value;  // same type and value expected
};

TEST(CriteriaBind, ConvertsLiteralsToTheColumnsType) {
  const double jan15 = DateSerialFromParts(2024, 1, 15);
  const ConversionCase cases[] = {
      {u"Id = 5", 0, Variant(int32_t{5})},
      {u"ID = '7'", 0, Variant(int32_t{7})},
      {u"id = 3.0", 0, Variant(int32_t{3})},
      {u"Id < 2.5", 0, Variant(2.5)},  // not rounded: Id < 2.5 keeps its meaning
      {u"Id = 5e9", 0, Variant(5e9)},  // beyond a Long: stays a number by value
      {u"Small = -2", 8, Variant(int16_t{-2})},
      {u"Price = 1.25", 2, Variant(CurrencyValue{12500})},
      {u"Price = 3", 2, Variant(CurrencyValue{30000})},
      {u"Price > 1.23456", 2, Variant(1.23456)},
      {u"Weight = 0.1", 5, Variant(0.1f)},
      {u"Ratio = 3", 6, Variant(int64_t{3})},
      {u"Ratio = ' 2.5 '", 6, Variant(2.5)},
      {u"Flag = 1", 4, Variant(true)},
      {u"Flag = 'False'", 4, Variant(false)},
      {u"Born = #2024-01-15#", 3, Variant(DateValue{jan15})},
      {u"Born = #1/15/2024#", 3, Variant(DateValue{jan15})},
      {u"Born = '2024-01-15 12:00:00'", 3, Variant(DateValue{jan15 + 0.5})},
      {u"Name = 42", 1, Variant(u"42")},
      {u"Name = 007", 1, Variant(u"007")},  // the number as written
      {u"Name = #2024-01-15#", 1, Variant(u"2024-01-15")},
      {u"Name Like 'ab*'", 1, Variant(u"ab*")},
      {u"Id Like '1*'", 0, Variant(u"1*")},
      {u"Born Like #2024-01-15#", 3, Variant(u"2024-01-15")},
      {u"Name = Null", 1, Variant::Null()},
      {u"Blob <> Null", 7, Variant::Null()},
      // Exact decimals take the number as written, a double column the
      // nearest double, an integer or currency column the number exactly
      // where it holds it.
      {u"Amount = 9007199254740993", 9, Variant::Decimal(u"9007199254740993")},
      {u"Amount = '12345678901234567.1234567891'", 9,
       Variant::Decimal(u"12345678901234567.1234567891")},
      {u"Amount = 1.50", 9, Variant::Decimal(u"1.5")},
      {u"Amount = 0.1", 9, Variant::Decimal(u"0.1")},
      {u"Amount = -2E-3", 9, Variant::Decimal(u"-0.002")},
      {u"Id = 9007199254740993.0", 0, Variant::Decimal(u"9007199254740993")},
      {u"Id = '2147483647.0'", 0, Variant(int32_t{2147483647})},
      {u"Small = 99999999999999999999", 8, Variant::Decimal(u"99999999999999999999")},
      {u"Price = '1.2345'", 2, Variant(CurrencyValue{12345})},
      {u"Price = 1.23456789012345678", 2, Variant::Decimal(u"1.23456789012345678")},
      {u"Ratio = 0.10000000000000000001", 6, Variant(0.1)},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(U8(c.text));
    BoundExpression b = Bind(c.text);
    ASSERT_TRUE(b.IsSingleComparison());
    ASSERT_EQ(b.Comparisons().size(), 1u);
    EXPECT_EQ(b.Comparisons()[0].column, c.column);
    EXPECT_EQ(b.Comparisons()[0].value, c.value);
  }
}

TEST(CriteriaBind, ListsEveryComparisonInTheOrderOfTheText) {
  BoundExpression b = Bind(u"Name = 'x' Or (Id > 1 And Price <= 2)");
  EXPECT_FALSE(b.IsSingleComparison());
  ASSERT_EQ(b.Comparisons().size(), 3u);
  EXPECT_EQ(b.Comparisons()[0].column, 1);
  EXPECT_EQ(b.Comparisons()[1].column, 0);
  EXPECT_EQ(b.Comparisons()[1].op, Op::Greater);
  EXPECT_EQ(b.Comparisons()[2].column, 2);
  EXPECT_EQ(b.Comparisons()[2].op, Op::LessEqual);
}

TEST(CriteriaBind, RefusesUnknownFieldsAndLiteralsThatDoNotFit) {
  const struct {
    std::u16string text;
    int32_t number;
    std::u16string description;
  } cases[] = {
      {u"Missing = 1", err::ItemNotFound, u"Field 'Missing' is not in the record set"},
      {u"Id = 1 And [No Such] = 2", err::ItemNotFound, u"Field 'No Such' is not in the record set"},
      {u"Id = 'abc'", err::InvalidArgument, u"Value 'abc' does not fit the type of field 'Id'"},
      {u"Id = ''", err::InvalidArgument, u"Value '' does not fit the type of field 'Id'"},
      {u"Id = #2024-01-15#", err::InvalidArgument, u"Value '2024-01-15' does not fit the type of field 'Id'"},
      {u"Price = '1e999'", err::InvalidArgument, u"Value '1e999' does not fit the type of field 'Price'"},
      {u"Born = 5", err::InvalidArgument, u"Value '5' does not fit the type of field 'Born'"},
      {u"Born = 'soon'", err::InvalidArgument, u"Value 'soon' does not fit the type of field 'Born'"},
      {u"Flag = 'maybe'", err::InvalidArgument, u"Value 'maybe' does not fit the type of field 'Flag'"},
      {u"Blob = 'x'", err::InvalidArgument, u"Value 'x' does not fit the type of field 'Blob'"},
      {u"Blob Like 'x*'", err::InvalidArgument, u"Value 'x*' does not fit the type of field 'Blob'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    Failure f = FailureOf([&] { Bind(c.text); });
    EXPECT_EQ(f.Number(), c.number);
    EXPECT_EQ(U8(f.Source()), "sqldb.Recordset");
    EXPECT_EQ(U8(f.Description()), U8(c.description));
  }
}

// ---- Evaluation ------------------------------------------------------------

// Rows in the columns of Columns(); Blob and Small are not used.
std::vector<std::vector<Variant>> Rows() {
  const double jan15 = DateSerialFromParts(2024, 1, 15);
  return {
      {Variant(int32_t{1}), Variant(u"O'Brien"), Variant(CurrencyValue{12500}),
       Variant(DateValue{jan15}), Variant(true), Variant(0.1f), Variant(2.5), Variant(),
       Variant(int16_t{1}), Variant::Decimal(u"9007199254740993")},
      {Variant(int32_t{2}), Variant(u"abc"), Variant(CurrencyValue{12345}),
       Variant(DateValue{DateSerialFromParts(2024, 1, 15, 13, 45, 0)}), Variant(false),
       Variant(2.0f), Variant::Null(), Variant(), Variant(int16_t{2}),
       Variant::Decimal(u"12345678901234567.1234567891")},
      {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null()},
  };
}

// "1" or "0" per row of Rows().
std::string MatchesOfRows(const BoundExpression& b) {
  std::string out;
  for (const std::vector<Variant>& row : Rows())
    out += b.Matches([&](int32_t i) { return row.at(static_cast<size_t>(i)); }) ? '1' : '0';
  return out;
}

TEST(CriteriaMatch, EvaluatesRows) {
  const struct {
    std::u16string text;
    std::string matches;
  } cases[] = {
      {u"Id = 1", "100"},
      {u"Id <> 1", "010"},  // Null matches no operator
      {u"Id > 1", "010"},
      {u"Id >= 1", "110"},
      {u"Id < 2", "100"},
      {u"Id <= 2", "110"},
      {u"Id < 1.5", "100"},
      {u"Id = '2'", "010"},
      {u"Name = 'O''Brien'", "100"},
      {u"Name = 'o''brien'", "000"},  // exact, letter case counts
      {u"Name < 'a'", "100"},         // code units: 'O' < 'a'
      {u"Name > 'ABC'", "110"},
      {u"Name Like 'o''b*'", "100"},
      {u"Name Like '*BRIEN'", "100"},
      {u"Name Like '%B%'", "110"},
      {u"Name Like '*b*'", "110"},
      {u"Name Like 'a*c'", "010"},
      {u"Name Like 'ab'", "000"},
      {u"Name Like 'ABC'", "010"},
      {u"Name Like '*'", "110"},
      {u"Name Like '**c'", "010"},
      {u"Price = 1.25", "100"},
      {u"Price < 1.25", "010"},
      {u"Price = 1.2345", "010"},
      {u"Born = #2024-01-15#", "100"},
      {u"Born > #2024-01-15#", "010"},
      {u"Born >= #1/15/2024#", "110"},
      {u"Born = #2024-01-15 13:45#", "010"},
      {u"Born = '2024-01-15'", "100"},
      {u"Flag = 1", "100"},
      {u"Flag <> 1", "010"},
      {u"Weight = 0.1", "100"},
      {u"Ratio = 2.5", "100"},
      {u"Ratio = Null", "011"},
      {u"Name = Null", "001"},
      {u"Name <> Null", "110"},
      {u"Id Like '1*'", "100"},
      {u"Price Like '1.2*'", "110"},
      {u"Born Like '2024-01-15*'", "110"},
      {u"Flag Like 'T*'", "100"},
      {u"Id = 1 Or Id = 2 And Name = 'zzz'", "100"},  // And binds tighter
      {u"(Id = 1 Or Id = 2) And Name = 'abc'", "010"},
      {u"Id = 2 And Name = 'abc' Or Name = Null", "011"},
      {u"Id = 1 And (Name Like 'x*' Or Price = 1.25)", "100"},
      // Exact decimals compare exactly, past 2^53 and to the last place.
      {u"Amount = 9007199254740993", "100"},
      {u"Amount = 9007199254740992", "000"},
      {u"Amount = '9007199254740994'", "000"},
      {u"Amount > 9007199254740992", "110"},
      {u"Amount = '12345678901234567.1234567891'", "010"},
      {u"Amount = 12345678901234567.123456789", "000"},
      {u"Amount < 12345678901234567.12345678911", "110"},
      {u"Amount <> 12345678901234567.12345678910", "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.text));
    EXPECT_EQ(MatchesOfRows(Bind(c.text)), c.matches);
  }
}

TEST(CriteriaMatch, ReadsValuesOfAnotherKindAsTheLiteralsKind) {
  // SQLite lets any column hold any kind of value.
  const std::vector<Variant> row = {Variant(u"5"),   Variant(int32_t{42}), Variant(u"x"),
                                    Variant(u"2024-01-15"), Variant(),     Variant(),
                                    Variant(),       Variant(),            Variant()};
  auto matches = [&](std::u16string_view text) {
    return Bind(text).Matches([&](int32_t i) { return row.at(static_cast<size_t>(i)); });
  };
  EXPECT_TRUE(matches(u"Id = 5"));
  EXPECT_TRUE(matches(u"Id > 4.5"));
  EXPECT_TRUE(matches(u"Name = '42'"));
  EXPECT_TRUE(matches(u"Born = #2024-01-15#"));
  EXPECT_FALSE(matches(u"Price = 1"));  // a text that is not a number
  EXPECT_TRUE(matches(u"Price <> 1"));
}

TEST(CriteriaMatch, EvaluatesLongChains) {
  std::u16string chain = u"Id = 0";
  for (int i = 1; i < 5000; ++i) chain += u" Or Id = " + FromUtf8(std::to_string(i * 3));
  EXPECT_EQ(MatchesOfRows(Bind(chain)), "000");
  chain += u" Or Id = 2";
  EXPECT_EQ(MatchesOfRows(Bind(chain)), "010");
}

TEST(LikePattern, WildcardsEscapesAndLetterCaseByRule) {
  using drivers::LikeCase;
  struct Case {
    const char16_t* pattern;
    const char16_t* text;
    bool exact, ascii, broad;
  } cases[] = {
      {u"*ab*", u"xxaBy", false, true, true},
      {u"ab", u"ab", true, true, true},
      {u"a*c", u"abbbc", true, true, true},
      {u"a*c", u"abbbcd", false, false, false},
      {u"**c", u"c", true, true, true},
      {u"*", u"", true, true, true},
      {u"%b%", u"abc", true, true, true},
      {u"[*]", u"*", true, true, true},
      {u"[*]", u"x", false, false, false},
      {u"*50[%]*", u"a50%b", true, true, true},
      {u"*50[%]*", u"a500b", false, false, false},
      {u"[[]x]", u"[x]", true, true, true},
      {u"[x]", u"x", true, true, true},  // a set of one character
      {u"[x]", u"[x]", false, false, false},
      {u"[*", u"[*", true, true, true},  // a [ nothing closes, then a wildcard
      {u"[*", u"[abc", true, true, true},
      {u"[]", u"[]", true, true, true},
      {u"[]]", u"]", true, true, true},  // ] first in a set is a member
      {u"[!]", u"!", true, true, true},
      {u"[?]", u"?", true, true, true},
      {u"[?]", u"x", false, false, false},
      {u"[_]", u"_", true, true, true},
      {u"[_]", u"x", false, false, false},
      // One character: ? and _ (a surrogate pair is one).
      {u"a?c", u"abc", true, true, true},
      {u"a?c", u"ac", false, false, false},
      {u"a?c", u"a𠀀c", true, true, true},
      {u"a_c", u"aXc", true, true, true},
      {u"?", u"", false, false, false},
      {u"*a?c*", u"xaacabcx", true, true, true},  // the run gives back what it took
      {u"*ab?", u"aabx", true, true, true},
      {u"??*", u"a", false, false, false},
      // Sets, ranges and their negation, letter case by rule.
      {u"[abc]1", u"b1", true, true, true},
      {u"[abc]1", u"d1", false, false, false},
      {u"[a-c]*", u"B2", false, true, true},
      {u"[A-C]*", u"b2", false, true, true},
      {u"[!a-c]1", u"d1", true, true, true},
      {u"[!a-c]1", u"a1", false, false, false},
      {u"[!a-c]1", u"A1", true, false, false},
      {u"[^0-9]*", u"x1", true, true, true},
      {u"[^0-9]*", u"1x", false, false, false},
      {u"*[0-9]", u"ab5", true, true, true},
      {u"*[0-9]", u"ab", false, false, false},
      {u"[z-a]", u"z", false, false, false},  // backwards: nothing
      {u"%[é]%", u"xÉ", false, false, true},
      {u"[𠀀-𠀂]", u"𠀁", true, true, true},
      {u"C[0-9][0-9]", u"C04", true, true, true},
      {u"*é*", u"É", false, false, true},
      {u"*ａ*", u"Ａ", false, false, true},  // full-width Latin
      {u"*客戶*", u"台北客戶1", true, true, true},
      {u"*𠀀", u"x𠀀", true, true, true},
  };
  for (const Case& c : cases) {
    const bool expected[] = {c.exact, c.ascii, c.broad};
    int k = 0;
    for (LikeCase rule : {LikeCase::Exact, LikeCase::Ascii, LikeCase::Broad}) {
      const LikePattern pattern(c.pattern, rule);
      EXPECT_EQ(pattern.Matches(c.text), expected[k]) << U8(c.pattern) << " " << U8(c.text) << " rule " << k;
      EXPECT_EQ(pattern.MatchesUtf8(ToUtf8(c.text)), expected[k]) << U8(c.pattern) << " " << U8(c.text) << " rule " << k;
      ++k;
    }
  }
}

TEST(CompareCodePoints, OrdersAsUtf8Bytes) {
  const std::u16string texts[] = {u"", u"A", u"a", u"ab", u"\u00E9", u"\u4E00", u"\uE000", u"\uFF08",
                                  u"\U00020000", u"\U00020000a", u"\U0002A6D6"};
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      const int bytes = ToUtf8(a).compare(ToUtf8(b));
      const int ours = CompareCodePoints(a, b);
      EXPECT_EQ(ours < 0, bytes < 0) << U8(a) << " " << U8(b);
      EXPECT_EQ(ours == 0, bytes == 0) << U8(a) << " " << U8(b);
    }
  }
}

// Texts compared as a column's collation compares them: the criteria's
// comparison, the index's key form and the criteria evaluation agree.
TEST(CollatedTexts, CompareHashAndMatchAlike) {
  using drivers::Collation;
  using drivers::LikeCase;
  const Collation exact{}, noCase{LikeCase::Ascii, false}, padded{LikeCase::Exact, true},
      broadPadded{LikeCase::Broad, true};
  struct Case {
    const char16_t* a;
    const char16_t* b;
    Collation collation;
    int order;  // of a against b
  } cases[] = {
      {u"ab", u"ab", exact, 0},
      {u"ab", u"ab  ", exact, -1},
      {u"ab", u"ab  ", padded, 0},
      {u"ab\t", u"ab", padded, 1},   // only U+0020 is padding
      {u" ab", u"ab", padded, -1},   // leading blanks count
      {u"ab ", u"ab!", padded, -1},  // 'ab' against 'ab!'
      {u"c04", u"C04", exact, 1},
      {u"c04", u"C04", noCase, 0},
      {u"c04", u"C04", padded, 1},
      {u"_", u"a", noCase, -1},  // folded to lower case, as SQLite's NOCASE
      {u"_", u"A", exact, 1},
      {u"é", u"É", noCase, 1},  // ASCII only
      {u"é1 ", u"É1", broadPadded, 0},
      {u"Ｘ", u"ｘ", broadPadded, 0},  // full-width Latin
      {u"Ѐ", u"ѐ", broadPadded, 0},
      {u"Ω", u"ω", broadPadded, 0},
      {u"𠀀", u"\uFFFF", broadPadded, 1},  // code point order
      {u"客戶", u"客戶  ", broadPadded, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.a) + " / " + U8(c.b));
    const int order = detail::CompareTexts(c.a, c.b, c.collation);
    EXPECT_EQ((order > 0) - (order < 0), c.order);
    EXPECT_EQ(detail::CompareTexts(c.b, c.a, c.collation), -order);
    std::string scratchA, scratchB;
    EXPECT_EQ(detail::CollationKey(ToUtf8(c.a), c.collation, scratchA) ==
                  detail::CollationKey(ToUtf8(c.b), c.collation, scratchB),
              c.order == 0);
    // A criterion on a column of that collation says the same.
    const std::u16string literal = c.b;
    const auto bound = [&](std::u16string_view op) {
      return BoundExpression(
          Expression::Parse(u"Name " + std::u16string(op) + u" '" + literal + u"'"), IndexOf,
          [](int32_t i) { return Columns()[static_cast<size_t>(i)].type; }, DefaultSettings(),
          drivers::LikeCase::Exact, [&](int32_t) { return c.collation; });
    };
    const auto matches = [&](std::u16string_view op) {
      return bound(op).Matches([&](int32_t i) { return i == 1 ? Variant(c.a) : Variant::Null(); });
    };
    EXPECT_EQ(matches(u"="), c.order == 0);
    EXPECT_EQ(matches(u"<>"), c.order != 0);
    EXPECT_EQ(matches(u"<"), c.order < 0);
    EXPECT_EQ(matches(u">="), c.order >= 0);
  }
}

}  // namespace
}  // namespace sqldb::criteria
