// Binding of criteria to a record set's columns, and their evaluation on
// rows. Binding resolves each column once and converts each literal to its
// column's type, so that evaluating a row is only comparisons.
#include <cmath>
#include <limits>
#include <optional>

#include "platform/recordset/criteria.h"
#include "platform/recordset/text_compare.h"
#include "sqldb/failure.h"

namespace sqldb::criteria {

namespace {

constexpr char16_t kSource[] = u"sqldb.Recordset";

enum class ColumnKind { Integer, Single, Double, Currency, Exact, Boolean, Date, Text, Binary, Any };

struct IntegerRange {
  int64_t low, high;
};

ColumnKind KindOf(DataTypeEnum type) {
  switch (type) {
    case adSmallInt:
    case adInteger:
    case adBigInt:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
      return ColumnKind::Integer;
    case adSingle: return ColumnKind::Single;
    case adDouble: return ColumnKind::Double;
    case adCurrency: return ColumnKind::Currency;
    case adDecimal:
    case adNumeric: return ColumnKind::Exact;
    case adBoolean: return ColumnKind::Boolean;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp: return ColumnKind::Date;
    case adBSTR:
    case adChar:
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
    case adGUID: return ColumnKind::Text;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: return ColumnKind::Binary;
    default: return ColumnKind::Any;
  }
}

// An integer column's value as the Variant type that holds it, when v
// fits; nullopt otherwise.
std::optional<Variant> AsIntegerColumn(DataTypeEnum type, int64_t v) {
  switch (type) {
    case adSmallInt:
    case adTinyInt:
      if (v >= -32768 && v <= 32767) return Variant(static_cast<int16_t>(v));
      break;
    case adUnsignedTinyInt:
      if (v >= 0 && v <= 255) return Variant(static_cast<uint8_t>(v));
      break;
    case adInteger:
    case adUnsignedSmallInt:
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int32_t>(v));
      break;
    default:
      return Variant(v);
  }
  return std::nullopt;
}

// d as an int64 when it is a whole number in range.
std::optional<int64_t> WholeNumber(double d) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
  if (std::floor(d) != d) return std::nullopt;
  return static_cast<int64_t>(d);
}

[[noreturn]] void DoesNotFit(const Comparison& c) {
  throw Failure(err::InvalidArgument, kSource,
                u"Value '" + c.literal + u"' does not fit the type of field '" + c.column + u"'");
}

// A number literal (LongLong, Double or Decimal) in a number column of the
// given type; see criteria.h for why it is not rounded to the column.
Variant NumberForColumn(const Variant& n, DataTypeEnum type, ColumnKind kind) {
  const bool isLong = n.Type() == VarType::LongLong;
  const bool isDecimal = n.Type() == VarType::Decimal;
  switch (kind) {
    case ColumnKind::Integer: {
      std::optional<int64_t> whole;
      if (isLong) {
        whole = n.ToLongLong();
      } else if (isDecimal) {
        // Exactly: a whole Decimal within 64 bits, else it stays a Decimal,
        // which compares exactly with integers.
        if (n.ToText().find(u'.') == std::u16string::npos) {
          try {
            whole = n.ToLongLong();
          } catch (const Failure&) {
          }
        }
      } else {
        whole = WholeNumber(n.ToDouble());
      }
      if (whole) {
        if (std::optional<Variant> v = AsIntegerColumn(type, *whole)) return *v;
      }
      return n;
    }
    case ColumnKind::Single: {
      double d = n.ToDouble();
      if (std::fabs(d) <= std::numeric_limits<float>::max()) return Variant(static_cast<float>(d));
      return n;
    }
    case ColumnKind::Double:
      // A double column holds doubles: the one nearest the number.
      return isDecimal ? Variant(n.ToDouble()) : n;
    case ColumnKind::Currency: {
      constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 10000;
      if (isLong) {
        int64_t v = n.ToLongLong();
        if (v >= -kLimit && v <= kLimit) return Variant(CurrencyValue{v * 10000});
        return n;
      }
      if (isDecimal) {
        // Exactly, when it has at most four places and is in range; else it
        // stays a Decimal, which compares exactly with currency.
        const std::u16string text = n.ToText();
        const size_t point = text.find(u'.');
        if (point == std::u16string::npos || text.size() - point - 1 <= 4) {
          try {
            return Variant(n.ToCurrency());
          } catch (const Failure&) {
          }
        }
        return n;
      }
      double scaled = n.ToDouble() * 10000;
      if (std::optional<int64_t> whole = WholeNumber(scaled);
          whole && *whole >= -kLimit * 10000 && *whole <= kLimit * 10000)
        return Variant(CurrencyValue{*whole});
      return n;
    }
    default:
      return n;
  }
}

