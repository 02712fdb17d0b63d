// Criteria of Find and Filter: parsing, binding to columns, and evaluation.
//
// Grammar (keywords And, Or, Like, Null in any letter case; blanks between
// tokens are optional where the tokens stay apart):
//   expression := term { Or term }
//   term       := factor { And factor }
//   factor     := comparison | '(' expression ')'
//   comparison := column op value
//   column     := name | '[' any text but ']' ']'
//   op         := '<' | '>' | '<=' | '>=' | '<>' | '=' | Like
//   value      := 'text' (a doubled quote stands for one) | number
//               | #date# | Null
// A name is letters, digits and underscores and does not start with an
// ASCII digit; every character above U+007F counts as a letter except the
// blanks and punctuation of Latin-1, General Punctuation, CJK Symbols and
// the full-width forms. A keyword as a column name needs brackets: [Null].
// A number is an optional sign, digits with an optional decimal point (or a
// point and digits), and an optional exponent: 12, -3.5, .5, 1e6.
// A date is yyyy-mm-dd, m/d/yyyy or hh:nn[:ss[.fraction]], or a date
// followed by a blank and a time of day: #2024-01-15#, #1/15/2024 13:45#,
// #13:45:00#, #2024-01-15 13:45:00.25#.
// Null follows only = and <>: "= Null" matches Null values, "<> Null" every
// value that is not Null.
// Nesting of parentheses is limited to 100 levels.
//
// A criterion that does not parse is failure 3001 (source sqldb.Recordset),
// "Criterion cannot be read at position N: expected ...", N being the
// 1-based character position (a surrogate pair counts as one character)
// where reading stopped.
//
// Like patterns, wherever the wildcards stand ('ab*', '*ab', '*ab*', 'a*b'):
//   * or %    any run of characters, none included
//   ? or _    any one character (a surrogate pair is one)
//   [abc]     one of the characters listed; [a-z] a range, by code point;
//   [!a-z]    or [^a-z]: one character not listed. The first ] after at
//             least one character closes the set, so []] is the set of ];
//             a [ that nothing closes stands for itself. A set of one
//             character is that character: [*], [%], [?], [_] and [[] stand
//             for *, %, ?, _ and [ themselves.
// Other characters match themselves; whether letter case counts (in sets
// too) follows the database's Like (drivers::LikeCase: exact, ASCII only,
// or ASCII, Latin-1, Greek, Cyrillic and full-width Latin). Trailing blanks
// count in Like, as they do in the databases' own Like on a padded
// char(n) value.
//
// Texts compare (=, <>, <, >, <=, >=) by code point (UTF-16 surrogate pairs
// after every other code unit), as SQLite and PostgreSQL's C collations
// order UTF-8 text, after what the column's collation drops or folds
// (drivers::Collation: trailing blanks, letter case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drivers/collation.h"
#include "sqldb/recordset.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::criteria {

enum class Op { Less, Greater, LessEqual, GreaterEqual, NotEqual, Equal, Like };

// The operator as written in a criterion ("<=", "Like").
std::u16string_view OpText(Op op);

struct Comparison {
  std::u16string column;  // as written, without brackets
  Op op = Op::Equal;
  // The literal: String for a text, LongLong for an integer that fits in
  // 64 bits, Double for any other number whose nearest double reads back
  // as written (1.5, 0.1, 2E-3), Decimal for one it does not (an integer
  // past 64 bits, 12345678901234567.1234567891), Date, or Null.
  Variant value;
  // The literal as written, without quotes or # signs, doubled quotes
  // made single ("12.50", "O'Brien", "1/15/2024", "Null").
  std::u16string literal;
  size_t position = 0;  // 1-based position of the column name in the text
};

// A parsed expression. And and Or nodes hold two or more operands; an And
// node never has an And operand and an Or node never an Or operand (runs of
// the same operator are gathered into one node), so the depth of the tree
// only grows with parentheses.
struct Node {
  enum class Kind { Compare, And, Or } kind = Kind::Compare;
  Comparison comparison;      // Kind::Compare
  std::vector<Node> operands; // Kind::And, Kind::Or
};

class Expression {
 public:
  // Parses text; failure 3001 with the position when it does not parse.
  static Expression Parse(std::u16string_view text);

  const Node& Root() const { return *root_; }
  // True when the whole expression is one comparison (Find takes only those).
  bool IsSingleComparison() const { return root_->kind == Node::Kind::Compare; }
  // A canonical text of the expression: columns in brackets, the fewest
  // parentheses, literals as written. It parses back to the same tree.
  std::u16string ToText() const;

 private:
  explicit Expression(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
  std::shared_ptr<const Node> root_;
};

// A Like pattern made ready for matching, its letters folded as the rule
// says.
class LikePattern {
 public:
  LikePattern() = default;
  LikePattern(std::u16string_view pattern, drivers::LikeCase rule);
  bool Matches(std::u16string_view text) const;
  // The same on UTF-8 text (as the row storage keeps it).
  bool MatchesUtf8(std::string_view text) const;

