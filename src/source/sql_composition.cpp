#include "source/sql_composition.h"

#include <cmath>

#include "core/text.h"
#include "platform/drivers/dialect.h"
#include "platform/drivers/sql_literal.h"
#include "sqldb/failure.h"

namespace sqldb::detail {

std::u16string JoinKeys(const Variant& keys, const NameWriter& name) {
  std::u16string joined;
  const int32_t upper = keys.UBound();
  for (int32_t i = 0; i <= upper; ++i) {
    if (i > 0) joined += u",";
    joined += name ? name(keys.At(i).ToText()) : keys.At(i).ToText();
  }
  return joined;
}

namespace {
std::u16string WherePart(std::u16string_view where) {
  return where.empty() ? std::u16string() : u" Where " + std::u16string(where);
}
std::u16string OrderPart(std::u16string_view order) {
  return order.empty() ? std::u16string() : u" Order By " + std::u16string(order);
}
}  // namespace

std::u16string BuildKeyListSql(std::u16string_view table, std::u16string_view keys,
                               std::u16string_view where, std::u16string_view order) {
  return u"Select " + std::u16string(keys) + u" From " + std::u16string(table) + WherePart(where) +
         u" Order By " + std::u16string(order.empty() ? keys : order);
}

std::u16string WholeRowSql(std::u16string_view table, std::u16string_view where,
                           std::u16string_view order) {
  return u"Select * From " + std::u16string(table) + WherePart(where) + OrderPart(order);
}

std::u16string FirstRowSql(std::u16string_view table, std::u16string_view where,
                           std::u16string_view order) {
  return u"Select Top 1 * From " + std::u16string(table) + WherePart(where) + OrderPart(order);
}

std::u16string CurrentRowSql(std::u16string_view table, std::u16string_view criteria) {
  // Built in one piece: this runs on every move. Blank criteria are spaces
  // only (trimming removes U+0020 and nothing else).
  const bool where = criteria.find_first_not_of(u' ') != std::u16string_view::npos;
  std::u16string statement;
  statement.reserve(14 + table.size() + (where ? 7 + criteria.size() : 0));
  statement.append(u"Select * From ").append(table);
  if (where) statement.append(u" Where ").append(criteria);
  return statement;
}

std::u16string DoubleQuotes(std::u16string_view value) {
  std::u16string out;
  out.reserve(value.size());
  for (char16_t c : value) {
    out += c;
    if (c == u'\'') out += c;
  }
  return out;
}

std::u16string Enclose(std::u16string_view value, std::u16string_view delimiter) {
  const std::u16string d = text::Trim(delimiter);
  return d + std::u16string(value) + d;
}

namespace {
[[noreturn]] void RefuseFilter(std::u16string_view filter, const char16_t* why) {
  throw Failure(err::InvalidArgument, u"sqldb.clsSQLDB",
                u"The filter \"" + std::u16string(filter) +
                    u"\" cannot be joined with another condition: it " + why + u".");
}
}  // namespace

std::u16string Parenthesized(std::u16string_view filter) {
  using drivers::dialect::Token;
  using drivers::dialect::TokenKind;
  int depth = 0;
  bool endsInLineComment = false;
  for (size_t pos = 0; pos < filter.size();) {
    const Token t = drivers::dialect::NextToken(filter, pos);
    if (!t.closed) RefuseFilter(filter, u"leaves a quote, a quoted name or a comment open");
    if (t.kind == TokenKind::Punct && filter[t.begin] == u'(') ++depth;
    if (t.kind == TokenKind::Punct && filter[t.begin] == u')' && --depth < 0)
      RefuseFilter(filter, u"closes a parenthesis it did not open");
    endsInLineComment = t.kind == TokenKind::Comment && filter[t.begin] == u'-';
    pos = t.end;
  }
  if (depth != 0) RefuseFilter(filter, u"leaves a parenthesis open");
  std::u16string out;
  out.reserve(filter.size() + 3);
  out += u'(';
  out.append(filter);
  if (endsInLineComment) out += u'\n';
  out += u')';
  return out;
}

std::u16string JoinFilters(std::u16string_view standing, std::u16string_view extra, bool check) {
  if (standing.empty() || extra.empty()) return std::u16string(standing.empty() ? extra : standing);
  if (check) return Parenthesized(standing) + u" And " + Parenthesized(extra);
  return u"(" + std::u16string(standing) + u") And (" + std::u16string(extra) + u")";
}

void AppendKeyTerms(std::u16string& criteria, const std::vector<std::u16string>& names,
                    const Variant* values, std::vector<Variant>& params) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (!criteria.empty()) criteria += u" And ";
    criteria += names[i];
    if (values[i].IsNull()) {
      criteria += u" Is Null";
    } else {
      criteria += u"=?";
      params.push_back(values[i]);
    }
  }
}

std::u16string CriteriaLiteral(const Variant& value) {
  switch (value.Type()) {
    case VarType::Null:
      return u"Null";
    case VarType::Boolean:
      return value.ToBoolean() ? u"-1" : u"0";
    case VarType::Date:
      // The whole date and time, the fraction of the second included.
      return u"#" + drivers::IsoDateText(value.DateSerial()) + u"#";
    case VarType::String:
    case VarType::Empty:
      return u"'" + DoubleQuotes(value.ToText()) + u"'";
    case VarType::Single:
    case VarType::Double: {
      const double d = value.ToDouble();
      if (!std::isfinite(d)) return u"'" + value.ToText() + u"'";
      return value.ToText();
    }
    default:
      return value.ToText();  // integers and currency: decimal text with a '.'
  }
}

std::u16string ApplyTop1(std::u16string_view statement) {
  if (text::ContainsIgnoreCase(statement, u"Select Top 1 ")) return std::u16string(statement);
  const size_t at = text::FindIgnoreCase(statement, u"Select ");
  if (at == std::u16string_view::npos) return std::u16string(statement);
  return std::u16string(statement.substr(0, at)) + u"Select Top 1 " +
         std::u16string(statement.substr(at + 7));
}

}  // namespace sqldb::detail
