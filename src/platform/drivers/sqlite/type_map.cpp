#include "platform/drivers/sqlite/type_map.h"

#include <sqlite3.h>

#include <charconv>
#include <string>

namespace sqldb::drivers::sqlite {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Lower case with runs of blanks made one space and no blanks at the ends.
std::string Normalise(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (IsBlank(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct Args {
  bool present = false;
  bool max = false;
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
    if (s.substr(0, 3) == "max") {
      a.max = true;
      s.remove_prefix(3);
    } else {
      int v = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      if (ec != std::errc()) return Args{};
      a.n[index] = v;
      s.remove_prefix(static_cast<size_t>(p - s.data()));
    }
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.empty() && s.front() == ',') s.remove_prefix(1);
    ++index;
  }
  return a;
}

int32_t Length(const Args& a, int32_t fallback) {
  if (a.n[0] > 0) return a.n[0];
  return fallback;
}

uint8_t Clamp(int v, uint8_t fallback) {
  if (v < 0) return fallback;
  return static_cast<uint8_t>(v > 38 ? 38 : v);
}

// Without a length, char and varchar columns are given 255 characters
// rather than SQL Server's 1, so that a table declared loosely in SQLite
// still takes ordinary text.
constexpr int32_t kDefaultLength = 255;

}  // namespace

MappedType MapDeclaredType(std::string_view declared, bool* known) {
  const std::string d = Normalise(declared);
  if (known) *known = !d.empty();
  if (d.empty()) return {adVarWChar, kDefaultLength};

  const size_t paren = d.find('(');
  std::string base = d.substr(0, paren);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::string argText;
  if (paren != std::string::npos) {
    argText = d.substr(paren);
    // Drop words after the closing parenthesis ("varchar(10) binary").
    const size_t close = argText.find(')');
    if (close != std::string::npos) argText.resize(close + 1);
  }
  const Args args = ParseArgs(argText);

  if (base == "int" || base == "integer") return {adInteger, 4};
  if (base == "smallint") return {adSmallInt, 2};
  if (base == "tinyint") return {adUnsignedTinyInt, 1};
  if (base == "bigint") return {adBigInt, 8};
  if (base == "real") return {adSingle, 4};
  if (base == "float" || base == "double" || base == "double precision") return {adDouble, 8};
  if (base == "money" || base == "smallmoney") return {adCurrency, 8};
  if (base == "decimal" || base == "numeric")
    return {adNumeric, 19, Clamp(args.n[0], 18), Clamp(args.n[1], 0)};
  if (base == "bit" || base == "boolean" || base == "bool") return {adBoolean, 2};
  if (base == "date" || base == "datetime" || base == "smalldatetime" || base == "timestamp" ||
      base == "datetime2")
    return {adDate, 8};
  if (base == "char" || base == "character") return {adChar, Length(args, kDefaultLength)};
  if (base == "varchar" || base == "character varying") {
    if (args.max) return {adLongVarChar, kUnbounded};
    return {adVarChar, Length(args, kDefaultLength)};
  }
  if (base == "text" || base == "clob") return {adLongVarChar, kUnbounded};
  if (base == "nchar") return {adWChar, Length(args, kDefaultLength)};
  if (base == "nvarchar") {
    if (args.max) return {adLongVarWChar, kUnbounded};
    return {adVarWChar, Length(args, kDefaultLength)};
  }
  if (base == "ntext") return {adLongVarWChar, kUnbounded};
  if (base == "binary") return {adBinary, Length(args, 1)};
  if (base == "varbinary") {
    if (args.max) return {adLongVarBinary, kUnbounded};
    return {adVarBinary, Length(args, kDefaultLength)};
  }
  if (base == "image" || base == "blob") return {adLongVarBinary, kUnbounded};

  // SQLite's affinity rules, in its order.
  if (d.find("int") != std::string::npos) return {adBigInt, 8};
  if (d.find("char") != std::string::npos || d.find("clob") != std::string::npos ||
      d.find("text") != std::string::npos) {
    if (args.n[0] > 0) return {adVarWChar, args.n[0]};
    return {adLongVarWChar, kUnbounded};
  }
  if (d.find("blob") != std::string::npos) return {adLongVarBinary, kUnbounded};
  if (d.find("real") != std::string::npos || d.find("floa") != std::string::npos ||
      d.find("doub") != std::string::npos)
    return {adDouble, 8};
  // NUMERIC affinity: SQLite keeps integers as integers and other numbers as
  // reals, which a double holds.
  return {adDouble, 8};
}

MappedType MapStorageClass(int storageClass) {
  switch (storageClass) {
    case SQLITE_INTEGER: return {adInteger, 4};
    case SQLITE_FLOAT: return {adDouble, 8};
    default: return {adVarWChar, 255};
  }
}

}  // namespace sqldb::drivers::sqlite
