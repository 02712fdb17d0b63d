#include "platform/drivers/identifiers.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace sqldb::drivers {
namespace {

// Reserved in standard SQL, SQL Server, PostgreSQL, MariaDB/MySQL or SQLite
// (lower case, sorted for the search).
// clang-format off
constexpr std::u16string_view kReserved[] = {
    u"abort", u"absolute", u"accessible", u"action", u"add", u"after", u"all", u"allocate", u"alter",
    u"analyse", u"analyze", u"and", u"any", u"are", u"array", u"as", u"asc", u"asensitive", u"assertion",
    u"asymmetric", u"at", u"atomic", u"attach", u"authorization", u"autoincrement", u"backup", u"before",
    u"begin", u"between", u"bigint", u"binary", u"bit", u"blob", u"boolean", u"both", u"break", u"browse",
    u"bulk", u"by", u"call", u"called", u"cascade", u"cascaded", u"case", u"cast", u"change", u"char",
    u"character", u"check", u"checkpoint", u"close", u"clustered", u"coalesce", u"collate", u"collation",
    u"column", u"commit", u"compute", u"concurrently", u"condition", u"conflict", u"connect",
    u"constraint", u"contains", u"containstable", u"continue", u"convert", u"corresponding", u"create",
    u"cross", u"cube", u"current", u"current_catalog", u"current_date", u"current_role",
    u"current_schema", u"current_time", u"current_timestamp", u"current_user", u"cursor", u"cycle",
    u"database", u"databases", u"date", u"day", u"day_hour", u"day_microsecond", u"day_minute",
    u"day_second", u"dbcc", u"deallocate", u"dec", u"decimal", u"declare", u"default", u"deferrable",
    u"deferred", u"delayed", u"delete", u"deny", u"desc", u"describe", u"detach", u"deterministic",
    u"disk", u"distinct", u"distinctrow", u"distributed", u"div", u"do", u"double", u"drop", u"dual",
    u"dump", u"dynamic", u"each", u"else", u"elseif", u"enclosed", u"end", u"errlvl", u"escape",
    u"escaped", u"except", u"exclusive", u"exec", u"execute", u"exists", u"exit", u"explain",
    u"external", u"fail", u"false", u"fetch", u"file", u"fillfactor", u"filter", u"float", u"for",
    u"force", u"foreign", u"freetext", u"freetexttable", u"freeze", u"from", u"full", u"fulltext",
    u"function", u"generated", u"get", u"glob", u"global", u"goto", u"grant", u"group", u"grouping",
    u"having", u"high_priority", u"holdlock", u"hour", u"hour_microsecond", u"hour_minute",
    u"hour_second", u"identity", u"identity_insert", u"identitycol", u"if", u"ignore", u"ilike",
    u"immediate", u"in", u"index", u"indexed", u"infile", u"initially", u"inner", u"inout",
    u"insensitive", u"insert", u"instead", u"int", u"integer", u"intersect", u"interval", u"into",
    u"is", u"isnull", u"iterate", u"join", u"key", u"keys", u"kill", u"lateral", u"leading", u"leave",
    u"left", u"like", u"limit", u"linear", u"lineno", u"lines", u"load", u"local", u"localtime",
    u"localtimestamp", u"lock", u"long", u"loop", u"low_priority", u"match", u"merge", u"minute",
    u"minute_second", u"mod", u"modifies", u"month", u"national", u"natural", u"nchar", u"new", u"no",
    u"nocheck", u"nonclustered", u"not", u"notnull", u"null", u"nullif", u"numeric", u"of", u"off",
    u"offset", u"offsets", u"old", u"on", u"only", u"open", u"opendatasource", u"openquery",
    u"openrowset", u"openxml", u"optimize", u"option", u"optionally", u"or", u"order", u"out",
    u"outer", u"outfile", u"over", u"overlaps", u"partition", u"percent", u"pivot", u"placing", u"plan",
    u"pragma", u"precision", u"primary", u"print", u"proc", u"procedure", u"public", u"purge",
    u"raise", u"raiserror", u"range", u"read", u"reads", u"readtext", u"real", u"reconfigure",
    u"recursive", u"references", u"regexp", u"reindex", u"release", u"rename", u"repeat", u"replace",
    u"replication", u"require", u"restore", u"restrict", u"return", u"returning", u"revert",
    u"revoke", u"right", u"rlike", u"rollback", u"rollup", u"row", u"rowcount", u"rowguidcol", u"rows",
    u"rule", u"save", u"savepoint", u"schema", u"schemas", u"second", u"securityaudit", u"select",
    u"semantickeyphrasetable", u"semanticsimilaritydetailstable", u"semanticsimilaritytable",
    u"sensitive", u"separator", u"session_user", u"set", u"setuser", u"show", u"shutdown", u"signal",
    u"similar", u"smallint", u"some", u"spatial", u"specific", u"sql", u"sqlexception", u"sqlstate",
    u"sqlwarning", u"ssl", u"start", u"starting", u"statistics", u"straight_join", u"symmetric",
    u"system", u"system_user", u"table", u"tablesample", u"temp", u"temporary", u"terminated",
    u"textsize", u"then", u"time", u"timestamp", u"tinyint", u"to", u"top", u"trailing", u"tran",
    u"transaction", u"trigger", u"true", u"truncate", u"try_convert", u"tsequal", u"union", u"unique",
    u"unknown", u"unlock", u"unpivot", u"unsigned", u"update", u"updatetext", u"usage", u"use",
    u"user", u"using", u"utc_date", u"utc_time", u"utc_timestamp", u"vacuum", u"value", u"values",
    u"varbinary", u"varchar", u"variadic", u"varying", u"verbose", u"view", u"virtual", u"waitfor",
    u"when", u"whenever", u"where", u"while", u"window", u"with", u"within", u"without", u"write",
    u"writetext", u"xor", u"year", u"year_month", u"zerofill"};
// clang-format on

static_assert(std::is_sorted(std::begin(kReserved), std::end(kReserved)),
              "kReserved is searched in halves");

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool IsPlainName(std::u16string_view name) {
  if (name.empty() || (name[0] >= u'0' && name[0] <= u'9')) return false;
  for (char16_t c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                    (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#' || c == u'@' ||
                    c > 0x7F;
    if (!ok) return false;
  }
  return true;
}

std::u16string Quoted(std::u16string_view name, const NameRules& rules, NameRules::Fold fold) {
  std::u16string out(1, rules.open);
  for (char16_t c : name) {
    const char16_t folded = fold == NameRules::Fold::Lower   ? Lower(c)
                            : fold == NameRules::Fold::Upper ? Upper(c)
                                                             : c;
    out += folded;
    if (folded == rules.close) out += rules.close;
  }
  out += rules.close;
  return out;
}

bool NeedsQuotes(std::u16string_view name, const NameRules& rules) {
  return !IsPlainName(name) || (rules.reserved && rules.reserved(name));
}

// A character that makes a name the host's own SQL rather than a name.
bool IsSqlCharacter(char16_t c) {
  return c <= u' ' || c == u'(' || c == u')' || c == u',' || c == u';' || c == u'\'' || c == u'"' ||
         c == u'[' || c == u']' || c == u'`' || c == u'*' || c == u'=' || c == u'<' || c == u'>' ||
         c == u'+' || c == u'/' || c == u'%' || c == u'|' || c == u'\u3000';
}

}  // namespace

bool IsReservedWord(std::u16string_view word) {
  if (word.size() > 40) return false;
  std::u16string lower(word);
  for (char16_t& c : lower) c = Lower(c);
  return std::binary_search(std::begin(kReserved), std::end(kReserved), std::u16string_view(lower));
}

std::u16string QuoteCatalogName(std::u16string_view name, const NameRules& rules) {
  if (rules.open == 0 || !NeedsQuotes(name, rules)) return std::u16string(name);
  return Quoted(name, rules, NameRules::Fold::None);
}

std::u16string QuoteHostName(std::u16string_view name, const NameRules& rules) {
  const std::u16string asWritten(name);
  if (rules.open == 0 || name.empty()) return asWritten;
  // The parts between the dots that stand outside the host's own quotes.
  std::vector<std::u16string_view> parts;
  std::vector<bool> quoted;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && (name[i] == u'"' || name[i] == u'[' || name[i] == u'`')) {
      if (i != start) return asWritten;  // a quote inside a part
      const char16_t close = name[i] == u'[' ? u']' : name[i];
      size_t end = i + 1;
      for (; end < name.size(); ++end) {
        if (name[end] != close) continue;
        if (close != u']' && end + 1 < name.size() && name[end + 1] == close) {
          ++end;  // a doubled quote stands for one
          continue;
        }
        break;
      }
      if (end >= name.size() || (end + 1 < name.size() && name[end + 1] != u'.')) return asWritten;
      parts.push_back(name.substr(i, end + 1 - i));
      quoted.push_back(true);
      i = end + 1;
      start = i + 1;
      if (i == name.size()) break;
      continue;
    }
    if (i == name.size() || name[i] == u'.') {
      if (i == start) return asWritten;  // an empty part ("dbo..T")
      parts.push_back(name.substr(start, i - start));
      quoted.push_back(false);
      start = i + 1;
      continue;
    }
    if (IsSqlCharacter(name[i])) return asWritten;
  }
  std::u16string out;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += u'.';
    if (quoted[k] || !NeedsQuotes(parts[k], rules)) {
      out.append(parts[k]);
    } else {
      out += Quoted(parts[k], rules, rules.fold);
    }
  }
  return out;
}

}  // namespace sqldb::drivers
