#include "platform/drivers/sqlite/type_map.h"

#include <sqlite3.h>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace sqldb::drivers::sqlite {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lower case with runs of blanks made one space and no blanks at the ends.
std::string Normalise(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (IsBlank(c)) {
      // An empty result means the blank is a leading one; a trailing space already in place means
      // the run has been counted. Both are skipped.
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    // Only ASCII letters are folded, so the result does not depend on the locale and other bytes
    // pass through unchanged.
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Args {
  bool present = false;
  bool max = false;
  // Precision and scale, or a length in n[0] alone.
  int n[2] = {-1, -1};  // -1: not given
};

// "(10)", "(12, 2)", "(max)". Anything odd reads as no arguments.
Args ParseArgs(std::string_view s) {
  Args a;
  if (s.empty() || s.front() != '(' || s.back() != ')') return a;
  s = s.substr(1, s.size() - 2);
  a.present = true;
  int index = 0;
  while (!s.empty() && index < 2) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // Matches because the text is already lower case: "VARCHAR(MAX)" arrives here as "max".
    if (s.substr(0, 3) == "max") {
      a.max = true;
      s.remove_prefix(3);
    } else {
      int v = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      // A word, an empty item or a number too large for int discards whatever was read before it,
      // so callers fall back to their defaults.
      if (ec != std::errc()) return Args{};
      a.n[index] = v;
      s.remove_prefix(static_cast<size_t>(p - s.data()));
    }
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    // For "12, 2" the first pass stores 12 and removes the comma, and the second skips the space
    // and stores 2. A third argument is never read.
    if (!s.empty() && s.front() == ',') s.remove_prefix(1);
    ++index;
  }
  return a;
}

// Zero and negative lengths count as not given: varchar(0) gets the fallback, the same as plain
// varchar.
int32_t Length(const Args& a, int32_t fallback) {
  if (a.n[0] > 0) return a.n[0];
  return fallback;
}

// The cap at 38 also keeps the cast to uint8_t from wrapping: numeric(300) gives 38, not 44.
uint8_t Clamp(int v, uint8_t fallback) {
  if (v < 0) return fallback;
  return static_cast<uint8_t>(v > 38 ? 38 : v);
}

// Without a length, char and varchar columns are given 255 characters
// rather than SQL Server's 1, so that a table declared loosely in SQLite
// still takes ordinary text.
constexpr int32_t kDefaultLength = 255;

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < s.size()) {
    const size_t blank = s.find(' ', at);
    const size_t end = blank == std::string_view::npos ? s.size() : blank;
    // Two spaces in a row would give an empty word. They do occur, because MapDeclaredType puts a
    // space before the text that follows the parentheses.
    if (end > at) words.emplace_back(s.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Drops the words that do not change what a column holds; notes unsigned.
std::vector<std::string> WithoutModifiers(const std::vector<std::string>& words, bool& isUnsigned) {
  std::vector<std::string> kept;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "unsigned") {
      isUnsigned = true;
      continue;
    }
    if (w == "signed" || w == "zerofill" || w == "binary" || w == "ascii" || w == "unicode") continue;
    // with [local] time zone, without time zone
    if (w == "with" || w == "without") {
      size_t j = i + 1;
      if (j < words.size() && words[j] == "local") ++j;
      if (j + 1 < words.size() && words[j] == "time" && words[j + 1] == "zone") {
        // Leaves i on "zone", and the loop's own increment then steps past it. A "with" or
        // "without" that does not start this phrase is kept as part of the name.
        i = j + 1;
        continue;
      }
    }
    kept.push_back(w);
  }
  return kept;
}

