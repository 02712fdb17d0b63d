// The SQL text the object composes from its settings.
//
// The dialect is SQL Server's ("Select Top n"); drivers rewrite it for
// databases without Top. Table names, key field names, filters and orders
// are the host's own SQL fragments and go in as given; key values go in as
// quoted text literals with their single quotes doubled.
#pragma once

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

// The standing filter, then " And " + key(i) + "=" + quoted value per key
// field. Values shorter than the keys give the filter alone. A Null value
// is failure 94.
std::u16string BuildKeyCriteria(std::u16string_view baseWhere, const Variant& keys,
                                const std::vector<Variant>& values, const Settings& settings);

// The trimmed delimiter, the value unchanged, the trimmed delimiter.
std::u16string Enclose(std::u16string_view value, std::u16string_view delimiter);

// Single quotes doubled, for a value inside a quoted SQL or criteria literal.
std::u16string DoubleQuotes(std::u16string_view value);

// Unless the statement already contains "Select Top 1 " (any letter case),
// its first "Select " becomes "Select Top 1 ".
std::u16string ApplyTop1(std::u16string_view statement);

}  // namespace sqldb::detail
