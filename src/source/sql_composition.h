// The SQL text the object composes from its settings.
//
// The dialect is SQL Server's ("Select Top n"); drivers rewrite it for
// databases without Top. Table names and key field names go in as the
// connection's database reads them (Connection::QuoteName: a reserved word
// quoted, a name the host quoted itself as written); filters and orders are
// the host's own SQL fragments and go in as given, a filter in parentheses
// wherever it is joined with another condition. Key values never go into
// the text: each is a '?' placeholder bound to the key's value as the
// database holds it (Field::StoredValue), so that it finds exactly its row.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::detail {

// Writes a name the host wrote as the connection's database reads it
// (Connection::QuoteName); names go in as written without one.
using NameWriter = std::function<std::u16string(const std::u16string&)>;

// The key field names, each written by name, joined by "," (no blanks).
// Type mismatch when keys is not an array.
std::u16string JoinKeys(const Variant& keys, const NameWriter& name = {});

// "Select <keys> From <table>[ Where <where>] Order By <order or keys>",
// the table and the joined keys already written.
std::u16string BuildKeyListSql(std::u16string_view table, std::u16string_view keys,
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

// Appends to criteria (after " And " unless it is empty) one term per key
// field: names[i] + "=?" with values[i] appended to params, or names[i] +
// " Is Null" for a Null value, so that a row whose key holds Null is found
// too. The names are written already.
void AppendKeyTerms(std::u16string& criteria, const std::vector<std::u16string>& names,
                    const Variant* values, std::vector<Variant>& params);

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

// The value as a literal of the record set's Find and Filter criteria,
// read back the same whatever the settings: a text '...' with its quotes
// doubled, a number in its decimal form with a '.' (a Decimal in all its
// digits), a Boolean -1 or 0, a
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
