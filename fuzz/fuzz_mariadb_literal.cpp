// libFuzzer target for MariaDB's literals: any text written as a literal
// reads back, by MariaDB's own rules for quoted texts, as that very text,
// whether the session reads '\' as an escape or not, and never ends before
// its closing quote; or it is refused (a failure), never written otherwise.
// The input is UTF-8 (read as UTF-16, lone surrogates included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#if SQLDB_WITH_ODBC
#include "platform/drivers/odbc/mariadb_dialect.h"
#endif
#include "sqldb/failure.h"

namespace {

// The text MariaDB reads from a quoted literal, or aborts where it would end
// the literal before its last character: '' is a quote; with escapes, \x is
// x for most x, \0 \n \r \t \b \Z control characters, \% and \_ keep the
// backslash.
std::u16string Read(std::u16string_view literal, bool escapes) {
  if (literal.size() < 2 || literal.front() != u'\'' || literal.back() != u'\'') std::abort();
  std::u16string out;
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    const char16_t c = literal[i];
    if (c == u'\'') {
      if (literal[i + 1] != u'\'' || i + 2 >= literal.size())
        std::abort();  // the literal ends early
      out += u'\'';
      ++i;
    } else if (c == u'\\' && escapes) {
      if (i + 2 >= literal.size()) std::abort();  // escapes the closing quote
      const char16_t e = literal[++i];
      switch (e) {
        case u'0':
          out += u'\0';
          break;
        case u'n':
          out += u'\n';
          break;
        case u'r':
          out += u'\r';
          break;
        case u't':
          out += u'\t';
          break;
        case u'b':
          out += u'\b';
          break;
        case u'Z':
          out += u'\x1A';
          break;
        case u'%':
        case u'_':
          out += u'\\';
          out += e;
          break;
        default:
          out += e;
          break;
      }
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#if SQLDB_WITH_ODBC
  const std::u16string text =
      sqldb::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const bool escapes : {true, false}) {
    try {
      const std::u16string literal =
          sqldb::drivers::odbc::MariaDbLiteral(sqldb::Variant(text), escapes);
      if (Read(literal, escapes) != text) std::abort();
    } catch (const sqldb::Failure&) {
      // Refused: U+0000 without escapes, a lone surrogate.
    }
  }
#else
  (void)data;
  (void)size;
#endif
  return 0;
}
