// Which bound controls the user changed since the object put the current
// row into them.
#include <algorithm>

#include "binding/shown_values.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {

void detail::ShownValuesDeleter::operator()(ShownValues* shown) const noexcept { delete shown; }

detail::ShownValuesPtr clsSQLDB::NewShownValues() {
  return detail::ShownValuesPtr(new detail::ShownValues());
}

void clsSQLDB::RememberShown() {
  shown_->Begin(rsCurrent);
  for (int32_t i = 0; i < iBoundCount; ++i) {
    const auto at = static_cast<size_t>(i);
    shown_->Record(at, oBoundControl[at], iBoundType[at]);
  }
}

bool clsSQLDB::IsUntouched(int32_t i) const {
  const auto at = static_cast<size_t>(i);
  return shown_->Untouched(at, rsCurrent, oBoundControl[at], iBoundType[at]);
}

std::vector<std::u16string> clsSQLDB::ChangedFields() const {
  std::vector<std::u16string> changed;
  for (int32_t i = 0; i < iBoundCount; ++i) {
    const auto at = static_cast<size_t>(i);
    if (!oBoundControl[at] || IsUntouched(i)) continue;
    if (std::find(changed.begin(), changed.end(), sBoundField[at]) == changed.end())
      changed.push_back(sBoundField[at]);
  }
  return changed;
}

bool clsSQLDB::HasUnsavedChanges() const {
  for (int32_t i = 0; i < iBoundCount; ++i) {
    if (oBoundControl[static_cast<size_t>(i)] && !IsUntouched(i)) return true;
  }
  return false;
}

}  // namespace sqldb
