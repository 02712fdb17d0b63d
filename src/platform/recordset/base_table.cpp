/*
 * Finds the one table a SQL statement reads from by scanning tokens, without a full parse. The
 * text is first cut into top-level tokens, leaving out literals and whatever stands in
 * parentheses, so a From inside a subquery or a literal is not seen. The scan then takes the name
 * after the first From and gives an empty text when the following tokens point to several sources.
 */
#include "platform/recordset/base_table.h"

#include <vector>

#include "platform/recordset/names.h"

namespace sqldb::detail {

namespace {

bool IsWordChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'#' || c == u'$' || c == u'@' || c >= 0x80;
}

// The statement split into words, quoted names and single characters, with
// literals and the insides of parentheses left out.
struct Token {
  std::u16string text;
  bool name = false;   // a word or a quoted name
  bool quoted = false;
};

std::vector<Token> TopLevelTokens(std::u16string_view s) {
  std::vector<Token> out;
  int depth = 0;
  for (size_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    // In 'O''Brien' the doubled quote is stepped over as a pair, so the last quote ends the
    // literal; an unclosed literal runs to the end of the text.
    if (c == u'\'') {
      for (++i; i < s.size(); ++i)
        if (s[i] == u'\'') {
          if (i + 1 < s.size() && s[i + 1] == u'\'') ++i;
          else break;
        }
      ++i;
      continue;
    }
    // Only an outermost parenthesis leaves a token, so the caller still sees that "From (Select
    // ...)" or "From f(1)" names no plain table.
    if (c == u'(') { ++depth; ++i; if (depth == 1) out.push_back({u"(", false, false}); continue; }
    if (c == u')') { --depth; ++i; continue; }
    if (c == u'[' || c == u'"' || c == u'`') {
      const char16_t close = c == u'[' ? u']' : c;
      const size_t end = s.find(close, i + 1);
      const size_t stop = end == std::u16string_view::npos ? s.size() : end;
      if (depth == 0) out.push_back({std::u16string(s.substr(i + 1, stop - i - 1)), true, true});
      i = stop + 1;
      continue;
    }
    if (IsWordChar(c)) {
      size_t j = i;
      while (j < s.size() && IsWordChar(s[j])) ++j;
      if (depth == 0) out.push_back({std::u16string(s.substr(i, j - i)), true, false});
      i = j;
      continue;
    }
    if (depth == 0 && c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
      out.push_back({std::u16string(1, c), false, false});
    ++i;
  }
  return out;
}

// A quoted name is never a keyword, so a column written [From] does not start the scan.
bool IsKeyword(const Token& t, std::u16string_view word) { return t.name && !t.quoted && SameName(t.text, word); }

}  // namespace

std::u16string TableOfStatement(std::u16string_view statement) {
  const std::vector<Token> tokens = TopLevelTokens(statement);
  size_t i = 0;
  while (i < tokens.size() && !IsKeyword(tokens[i], u"from")) ++i;
  if (i + 1 >= tokens.size() || !tokens[i + 1].name) return {};
  std::u16string name = tokens[i + 1].text;
  size_t j = i + 2;
  while (j + 1 < tokens.size() && tokens[j].text == u"." && tokens[j + 1].name) {
    name += u"." + tokens[j + 1].text;
    j += 2;
  }
  for (; j < tokens.size(); ++j) {
    const Token& t = tokens[j];
    if (t.text == u"," || t.text == u"(" || IsKeyword(t, u"join") || IsKeyword(t, u"union") ||
        IsKeyword(t, u"from"))
      return {};
    // Stopping here keeps later commas from reading as a table list: "From Orders Order By a, b"
    // gives Orders.
    if (IsKeyword(t, u"where") || IsKeyword(t, u"order") || IsKeyword(t, u"group")) {
      // Later clauses may hold subqueries; they do not change the table.
      for (size_t k = j; k < tokens.size(); ++k)
        if (IsKeyword(tokens[k], u"union")) return {};
      break;
    }
  }
  return name;
}

}  // namespace sqldb::detail