std::string Join(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

template <size_t N>
bool OneOf(std::string_view name, const std::string_view (&spellings)[N]) {
  for (std::string_view s : spellings)
    if (name == s) return true;
  return false;
}

// The known spellings; std::nullopt for any other name.
std::optional<MappedType> MapName(std::string_view name, const Args& args, bool isUnsigned) {
  static constexpr std::string_view kInteger[] = {"int", "integer", "int4", "mediumint", "middleint", "serial"};
  static constexpr std::string_view kSmallInt[] = {"smallint", "int2", "smallserial"};
  static constexpr std::string_view kTinyInt[] = {"tinyint", "int1"};
  static constexpr std::string_view kBigInt[] = {"bigint", "int8", "big int", "bigserial"};
  // SQLite keeps every floating-point value as an 8-byte double, whatever
  // the declared width, so all of these are doubles here.
  static constexpr std::string_view kDouble[] = {"real", "float4", "float", "double", "double precision", "float8"};
  static constexpr std::string_view kNumeric[] = {"decimal", "numeric", "dec", "number"};
  static constexpr std::string_view kCurrency[] = {"money", "smallmoney"};
  static constexpr std::string_view kBoolean[] = {"bit", "boolean", "bool"};
  static constexpr std::string_view kDate[] = {"date", "datetime", "smalldatetime", "timestamp", "datetime2"};
  static constexpr std::string_view kChar[] = {"char", "character"};
  static constexpr std::string_view kVarChar[] = {"varchar", "character varying", "char varying", "varchar2"};
  static constexpr std::string_view kText[] = {"text", "clob", "tinytext", "mediumtext", "longtext", "long varchar"};
  static constexpr std::string_view kWChar[] = {"nchar", "national character", "national char", "native character"};
  static constexpr std::string_view kVarWChar[] = {"nvarchar", "nvarchar2", "nchar varying", "varying character",
                                              "national character varying", "national char varying"};
  static constexpr std::string_view kWText[] = {"ntext", "nclob", "national text"};
  static constexpr std::string_view kVarBinary[] = {"varbinary", "binary varying"};
  static constexpr std::string_view kLongBinary[] = {"image", "blob", "tinyblob", "mediumblob", "longblob",
                                                "bytea", "long varbinary"};

  // An unsigned integer takes the next wider code, so that its range fits.
  if (OneOf(name, kInteger)) return isUnsigned ? MappedType{adBigInt, 8} : MappedType{adInteger, 4};
  if (OneOf(name, kSmallInt)) return isUnsigned ? MappedType{adInteger, 4} : MappedType{adSmallInt, 2};
  if (OneOf(name, kTinyInt)) return MappedType{adUnsignedTinyInt, 1};
  if (OneOf(name, kBigInt)) return MappedType{adBigInt, 8};
  if (OneOf(name, kDouble)) return MappedType{adDouble, 8};
  if (OneOf(name, kNumeric)) return MappedType{adNumeric, 19, Clamp(args.n[0], 18), Clamp(args.n[1], 0)};
  if (OneOf(name, kCurrency)) return MappedType{adCurrency, 8};
  if (OneOf(name, kBoolean)) return MappedType{adBoolean, 2};
  if (OneOf(name, kDate)) return MappedType{adDate, 8};
  if (OneOf(name, kChar)) return MappedType{adChar, Length(args, kDefaultLength)};
  if (OneOf(name, kVarChar)) {
    if (args.max) return MappedType{adLongVarChar, kUnbounded};
    return MappedType{adVarChar, Length(args, kDefaultLength)};
  }
  if (OneOf(name, kText)) return MappedType{adLongVarChar, kUnbounded};
  if (OneOf(name, kWChar)) return MappedType{adWChar, Length(args, kDefaultLength)};
  if (OneOf(name, kVarWChar)) {
    if (args.max) return MappedType{adLongVarWChar, kUnbounded};
    return MappedType{adVarWChar, Length(args, kDefaultLength)};
  }
  if (OneOf(name, kWText)) return MappedType{adLongVarWChar, kUnbounded};
  if (name == "binary") return MappedType{adBinary, Length(args, 1)};
  if (OneOf(name, kVarBinary)) {
    if (args.max) return MappedType{adLongVarBinary, kUnbounded};
    return MappedType{adVarBinary, Length(args, kDefaultLength)};
  }
  if (OneOf(name, kLongBinary)) return MappedType{adLongVarBinary, kUnbounded};
  return std::nullopt;
}

// A declared type of one word, its parentheses (if any) right after it and
// ending it ("varchar(10)", "INTEGER", "numeric(12,2)"): the commonest
// form, read as the general rule reads it (a modifier alone is the type
// itself) without its copies. False for any other form.
bool MapOneWord(std::string_view declared, MappedType& mapped) {
  for (char c : declared)
    if (IsBlank(c)) return false;
  const size_t paren = declared.find('(');
  if (paren != std::string_view::npos && declared.find(')', paren) != declared.size() - 1) return false;
  std::string lower(declared);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  const std::string_view text = lower;
  const Args args = paren == std::string_view::npos ? Args{} : ParseArgs(text.substr(paren));
  const auto name = MapName(text.substr(0, paren), args, false);
  mapped = name ? *name : MappedType{adLongVarWChar, kUnbounded};
  return true;
}

}  // namespace

MappedType MapDeclaredType(std::string_view declared, bool* known) {
  if (declared.empty()) {
    if (known) *known = false;
    return {adVarWChar, kDefaultLength};
  }
  MappedType mapped;
  if (MapOneWord(declared, mapped)) {
    if (known) *known = true;
    return mapped;
  }
  const std::string d = Normalise(declared);
  if (known) *known = !d.empty();
  if (d.empty()) return {adVarWChar, kDefaultLength};

  // The words before the parentheses, and those after them ("varchar(10)
  // binary", "int(10) unsigned").
  const size_t paren = d.find('(');
  std::string words = d.substr(0, paren);
  std::string argText;
  if (paren != std::string::npos) {
    const size_t close = d.find(')', paren);
    argText = d.substr(paren, close == std::string::npos ? std::string::npos : close - paren + 1);
    if (close != std::string::npos) words += " " + d.substr(close + 1);
  }
  const Args args = ParseArgs(argText);

  const std::vector<std::string> all = Words(words);
  bool isUnsigned = false;
  std::vector<std::string> kept = WithoutModifiers(all, isUnsigned);
  if (kept.empty()) {
    // "binary(16)", "unsigned": the word is the type itself.
    kept = all;
    isUnsigned = false;
  }
  if (const auto mapped = MapName(Join(kept), args, isUnsigned)) return *mapped;
  // Any other name: text, whatever words it contains.
  return {adLongVarWChar, kUnbounded};
}

MappedType MapStorageClass(int storageClass) {
  switch (storageClass) {
    case SQLITE_INTEGER: return {adInteger, 4};
    case SQLITE_FLOAT: return {adDouble, 8};
    // Text, blob and null values all land here.
    default: return {adVarWChar, 255};
  }
}

}  // namespace sqldb::drivers::sqlite
