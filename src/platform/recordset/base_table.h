// The table a statement reads from, for saving a record set back.
#pragma once

#include <string>
#include <string_view>

namespace sqldb::detail {

// The one table a statement reads from ("... From name [alias] [Where ...]",
// brackets, double quotes or back quotes removed, "owner.name" kept), or
// empty when it reads several (joins, lists of tables, unions, a subquery
// after From) or none.
std::u16string TableOfStatement(std::u16string_view statement);

}  // namespace sqldb::detail
