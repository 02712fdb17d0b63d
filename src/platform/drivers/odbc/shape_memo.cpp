#include "platform/drivers/odbc/shape_memo.h"

#include <cstring>

#include "sqldb/failure.h"

namespace sqldb::drivers::odbc {

void TextShapeMemo::Remember(std::string_view sql, const dialect::ShapedQuery& shaped) {
  pieces_.clear();
  size_t at = 0;
  for (const auto& literal : shaped.literals) {
    if (!literal.isText || literal.begin < at || literal.end > sql.size()) {
      pieces_.clear();
      return;
    }
    // Each cut is at an ASCII quote, so the pieces convert on their own.
    pieces_.push_back(FromUtf8(sql.substr(at, literal.begin - at)));
    at = literal.end;
  }
  if (pieces_.empty()) return;
  pieces_.push_back(FromUtf8(sql.substr(at)));
}

bool TextShapeMemo::Match(std::u16string_view sql, std::vector<std::u16string>& texts) const {
  if (pieces_.empty()) return false;
  const size_t count = pieces_.size() - 1;
  texts.resize(count);
  size_t at = 0;
  for (size_t i = 0;; ++i) {
    const std::u16string& piece = pieces_[i];
    if (sql.size() - at < piece.size() ||
        (!piece.empty() &&
         std::memcmp(sql.data() + at, piece.data(), piece.size() * sizeof(char16_t)) != 0))
      return false;
    at += piece.size();
    if (i == count) return at == sql.size();
    if (at >= sql.size() || sql[at] != u'\'') return false;
    std::u16string& text = texts[i];
    text.clear();
    size_t k = at + 1;
    for (;;) {
      // The units up to the next quote or surrogate go in at once.
      size_t run = k;
      while (run < sql.size() && sql[run] != u'\'' && (sql[run] < 0xD800 || sql[run] > 0xDFFF))
        ++run;
      text.append(sql.data() + k, run - k);
      k = run;
      if (k >= sql.size()) return false;  // not closed
      const char16_t c = sql[k];
      if (c == u'\'') {
        if (k + 1 < sql.size() && sql[k + 1] == u'\'') {
          text += u'\'';
          k += 2;
          continue;
        }
        ++k;
        break;
      }
      // A surrogate: the first of a pair, with its second.
      if (c >= 0xDC00 || k + 1 >= sql.size() || sql[k + 1] < 0xDC00 || sql[k + 1] > 0xDFFF)
        return false;
      text += c;
      text += sql[k + 1];
      k += 2;
    }
    at = k;
  }
}

}  // namespace sqldb::drivers::odbc
