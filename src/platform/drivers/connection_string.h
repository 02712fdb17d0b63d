// Connection strings: "key=value;key=value".
//
// Keys are matched without regard to letter case and surrounding blanks;
// a value may be wrapped in "..." (with "" for a quote) or {...} (with }}
// for a brace) to hold ';' or blanks; empty parts are ignored. When a key
// appears twice the later value wins.
//
// The one parser of connection strings: the library's own strings are read
// strictly, and the ODBC driver reads an ADO-style SQL Server string
// leniently, as such strings are written in the field.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sqldb::drivers {

class ConnectionString {
 public:
  struct Part {
    std::u16string key;    // as written, blanks trimmed
    std::u16string value;  // unwrapped
  };

  enum class Reading {
    // Failure 3001 for a part without '=' or without a key, an unterminated
    // "..." or {...}, or text after a quoted value; the message never
    // repeats the text (it may hold a password).
    Strict,
    // Never fails: a value may also be wrapped in '...' (with '' for a
    // quote); a part without '=' or without a key is skipped; an
    // unterminated quoted value runs to the end of the string; text after a
    // quoted value is skipped up to the next ';'.
    Lenient,
  };

  static ConnectionString Parse(std::u16string_view text, Reading reading = Reading::Strict);

  // The value of a key, or nothing when the key is absent.
  std::optional<std::u16string> Get(std::u16string_view key) const;
  bool Has(std::u16string_view key) const { return Get(key).has_value(); }
  const std::vector<Part>& Parts() const noexcept { return parts_; }

  // The string rebuilt with the values of Pwd and Password replaced by ***,
  // for messages.
  std::u16string Redacted() const;

 private:
  std::vector<Part> parts_;
};

// A value as it must stand in a connection string to read back as itself:
// wrapped in {...} (with '}' doubled) when it holds a separator, a quote, a
// brace or an '=', or begins or ends with a blank.
std::u16string QuoteValue(std::u16string_view value);

// The blanks around keys and values: space, tab, CR and LF.
bool IsConnectionBlank(char16_t c);

// text without the blanks at its ends.
std::u16string_view TrimBlanks(std::u16string_view text);

// True when two keys are the same without regard to ASCII letter case.
bool SameKey(std::u16string_view a, std::u16string_view b);

// The redacted form of a connection string; a string that does not parse is
// shown as "(connection string not shown)" so that nothing of it leaks.
std::u16string RedactConnectionString(std::u16string_view text);

}  // namespace sqldb::drivers
