#include "grid_filter.h"

#include "sqldb/qt/qvariant_conversion.h"

namespace sqldb::qt::detail {
namespace {

// The text with Like's wildcards (and the escape itself) standing for themselves.
std::u16string EscapeLike(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'%' || c == u'_' || c == u'[' || c == u'\\') out += u'\\';
    out += c;
  }
  return out;
}

struct Operator {
  const char16_t* text;
  const char16_t* sql;
};
// Longest first, so that ">=" is not read as ">" and "=...".
constexpr Operator kOperators[] = {{u">=", u">="}, {u"<=", u"<="}, {u"<>", u"<>"},
                                   {u"!=", u"<>"}, {u">", u">"},   {u"<", u"<"},
                                   {u"=", u"="}};

std::u16string Trim(std::u16string s) {
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\u3000')) s.pop_back();
  size_t at = 0;
  while (at < s.size() && (s[at] == u' ' || s[at] == u'\u3000')) ++at;
  return s.substr(at);
}

bool ReadBoolean(const std::u16string& text, bool& value) {
  QString t = ToQString(text).toLower();
  if (t == QStringLiteral("是") || t == QStringLiteral("1") || t == QStringLiteral("true") ||
      t == QStringLiteral("yes") || t == QStringLiteral("y") || t == QStringLiteral("v")) {
    value = true;
    return true;
  }
  if (t == QStringLiteral("否") || t == QStringLiteral("0") || t == QStringLiteral("false") ||
      t == QStringLiteral("no") || t == QStringLiteral("n")) {
    value = false;
    return true;
  }
  return false;
}

}  // namespace

FilterTerm FilterCondition(const std::u16string& column, const QString& typed, CellKind kind,
                           const Field* field, const Connection& connection, const QString& label) {
  FilterTerm term;
  std::u16string text = Trim(FromQString(typed));
  if (text.empty()) return term;
  try {
    if (kind == CellKind::Text) {
      if (text[0] == u'=') {
        term.sql = u"(" + column + u" = " + connection.SqlLiteral(Variant(text.substr(1))) + u")";
      } else {
        term.sql = u"(" + column + u" Like " +
                   connection.SqlLiteral(Variant(u"%" + EscapeLike(text) + u"%")) + u" Escape " +
                   connection.SqlLiteral(Variant(u"\\")) + u")";
      }
      return term;
    }
    if (kind == CellKind::Boolean) {
      bool value = false;
      if (!ReadBoolean(text, value)) {
        term.problem = QStringLiteral("「%1」請輸入 是 或 否。").arg(label);
        return term;
      }
      term.sql = u"(" + column + u" = " + connection.SqlLiteral(Variant(value)) + u")";
      return term;
    }
    const char16_t* op = u"=";
    for (const Operator& o : kOperators) {
      const std::u16string prefix(o.text);
      if (text.compare(0, prefix.size(), prefix) == 0) {
        op = o.sql;
        text = Trim(text.substr(prefix.size()));
        break;
      }
    }
    if (text.empty()) {
      term.problem = QStringLiteral("「%1」的條件少了要比較的值。").arg(label);
      return term;
    }
    Variant value(text);
    if (field) {
      try {
        value = field->Converted(value);
      } catch (const Failure&) {
        term.problem = kind == CellKind::Date
                           ? QStringLiteral("「%1」請輸入日期,例如 %2。")
                                 .arg(label, ToQString(Variant(DateValue{45306}).ToText(
                                                 connection.GetSettings())))
                           : QStringLiteral("「%1」請輸入數字,前面可加 >、<、>=、<=、<>。").arg(label);
        return term;
      }
    }
    term.sql = u"(" + column + u" " + op + u" " + connection.SqlLiteral(value) + u")";
  } catch (const Failure& failure) {
    // A text the database cannot hold in a statement (U+0000, a lone surrogate).
    term.sql.clear();
    term.problem = QStringLiteral("「%1」的條件無法使用:%2").arg(label, ToQString(failure.Description()));
  }
  return term;
}

std::u16string SortOrder(const std::u16string& column, bool descending) {
  return descending ? column + u" Desc" : column;
}

}  // namespace sqldb::qt::detail
