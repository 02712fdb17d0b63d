// Texts compared as a column's collation compares them (drivers::Collation):
// for the criteria of Find and Filter, the local index and the re-finds of a
// key, so that a local search says equal where the database says equal.
#pragma once

#include <string>
#include <string_view>

#include "platform/drivers/collation.h"
#include "sqldb/recordset.h"
#include "sqldb/variant.h"

namespace sqldb::detail {

// The lower case of a letter by the rule (see drivers::LikeCase); every
// other character is its own.
char16_t FoldCase(char16_t c, drivers::LikeCase rule);

// Less than, equal to or greater than 0 as a orders before, with or after b:
// by code point (a surrogate pair after every other code unit), after
// dropping trailing blanks where the collation pads and folding the letters
// its rule folds.
int CompareTexts(std::u16string_view a, std::u16string_view b, const drivers::Collation& collation);

// The form of a UTF-8 text in which texts the collation calls equal are the
// same bytes, for hashing and comparing in the index: trailing blanks
// dropped where it pads, letters folded by its rule. A view of text itself
// when nothing is folded, else of scratch.
std::string_view CollationKey(std::string_view text, const drivers::Collation& collation, std::string& scratch);

// Whether the value of field at rs's current row equals value as the
// database compares that column: texts by the column's collation, anything
// else by value (Compare); a Null equals a Null only, as a key part that is
// Null is found with "Is Null". For finding a key again in a key list.
bool SameAsStored(Recordset& rs, const Variant& field, const Variant& value);

}  // namespace sqldb::detail