 private:
  struct Atom {
    enum Kind { Char, One, InSet, Run } kind;
    char32_t c;  // Char: the character, folded
    size_t set;  // InSet: its index in sets_
  };
  struct Range {
    char32_t low, high, foldedLow, foldedHigh;
  };
  struct Set {
    bool negated = false;
    std::vector<Range> ranges;
  };
  bool AtomMatches(const Atom& atom, char32_t c) const;
  bool MatchAtoms(std::u16string_view text) const;

  drivers::LikeCase rule_ = drivers::LikeCase::Broad;
  // A pattern of characters and run wildcards only (the commonest, and
  // every pattern of Find's mode 8 without wildcards of its own) is split
  // at the wildcards: one piece means no wildcard; the first piece must
  // start the text, the last end it, the others follow in order. UTF-8
  // text is matched as it lies unless the rule folds beyond ASCII.
  bool simple_ = true;
  enum class Path : uint8_t {
    ExactPieces,
    AsciiPieces,
    WidePieces,
    Atoms
  } path_ = Path::WidePieces;
  std::vector<std::u16string> pieces_;
  std::vector<std::string> pieces8_;  // UTF-8 of the pieces, for Exact and Ascii
  // Any other pattern, one atom per character, wildcard or set.
  std::vector<Atom> atoms_;
  std::vector<Set> sets_;
};

// Compares two texts by code point.
int CompareCodePoints(std::u16string_view a, std::u16string_view b);

// An expression whose columns have been resolved against a record set's
// columns, with each literal converted to its column's type.
//
// Conversions by column type:
//  - numbers (adSmallInt ... adUnsignedBigInt, adSingle, adDouble,
//    adCurrency, adDecimal, adNumeric): a number literal or a numeric text.
//    The value keeps its meaning: it takes the column's type when it holds
//    the value exactly (2 for an adInteger column is a Long), otherwise it
//    stays the number it was (Qty < 2.5 on an integer column means what it
//    says). A numeric text reads as the same number unquoted would.
//    adDecimal and adNumeric columns take the number exactly as written, a
//    Decimal, so that 9007199254740993 and 12345678901234567.1234567891
//    find those values and not the neighbours one double stands for.
//    adSingle and adDouble columns take the nearest Single or Double, as
//    their values are those.
//  - adBoolean: a number (non-zero is True) or the text True/False.
//  - dates (adDate, adDBDate, adDBTime, adDBTimeStamp): a #date# or a text
//    that reads as a date (ParseDateText with the settings).
//  - texts (every other type but binary): a text; a number becomes the text
//    as written, a date its text in the settings' date format.
//  - binary columns cannot be compared (failure 3001).
//  - adEmpty (type not known): the literal as parsed.
// A Like pattern is always a text and a Like comparison compares the text
// form of the column's value, so Like works on numbers and dates too.
// A literal a column cannot hold is failure 3001, "Value 'abc' does not fit
// the type of field 'Qty'".
class BoundExpression {
 public:
  // columnIndex: the 0-based index of a column name (letter case is the
  // callback's business), or -1 when the record set has no such column
  // (failure 3265, "Field 'X' is not in the record set").
  // columnType: the column's data type, used to convert literals.
  // likeCase: the letter case of Like. columnCollation: how the database
  // compares the column's texts with the other operators (none: exactly).
  BoundExpression(const Expression& expression,
                  const std::function<int32_t(std::u16string_view)>& columnIndex,
                  const std::function<DataTypeEnum(int32_t)>& columnType,
                  const Settings& settings = DefaultSettings(),
                  drivers::LikeCase likeCase = drivers::LikeCase::Broad,
                  const std::function<drivers::Collation(int32_t)>& columnCollation = {});

  // Evaluates the expression on one row; value(i) gives column i's value.
  // A Null value never matches, except "= Null". Texts compare by code
  // point after the column's collation (trailing blanks, letter case);
  // Like folds letter case by likeCase.
  // Numbers, currency and dates compare by value. A value of another kind
  // than the literal (a text in a number column, as SQLite allows) is read
  // as the literal's kind when it can be, and otherwise only matches <>.
  bool Matches(const std::function<Variant(int32_t)>& value) const;

  // Every comparison of the expression, resolved, in the order of the text.
  // For the indexed path of Find, when IsSingleComparison().
  struct Resolved {
    int32_t column;
    Op op;
    Variant value;  // converted to the column's type (see above); a Like
                    // pattern as text; Null for "= Null" and "<> Null"
  };
  const std::vector<Resolved>& Comparisons() const { return flat_; }
  bool IsSingleComparison() const;
  // The pattern when the whole expression is one Like comparison with a
  // pattern (column: Comparisons()[0].column), else nullptr; for scans that
  // match stored text without making a Variant of each value.
  const LikePattern* SingleLike() const;

 private:
  struct BoundNode;
  std::shared_ptr<const BoundNode> root_;
  std::vector<Resolved> flat_;
  std::shared_ptr<const Settings> settings_;
};

}  // namespace sqldb::criteria