// A number literal, or a numeric text, for a column of exact decimals:
// the number exactly as written, so that it finds that value and not the
// neighbours a double would stand for; nullopt for a text that only the
// platform's looser reading takes as a number.
std::optional<Variant> ExactNumber(std::u16string_view written) {
  try {
    return Variant::Decimal(written);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// The literal of c converted for a column of the given type.
Variant ConvertLiteral(const Comparison& c, DataTypeEnum type, const Settings& settings) {
  const Variant& lit = c.value;
  const ColumnKind kind = KindOf(type);
  const bool isNumber = lit.Type() == VarType::LongLong || lit.Type() == VarType::Double ||
                        lit.Type() == VarType::Decimal;
  const bool isDate = lit.Type() == VarType::Date;
  try {
    switch (kind) {
      case ColumnKind::Integer:
      case ColumnKind::Single:
      case ColumnKind::Double:
      case ColumnKind::Currency:
      case ColumnKind::Exact: {
        if (kind == ColumnKind::Exact && (isNumber || (lit.IsText() && IsNumeric(lit)))) {
          if (std::optional<Variant> exact = ExactNumber(isNumber ? c.literal : lit.Text()))
            return *exact;
        }
        if (isNumber) return NumberForColumn(lit, type, kind);
        if (lit.IsText() && IsNumeric(lit)) {
          // A text that writes a number reads as that number does in a
          // criterion: exactly when a double would not give it back.
          if (std::optional<Variant> exact = ExactNumber(lit.Text())) {
            const Variant nearest(exact->ToDouble());
            if (std::isfinite(nearest.ToDouble()))
              return NumberForColumn(nearest.ToDecimal() == *exact ? nearest : *exact, type, kind);
          }
          double d = lit.ToDouble();
          if (!std::isfinite(d)) DoesNotFit(c);
          return NumberForColumn(Variant(d), type, kind);
        }
        DoesNotFit(c);
      }
      case ColumnKind::Boolean:
        if (isNumber) return Variant(lit.ToDouble() != 0);
        if (lit.IsText()) return Variant(lit.ToBoolean());
        DoesNotFit(c);
      case ColumnKind::Date:
        if (isDate) return lit;
        if (lit.IsText()) return Variant(DateValue{ParseDateText(lit.Text(), settings)});
        DoesNotFit(c);
      case ColumnKind::Text:
        if (lit.IsText()) return lit;
        if (isNumber) return Variant(c.literal);
        if (isDate) return Variant(lit.ToText(settings));
        DoesNotFit(c);
      case ColumnKind::Binary:
        DoesNotFit(c);
      case ColumnKind::Any:
        return lit;
    }
  } catch (const Failure& f) {
    if (f.Number() == err::InvalidArgument) throw;
    DoesNotFit(c);  // a conversion refused the text
  }
  DoesNotFit(c);
}

// The value read as the literal's kind, for a value the column should not
// hold (SQLite lets a number column hold a text); nullopt when it cannot be.
std::optional<Variant> AsKindOf(const Variant& v, const Variant& literal, const Settings& settings) {
  try {
    if (literal.IsText()) {
      if (v.IsNumber() || v.Type() == VarType::Date) return Variant(v.ToText(settings));
    } else if (literal.Type() == VarType::Date) {
      if (v.IsText()) return Variant(DateValue{ParseDateText(v.Text(), settings)});
    } else if (literal.IsNumber()) {
      if (v.IsText() && IsNumeric(v)) {
        if (literal.Type() == VarType::Decimal) {
          if (std::optional<Variant> exact = ExactNumber(v.Text())) return *exact;
        }
        return Variant(v.ToDouble());
      }
    }
  } catch (const Failure&) {
  }
  return std::nullopt;
}

struct Binder {
  const std::function<int32_t(std::u16string_view)>& columnIndex;
  const std::function<DataTypeEnum(int32_t)>& columnType;
  const std::function<drivers::Collation(int32_t)>& columnCollation;
  const Settings& settings;
  std::vector<BoundExpression::Resolved>& flat;
  drivers::LikeCase likeCase;
};

}  // namespace

struct BoundExpression::BoundNode {
  enum class Test { Compare, IsNull, IsNotNull, Like };

  Node::Kind kind = Node::Kind::Compare;
  Test test = Test::Compare;
  int32_t column = -1;
  Op op = Op::Equal;
  Variant value;             // Test::Compare
  drivers::Collation collation;  // Test::Compare of texts: the column's
  LikePattern pattern;       // Test::Like
  std::vector<BoundNode> operands;

  sqldb::Comparison TextOrder(std::u16string_view a, std::u16string_view b) const {
    const int c = detail::CompareTexts(a, b, collation);
    return c < 0   ? sqldb::Comparison::Less
           : c > 0 ? sqldb::Comparison::Greater
                   : sqldb::Comparison::Equal;
  }

  // Binds node and its operands into out; the depth is bounded by the
  // parser's limit on parentheses.
  static void Bind(const Node& node, BoundNode& out, Binder& binder);

  bool Eval(const std::function<Variant(int32_t)>& row, const Settings& settings) const {
    switch (kind) {
      case Node::Kind::And:
        for (const BoundNode& operand : operands)
          if (!operand.Eval(row, settings)) return false;
        return true;
      case Node::Kind::Or:
        for (const BoundNode& operand : operands)
          if (operand.Eval(row, settings)) return true;
        return false;
      case Node::Kind::Compare:
        break;
    }
    const Variant v = row(column);
    switch (test) {
      case Test::IsNull: return v.IsNull();
      case Test::IsNotNull: return !v.IsNull();
      case Test::Like:
        if (v.IsNull()) return false;
        if (v.IsText()) return pattern.Matches(v.Text());
        try {
          return pattern.Matches(v.ToText(settings));
        } catch (const Failure&) {
          return false;  // an object or array has no text form
        }
      case Test::Compare:
        break;
    }
    if (v.IsNull()) return false;
    sqldb::Comparison result;
    try {
      if (v.IsText() && value.IsText()) {
        result = TextOrder(v.Text(), value.Text());
      } else {
        result = Compare(v, value);
      }
      if (result == sqldb::Comparison::Unequal) {
        if (std::optional<Variant> w = AsKindOf(v, value, settings))
          result = w->IsText() && value.IsText() ? TextOrder(w->Text(), value.Text())
                                                 : Compare(*w, value);
      }
    } catch (const Failure&) {
      result = sqldb::Comparison::Unequal;
    }
    using R = sqldb::Comparison;
    switch (op) {
      case Op::Less: return result == R::Less;
      case Op::Greater: return result == R::Greater;
      case Op::LessEqual: return result == R::Less || result == R::Equal;
      case Op::GreaterEqual: return result == R::Greater || result == R::Equal;
      case Op::NotEqual: return result == R::Less || result == R::Greater || result == R::Unequal;
      case Op::Equal: return result == R::Equal;
      case Op::Like: return false;
    }
    return false;
  }
};

BoundExpression::BoundExpression(const Expression& expression,
                                 const std::function<int32_t(std::u16string_view)>& columnIndex,
                                 const std::function<DataTypeEnum(int32_t)>& columnType,
                                 const Settings& settings, drivers::LikeCase likeCase,
                                 const std::function<drivers::Collation(int32_t)>& columnCollation)
    : settings_(std::make_shared<const Settings>(settings)) {
  Binder binder{columnIndex, columnType, columnCollation, *settings_, flat_, likeCase};
  auto root = std::make_shared<BoundNode>();
  BoundNode::Bind(expression.Root(), *root, binder);
  root_ = std::move(root);
}

void BoundExpression::BoundNode::Bind(const Node& node, BoundNode& out, Binder& binder) {
  out.kind = node.kind;
  if (node.kind != Node::Kind::Compare) {
    out.operands.resize(node.operands.size());
    for (size_t i = 0; i < node.operands.size(); ++i)
      Bind(node.operands[i], out.operands[i], binder);
    return;
  }
  const Comparison& c = node.comparison;
  const int32_t column = binder.columnIndex(c.column);
  if (column < 0)
    throw Failure(err::ItemNotFound, kSource, u"Field '" + c.column + u"' is not in the record set");
  const DataTypeEnum type = binder.columnType(column);
  out.column = column;
  out.op = c.op;
  if (c.value.IsNull()) {
    out.test = c.op == Op::Equal ? Test::IsNull : Test::IsNotNull;
    out.value = Variant::Null();
  } else if (c.op == Op::Like) {
    if (KindOf(type) == ColumnKind::Binary) DoesNotFit(c);
    out.test = Test::Like;
    if (c.value.IsText()) {
      out.value = c.value;
    } else if (c.value.Type() == VarType::Date) {
      out.value = Variant(c.value.ToText(binder.settings));
    } else {
      out.value = Variant(c.literal);
    }
    // The database's Like rule, or the column's own where Like follows the
    // column's collation (MariaDB).
    drivers::LikeCase rule = binder.likeCase;
    if (binder.columnCollation) {
      const drivers::Collation collation = binder.columnCollation(column);
      if (collation.likeFollows) rule = collation.letterCase;
    }
    out.pattern = LikePattern(out.value.Text(), rule);
  } else {
    out.test = Test::Compare;
    out.value = ConvertLiteral(c, type, binder.settings);
    if (binder.columnCollation) out.collation = binder.columnCollation(column);
  }
  binder.flat.push_back(BoundExpression::Resolved{column, c.op, out.value});
}

bool BoundExpression::Matches(const std::function<Variant(int32_t)>& value) const {
  return root_->Eval(value, *settings_);
}

bool BoundExpression::IsSingleComparison() const {
  return root_->kind == Node::Kind::Compare;
}

const LikePattern* BoundExpression::SingleLike() const {
  return root_->kind == Node::Kind::Compare && root_->test == BoundNode::Test::Like ? &root_->pattern
                                                                                    : nullptr;
}

int CompareCodePoints(std::u16string_view a, std::u16string_view b) {
  return detail::CompareTexts(a, b, drivers::Collation{});
}

}  // namespace sqldb::criteria
