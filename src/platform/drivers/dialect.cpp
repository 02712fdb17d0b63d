// The SQL Server dialect's "Select Top n" for databases that only know a
// trailing LIMIT (SQLite, PostgreSQL).
#include "platform/drivers/dialect.h"

#include <charconv>

#include "platform/drivers/driver.h"

namespace sqldb::drivers {
namespace {

using dialect::NextToken;
using dialect::Token;
using dialect::TokenKind;

bool IsSkippable(const Token& t) { return t.kind == TokenKind::Blank || t.kind == TokenKind::Comment; }

// The next token at or after pos that is not a blank or a comment; kind
// Punct with begin == end == text.size() at the end.
Token NextSignificant(std::u16string_view text, size_t pos) {
  while (pos < text.size()) {
    const Token t = NextToken(text, pos);
    if (!IsSkippable(t)) return t;
    pos = t.end;
  }
  return {TokenKind::Punct, text.size(), text.size()};
}

bool AllDigits(std::u16string_view s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Rewrites one statement (no top-level ';' inside it).
std::u16string RewriteOne(std::u16string_view s) {
  const std::u16string unchanged(s);
  Token t = NextSignificant(s, 0);
  if (!dialect::IsKeyword(s, t, "select")) return unchanged;
  t = NextSignificant(s, t.end);
  if (dialect::IsKeyword(s, t, "distinct") || dialect::IsKeyword(s, t, "all"))
    t = NextSignificant(s, t.end);
  if (!dialect::IsKeyword(s, t, "top")) return unchanged;
  const size_t topBegin = t.begin;

  // n or (n).
  t = NextSignificant(s, t.end);
  bool parenthesised = false;
  if (t.kind == TokenKind::Punct && t.begin < s.size() && s[t.begin] == u'(') {
    parenthesised = true;
    t = NextSignificant(s, t.end);
  }
  if (t.kind != TokenKind::Number || !AllDigits(s.substr(t.begin, t.end - t.begin))) return unchanged;
  const std::u16string_view count = s.substr(t.begin, t.end - t.begin);
  size_t afterCount = t.end;
  if (parenthesised) {
    t = NextSignificant(s, afterCount);
    if (!(t.kind == TokenKind::Punct && t.begin < s.size() && s[t.begin] == u')')) return unchanged;
    afterCount = t.end;
  }

  // "Top n Percent" and "Top n With Ties" have no LIMIT form.
  const Token next = NextSignificant(s, afterCount);
  if (next.begin == s.size() || dialect::IsKeyword(s, next, "percent") ||
      dialect::IsKeyword(s, next, "with"))
    return unchanged;

  // LIMIT goes right after the last token that is not a blank or a comment,
  // so that a trailing line comment cannot swallow it.
  size_t lastEnd = next.end;
  for (size_t pos = next.end; pos < s.size();) {
    const Token k = NextToken(s, pos);
    if (!IsSkippable(k)) lastEnd = k.end;
    pos = k.end;
  }

  std::u16string out;
  out.reserve(s.size() + count.size() + 8);
  out.append(s.substr(0, topBegin));
  out.append(s.substr(next.begin, lastEnd - next.begin));
  out.append(u" Limit ");
  out.append(count);
  out.append(s.substr(lastEnd));
  return out;
}

}  // namespace

bool MayHaveTop(std::u16string_view statement) {
  for (size_t i = 0; i + 2 < statement.size(); ++i)
    if ((statement[i] | 0x20) == u't' && (statement[i + 1] | 0x20) == u'o' &&
        (statement[i + 2] | 0x20) == u'p')
      return true;
  return false;
}

std::u16string RewriteTopToLimit(std::u16string_view statement) {
  std::u16string out;
  out.reserve(statement.size() + 16);
  size_t start = 0;
  for (size_t pos = 0; pos < statement.size();) {
    const Token t = NextToken(statement, pos);
    if (t.kind == TokenKind::Punct && statement[t.begin] == u';') {
      out += RewriteOne(statement.substr(start, t.begin - start));
      out += u';';
      start = t.end;
    }
    pos = t.end;
  }
  out += RewriteOne(statement.substr(start));
  return out;
}

}  // namespace sqldb::drivers

namespace sqldb::drivers::dialect {

bool ShapeQuery(std::string_view sql, ShapedQuery& out, bool textOnly) {
  const auto IsSkippable = [](const Token& t) {
    return t.kind == TokenKind::Blank || t.kind == TokenKind::Comment;
  };
  out.text.clear();
  out.literals.clear();
  std::vector<Token>& tokens = out.tokens;
  tokens.clear();
  for (size_t pos = 0; pos < sql.size();) {
    const Token t = NextToken(sql, pos);
    if (!t.closed) return false;  // SQLite refuses it as written
    tokens.push_back(t);
    pos = t.end;
  }
  size_t first = 0;
  while (first < tokens.size() && IsSkippable(tokens[first])) ++first;
  if (first == tokens.size() || !IsKeyword(sql, tokens[first], "select")) return false;

  // Find the condition: from the WHERE at depth 0 to the next clause at depth 0.
  size_t whereAt = 0, conditionEnd = tokens.size();
  int depth = 0;
  for (size_t i = first; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const char c = sql[t.begin];
    if (t.kind == TokenKind::Punct) {
      if (c == '?' || c == ':' || c == '@' || c == '#') return false;  // parameters of its own
      if (c == ';' && !IsBlankSql(sql.substr(t.end))) return false;
      if (c == '(') ++depth;
      if (c == ')') --depth;
      continue;
    }
    if (t.kind != TokenKind::Word) continue;
    if (c == '$') return false;
    if (whereAt != 0 && i < conditionEnd &&
        (IsKeyword(sql, t, "select") || IsKeyword(sql, t, "values")))
      return false;
    if (depth != 0) continue;
    if (whereAt == 0 && IsKeyword(sql, t, "where")) {
      whereAt = i;
    } else if (whereAt != 0 && conditionEnd == tokens.size() &&
               (IsKeyword(sql, t, "group") || IsKeyword(sql, t, "order") || IsKeyword(sql, t, "limit") ||
                IsKeyword(sql, t, "having") || IsKeyword(sql, t, "window") || IsKeyword(sql, t, "union") ||
                IsKeyword(sql, t, "intersect") || IsKeyword(sql, t, "except"))) {
      conditionEnd = i;
    }
  }
  if (whereAt == 0) return false;

  out.text.reserve(sql.size());
  size_t copied = 0;
  for (size_t i = whereAt + 1; i < conditionEnd; ++i) {
    const Token& t = tokens[i];
    ShapedQuery::Literal literal;
    if (t.kind == TokenKind::Text) {
      // x'0102' is a blob: a word right before the quote.
      if (tokens[i - 1].kind == TokenKind::Word) continue;
      // A digit right after the quote would make "?" a numbered parameter
      // ("'a'1" is refused as written; "?1" is not): the literal stays.
      if (t.end < sql.size() && sql[t.end] >= '0' && sql[t.end] <= '9') continue;
      literal.isText = true;
      for (size_t k = t.begin + 1; k + 1 < t.end; ++k) {
        literal.text += sql[k];
        if (sql[k] == '\'') ++k;
      }
    } else if (t.kind == TokenKind::Number) {
      if (textOnly || tokens[i - 1].kind == TokenKind::Word) continue;
      const std::string_view digits = sql.substr(t.begin, t.end - t.begin);
      bool plain = true;
      for (char d : digits) plain = plain && d >= '0' && d <= '9';
      if (!plain) continue;
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), literal.integer);
      if (ec != std::errc() || p != digits.data() + digits.size()) continue;
    } else {
      continue;
    }
    out.text.append(sql.substr(copied, t.begin - copied));
    out.text += '?';
    copied = t.end;
    literal.begin = t.begin;
    literal.end = t.end;
    out.literals.push_back(std::move(literal));
  }
  if (out.literals.empty()) return false;
  out.text.append(sql.substr(copied));
  return true;
}

