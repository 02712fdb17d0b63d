#include "source/sql_composition.h"

#include "core/text.h"

namespace sqldb::detail {

std::u16string JoinKeys(const Variant& keys) {
  std::u16string joined;
  const int32_t upper = keys.UBound();
  for (int32_t i = 0; i <= upper; ++i) {
    if (i > 0) joined += u",";
    joined += keys.At(i).ToText();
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

std::u16string BuildKeyListSql(std::u16string_view table, const Variant& keys,
                               std::u16string_view where, std::u16string_view order) {
  const std::u16string joined = JoinKeys(keys);
  return u"Select " + joined + u" From " + std::u16string(table) + WherePart(where) +
         u" Order By " + (order.empty() ? joined : std::u16string(order));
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

std::u16string BuildKeyCriteria(std::u16string_view baseWhere, const Variant& keys,
                                const std::vector<Variant>& values, const Settings& settings) {
  std::u16string criteria(baseWhere);
  const int32_t upper = keys.UBound();
  if (static_cast<int32_t>(values.size()) - 1 < upper) return criteria;
  for (int32_t i = 0; i <= upper; ++i) {
    const std::u16string quoted =
        Enclose(DoubleQuotes(values[static_cast<size_t>(i)].ToText(settings)), u"'");
    if (!criteria.empty()) criteria += u" And ";
    criteria += keys.At(i).ToText() + u"=" + quoted;
  }
  return criteria;
}

std::u16string ApplyTop1(std::u16string_view statement) {
  if (text::ContainsIgnoreCase(statement, u"Select Top 1 ")) return std::u16string(statement);
  const size_t at = text::FindIgnoreCase(statement, u"Select ");
  if (at == std::u16string_view::npos) return std::u16string(statement);
  return std::u16string(statement.substr(0, at)) + u"Select Top 1 " +
         std::u16string(statement.substr(at + 7));
}

}  // namespace sqldb::detail
