// Criteria of Find and Filter: parsing and evaluation.
//
// Grammar (keywords in any letter case, blanks between tokens optional
// where unambiguous):
//   expression := term { Or term }
//   term       := factor { And factor }
//   factor     := comparison | '(' expression ')'
//   comparison := column op value
//   column     := name | '[' any text but ']' ']'
//   op         := '<' | '>' | '<=' | '>=' | '<>' | '=' | Like
//   value      := 'text' (a doubled quote stands for one) | number
//               | #date# (yyyy-mm-dd [hh:nn[:ss]], or m/d/yyyy) | Null
// Like patterns use * or % as wildcards at the start, the end or both
// ('ab*', '*ab', '*ab*'); other characters match themselves.
// A criterion that does not parse is failure 3001 with a description that
// names the character position (1-based) where reading stopped.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sqldb/recordset.h"
#include "sqldb/variant.h"

namespace sqldb::criteria {

enum class Op { Less, Greater, LessEqual, GreaterEqual, NotEqual, Equal, Like };

struct Comparison {
  std::u16string column;  // as written, without brackets
  Op op = Op::Equal;
  Variant value;          // text, Double, Date or Null as written
  size_t position = 0;    // 1-based position of the column name in the text
};

// A parsed expression: comparisons joined by And/Or.
struct Node {
  enum class Kind { Compare, And, Or } kind = Kind::Compare;
  Comparison comparison;             // Kind::Compare
  std::unique_ptr<Node> left, right; // Kind::And, Kind::Or
};

class Expression {
 public:
  // Parses text; failure 3001 with the position when it does not parse.
  static Expression Parse(std::u16string_view text);

  const Node& Root() const { return *root_; }
  // True when the whole expression is one comparison (Find takes only those).
  bool IsSingleComparison() const { return root_->kind == Node::Kind::Compare; }

 private:
  std::shared_ptr<Node> root_;
};

// An expression whose columns have been resolved against a record set's
// columns, with each literal converted to its column's type.
class BoundExpression {
 public:
  // columnIndex: the 0-based index of a column name (any letter case), or
  // -1 when the record set has no such column (failure 3265).
  // columnType: the column's data type, used to convert literals (failure
  // 3001 for a literal that the column's type cannot hold, e.g. 'abc' for a
  // number column).
  BoundExpression(const Expression& expression,
                  const std::function<int32_t(std::u16string_view)>& columnIndex,
                  const std::function<DataTypeEnum(int32_t)>& columnType);

  // Evaluates the expression on one row; value(i) gives column i's value.
  // Null never matches (any operator). Texts compare exactly, code unit by
  // code unit; Like compares without regard to letter case. Numbers and dates
  // compare by value.
  bool Matches(const std::function<Variant(int32_t)>& value) const;

  // For the indexed path of Find: the single comparison, resolved.
  struct Resolved {
    int32_t column;
    Op op;
    Variant value;  // converted to the column's type
  };
  const std::vector<Resolved>& Comparisons() const { return flat_; }
  bool IsSingleComparison() const;

 private:
  struct BoundNode;
  std::shared_ptr<BoundNode> root_;
  std::vector<Resolved> flat_;
};

}  // namespace sqldb::criteria