void ShapeMemo::Remember(std::string_view sql, const ShapedQuery& shaped) {
  pieces_.clear();
  isText_.clear();
  size_t at = 0;
  for (const ShapedQuery::Literal& literal : shaped.literals) {
    pieces_.emplace_back(sql.substr(at, literal.begin - at));
    isText_.push_back(literal.isText);
    at = literal.end;
  }
  pieces_.emplace_back(sql.substr(at));
  text_ = shaped.text;
  plain_ = true;
  for (const std::string& piece : pieces_)
    for (char c : piece) plain_ = plain_ && c != '\0' && static_cast<unsigned char>(c) < 0x80;
}

bool ShapeMemo::PiecesHold(std::string_view word) const {
  if (word.empty()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (const std::string& piece : pieces_) {
    for (size_t i = 0; i + word.size() <= piece.size(); ++i) {
      size_t k = 0;
      while (k < word.size() && lower(piece[i + k]) == lower(word[k])) ++k;
      if (k == word.size()) return true;
    }
  }
  return false;
}

bool ShapeMemo::Match(std::u16string_view sql, ShapedQuery& out) const {
  if (!PlainPieces()) return false;
  const size_t n = sql.size();
  size_t at = 0;
  const auto piece = [&](size_t i) {
    const std::string& p = pieces_[i];
    if (n - at < p.size()) return false;
    const char16_t* s = sql.data() + at;
    for (size_t k = 0; k < p.size(); ++k)
      if (s[k] != static_cast<char16_t>(static_cast<unsigned char>(p[k]))) return false;
    at += p.size();
    return true;
  };
  out.literals.resize(isText_.size());
  for (size_t i = 0; i < isText_.size(); ++i) {
    if (!piece(i) || at >= n) return false;
    ShapedQuery::Literal& literal = out.literals[i];
    literal.isText = isText_[i];
    literal.begin = at;
    if (isText_[i]) {
      // A quoted text, read as NextToken reads it: '' stands for one quote.
      if (sql[at] != u'\'') return false;
      literal.text.clear();
      bool ascii = true;
      size_t k = at + 1;
      for (;; ++k) {
        if (k >= n) return false;  // not closed
        const char16_t c = sql[k];
        if (c == u'\'') {
          if (k + 1 < n && sql[k + 1] == u'\'') {
            literal.text += '\'';
            ++k;
            continue;
          }
          break;
        }
        if (c == 0) return false;
        if (c >= 0x80) ascii = false;
        literal.text += static_cast<char>(c);
      }
      literal.end = k + 1;
      if (!ascii) {
        std::u16string wide;
        for (size_t j = at + 1; j < k; ++j) {
          wide += sql[j];
          if (sql[j] == u'\'') ++j;
        }
        literal.text = ToUtf8(wide);
      }
    } else {
      const Token t = NextToken(sql, at);
      literal.end = t.end;
      if (t.kind != TokenKind::Number) return false;
      char digits[24];
      const size_t count = t.end - t.begin;
      if (count > sizeof digits) return false;
      for (size_t k = 0; k < count; ++k) {
        const char16_t d = sql[t.begin + k];
        if (d < u'0' || d > u'9') return false;
        digits[k] = static_cast<char>(d);
      }
      auto [p, ec] = std::from_chars(digits, digits + count, literal.integer);
      if (ec != std::errc() || p != digits + count) return false;
    }
    at = literal.end;
  }
  if (!piece(isText_.size()) || at != n) return false;
  out.text = text_;
  return true;
}

bool ShapeMemo::Match(std::string_view sql, ShapedQuery& out) const {
  if (pieces_.empty()) return false;
  size_t at = 0;
  const auto piece = [&](size_t i) {
    const std::string& p = pieces_[i];
    if (sql.size() - at < p.size() || sql.compare(at, p.size(), p) != 0) return false;
    at += p.size();
    return true;
  };
  out.literals.resize(isText_.size());
  for (size_t i = 0; i < isText_.size(); ++i) {
    if (!piece(i) || at >= sql.size()) return false;
    const Token t = NextToken(sql, at);
    ShapedQuery::Literal& literal = out.literals[i];
    literal.isText = isText_[i];
    literal.begin = t.begin;
    literal.end = t.end;
    if (isText_[i]) {
      if (t.kind != TokenKind::Text || !t.closed) return false;
      literal.text.clear();
      for (size_t k = t.begin + 1; k + 1 < t.end; ++k) {
        literal.text += sql[k];
        if (sql[k] == '\'') ++k;
      }
    } else {
      if (t.kind != TokenKind::Number) return false;
      const std::string_view digits = sql.substr(t.begin, t.end - t.begin);
      for (char d : digits)
        if (d < '0' || d > '9') return false;
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), literal.integer);
      if (ec != std::errc() || p != digits.data() + digits.size()) return false;
    }
    at = t.end;
  }
  if (!piece(isText_.size()) || at != sql.size()) return false;
  out.text = text_;
  return true;
}

}  // namespace sqldb::drivers::dialect
