// Helpers for reading SQL text: a small tokenizer that knows quoted texts,
// quoted identifiers ("...", [...], `...`) and comments, so that rewrites
// never look inside them.
#pragma once

#include <cstddef>
#include <string_view>

namespace sqldb::drivers::dialect {

enum class TokenKind {
  Blank,       // spaces, tabs, line ends
  Comment,     // -- to the end of the line, or /* ... */
  Text,        // '...' with '' inside
  Identifier,  // "...", [...] or `...`
  Word,        // a name or keyword: letters, digits, _, $ and non-ASCII
  Number,      // digits with an optional fraction and exponent
  Punct,       // any other single character
};

struct Token {
  TokenKind kind;
  size_t begin;
  size_t end;  // one past the last character
  bool closed = true;  // false for a quote or comment that runs to the end
};

// The token that starts at pos (pos < text.size()). An unterminated quote or
// comment runs to the end of the text.
template <class Ch>
Token NextToken(std::basic_string_view<Ch> text, size_t pos) {
  const size_t n = text.size();
  const auto at = [&](size_t i) -> char32_t { return i < n ? static_cast<char32_t>(text[i]) : 0; };
  const auto isBlank = [](char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  const auto isDigit = [](char32_t c) { return c >= '0' && c <= '9'; };
  const auto isWord = [&](char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '$' ||
           c >= 0x80;
  };
  const char32_t c = at(pos);
  size_t i = pos + 1;
  if (isBlank(c)) {
    while (i < n && isBlank(at(i))) ++i;
    return {TokenKind::Blank, pos, i};
  }
  if (c == '-' && at(pos + 1) == '-') {
    while (i < n && at(i) != '\n') ++i;
    return {TokenKind::Comment, pos, i};
  }
  if (c == '/' && at(pos + 1) == '*') {
    i = pos + 2;
    while (i < n && !(at(i) == '*' && at(i + 1) == '/')) ++i;
    if (i < n) return {TokenKind::Comment, pos, i + 2};
    return {TokenKind::Comment, pos, n, false};
  }
  if (c == '\'' || c == '"' || c == '`' || c == '[') {
    const char32_t close = c == '[' ? ']' : c;
    while (i < n) {
      if (at(i) == close) {
        // A doubled quote stands for one; brackets have no escape.
        if (close != ']' && at(i + 1) == close) {
          i += 2;
          continue;
        }
        ++i;
        return {c == '\'' ? TokenKind::Text : TokenKind::Identifier, pos, i};
      }
      ++i;
    }
    return {c == '\'' ? TokenKind::Text : TokenKind::Identifier, pos, n, false};
  }
  if (isDigit(c) || (c == '.' && isDigit(at(pos + 1)))) {
    while (i < n && (isDigit(at(i)) || at(i) == '.')) ++i;
    if ((at(i) == 'e' || at(i) == 'E') &&
        (isDigit(at(i + 1)) || ((at(i + 1) == '+' || at(i + 1) == '-') && isDigit(at(i + 2))))) {
      i += 2;
      while (i < n && isDigit(at(i))) ++i;
    }
    // "12abc" is not a number followed by a word for SQLite either; keep it one token.
    while (i < n && isWord(at(i))) ++i;
    return {TokenKind::Number, pos, i};
  }
  if (isWord(c)) {
    while (i < n && isWord(at(i))) ++i;
    return {TokenKind::Word, pos, i};
  }
  return {TokenKind::Punct, pos, i};
}

// True when text holds nothing but blanks, comments and ';'.
template <class Ch>
bool IsBlankSql(std::basic_string_view<Ch> text) {
  for (size_t pos = 0; pos < text.size();) {
    const Token t = NextToken(text, pos);
    if (t.kind != TokenKind::Blank && t.kind != TokenKind::Comment &&
        !(t.kind == TokenKind::Punct && text[t.begin] == ';'))
      return false;
    pos = t.end;
  }
  return true;
}

// ASCII comparison without regard to case of a token's text and a keyword.
template <class Ch>
bool IsKeyword(std::basic_string_view<Ch> text, const Token& t, std::string_view keyword) {
  if (t.kind != TokenKind::Word || t.end - t.begin != keyword.size()) return false;
  for (size_t k = 0; k < keyword.size(); ++k) {
    char32_t c = static_cast<char32_t>(text[t.begin + k]);
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (c != static_cast<char32_t>(keyword[k])) return false;
  }
  return true;
}

}  // namespace sqldb::drivers::dialect

#include <cstdint>
#include <string>
#include <vector>

namespace sqldb::drivers::dialect {

// A SELECT whose literals in the WHERE clause were replaced by '?', so that
// statements that differ only in those values share one prepared statement.
struct ShapedQuery {
  struct Literal {
    bool isText = false;
    std::string text;     // unescaped, UTF-8
    int64_t integer = 0;
    size_t begin = 0;     // where it stood in the statement (in code units of
    size_t end = 0;       // the text that was shaped or matched)
  };
  std::string text;               // the statement with '?' for each literal
  std::vector<Literal> literals;  // in order
  std::vector<Token> tokens;      // the statement's tokens (kept to reuse their memory)
};

// Shapes sql (UTF-8, one statement) when that is certain to mean the same
// statement: "Select ... From ... Where <condition> [Group By/Order By/
// Limit ...]", with '...' texts and plain integers of the top-level WHERE
// condition taken out. Literals elsewhere stay: in the select list they
// name the result columns, in Order By and Group By a number is a column
// ordinal. A condition with a sub-select or VALUES, a text that already has
// parameters, several statements or a literal SQLite reads differently
// (x'..' blobs, integers beyond 64 bits, reals) is not shaped. Returns false
// when nothing was taken out. With textOnly, integers stay in the text
// (for a database whose parameters are typed differently from its integer
// literals); texts become parameters of unknown type.
bool ShapeQuery(std::string_view sql, ShapedQuery& out, bool textOnly = false);

// The cut of the last statement shaped, so that the next one that differs
// from it only in the values of those literals (the current row of another
// key) is shaped by comparing it with the remembered text instead of
// reading it whole: the text around the literals must be the same, and
// each literal one token of the same kind (a quoted text, or plain digits
// that fit 64 bits), so the statement reads exactly as the remembered one.
class ShapeMemo {
 public:
  void Remember(std::string_view sql, const ShapedQuery& shaped);
  void Forget() { pieces_.clear(); }
  // True, with out as ShapeQuery(sql, out) would fill it, when sql has the
  // remembered shape.
  bool Match(std::string_view sql, ShapedQuery& out) const;
  // The same for the UTF-16 text of a statement, read as its UTF-8 form
  // would be, without converting the whole text: only when the remembered
  // text around the literals is ASCII (PlainPieces), and never for a text
  // with U+0000 in a literal (SQLite's UTF-8 text would end there).
  bool Match(std::u16string_view sql, ShapedQuery& out) const;
  // True when the remembered text around the literals is ASCII without
  // U+0000, so that the UTF-16 Match can be used.
  bool PlainPieces() const { return !pieces_.empty() && plain_; }
  // True when some remembered text around the literals holds word (ASCII,
  // any letter case).
  bool PiecesHold(std::string_view word) const;

 private:
  std::vector<std::string> pieces_;  // the text before, between and after the literals
  std::vector<bool> isText_;
  std::string text_;                 // the shaped statement
  bool plain_ = false;               // the pieces are ASCII without U+0000
};

}  // namespace sqldb::drivers::dialect
