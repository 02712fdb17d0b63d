// The SQL text the object composes from its settings.
//
// The dialect is SQL Server's ("Select Top n"); drivers rewrite it for
// databases without Top. Table names, key field names, filters and orders
// are the host's own SQL fragments and go in as given; key values go in as
// literals that the connection writes for its database (Connection::
// SqlLiteral), so that no value can change what a statement does and dates
// and numbers read the same whatever the display settings.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::detail {

// The key field names joined by "," (no blanks). Type mismatch when keys is
// not an array.
std::u16string JoinKeys(const Variant& keys);

// "Select <keys> From <table>[ Where <where>] Order By <order or keys>".
std::u16string BuildKeyListSql(std::u16string_view table, const Variant& keys,
                               std::u16string_view where, std::u16string_view order);

// "Select * From <table>[ Where <where>][ Order By <order>]".
std::u16string WholeRowSql(std::u16string_view table, std::u16string_view where,
                           std::u16string_view order);
// "Select Top 1 * From <table>[ Where <where>][ Order By <order>]".
std::u16string FirstRowSql(std::u16string_view table, std::u16string_view where,
                           std::u16string_view order);
// "Select * From <table>[ Where <criteria>]" (no Where when the criteria
// are blank).
std::u16string CurrentRowSql(std::u16string_view table, std::u16string_view criteria);

// Writes a value as a literal of the database's SQL (Connection::SqlLiteral).
using LiteralWriter = std::function<std::u16string(const Variant&)>;

// The standing filter in parentheses (Parenthesized), then " And " +
// key(i) + "=" + literal per key field, or key(i) + " Is Null" for a Null
// value, so that a row whose key holds Null is found too. Values shorter
// than the keys give the filter alone, unparenthesised.
std::u16string BuildKeyCriteria(std::u16string_view baseWhere, const Variant& keys,
                                const std::vector<Variant>& values, const LiteralWriter& literal);

// The filter between parentheses, so that nothing in it reaches past them
// when it is joined with another condition: "(" + filter + ")", with a line
// end before the ")" when the filter ends in a line comment. Failure 3001
// when the filter cannot stand in parentheses: it closes a parenthesis it
// did not open, leaves one open, or leaves a quote or a comment open.
std::u16string Parenthesized(std::u16string_view filter);

// The standing filter and the extra one of RecoverRS joined with " And ",
// each in parentheses; either one alone as it is; "" when both are empty.
// With check, failure 3001 for a filter that cannot stand in parentheses
// (Parenthesized); without it, the text is made all the same.
std::u16string JoinFilters(std::u16string_view standing, std::u16string_view extra, bool check);

// Appends '<text>' for a String value of the characters U+0020 to U+007E
// other than the backslash (a quote doubled), which every database's
// literal writes alike (Connection::SqlLiteral), and returns true; false,
// appending nothing, for any other value.
bool AppendPlainTextLiteral(std::u16string& out, const Variant& value);

// The value as a literal of the record set's Find and Filter criteria,
// read back the same whatever the settings: a text '...' with its quotes
// doubled, a number in its decimal form with a '.', a Boolean -1 or 0, a
// date #yyyy-mm-dd hh:nn:ss[.ffffff]#, Null as Null (which "=" matches).
// Failure 13 for an object or array, 6 for a date outside years 100 to 9999.
std::u16string CriteriaLiteral(const Variant& value);

// The trimmed delimiter, the value unchanged, the trimmed delimiter.
std::u16string Enclose(std::u16string_view value, std::u16string_view delimiter);

// Single quotes doubled, for a value inside a quoted SQL or criteria literal.
std::u16string DoubleQuotes(std::u16string_view value);

// Unless the statement already contains "Select Top 1 " (any letter case),
// its first "Select " becomes "Select Top 1 ".
std::u16string ApplyTop1(std::u16string_view statement);

}  // namespace sqldb::detail
