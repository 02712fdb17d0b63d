// Names written into statements: how each database quotes one, which words
// it reserves, and what it makes of the letter case of a name written
// without quotes. A driver gives its rules (Driver::Names); a server with
// rules of its own (MariaDB's backticks) fills them in its dialect.
#pragma once

#include <string>
#include <string_view>

namespace sqldb::drivers {

// True for a word that standard SQL or one of the servers we know (SQL
// Server, PostgreSQL, MariaDB and MySQL, SQLite) reserves, in any letter
// case. Quoting such a name is harmless where the word is not reserved,
// so the list is wide.
bool IsReservedWord(std::u16string_view word);

struct NameRules {
  // The characters around a quoted name (the closing one doubled inside);
  // open 0 for a database that quotes no names.
  char16_t open = u'"';
  char16_t close = u'"';
  // The letter case the database gives a name written without quotes, so
  // that a quoted name means what the name meant unquoted: PostgreSQL
  // folds to lower case, standard SQL to upper case, SQL Server, SQLite
  // and MariaDB keep the case and compare without it.
  enum class Fold { None, Lower, Upper } fold = Fold::None;
  // The words the database reserves (any letter case).
  bool (*reserved)(std::u16string_view word) = IsReservedWord;
};

// A name as it was given: quoted with the rules' characters when it is not
// a plain identifier (letters, digits and _, $, #, @, characters above
// U+007F, not starting with a digit) or is a reserved word; a catalog's
// name (a column of a result), never folded.
std::u16string QuoteCatalogName(std::u16string_view name, const NameRules& rules);

// A name the host wrote (a table, a key field), as the database must read
// it in a statement the object composes: each part of a dotted name
// (schema.table) that needs quotes (QuoteCatalogName) quoted, in the letter
// case the database gives it unquoted; a part the host quoted itself
// ("...", [...], `...`) as written. A name with blanks, parentheses,
// commas, quotes or semicolons in it is the host's own SQL (an alias, a
// join, a sub-select) and stays exactly as written.
std::u16string QuoteHostName(std::u16string_view name, const NameRules& rules);

}  // namespace sqldb::drivers
