#include "platform/recordset/field_lookup.h"

#include <cstring>

#include "platform/recordset/core.h"
#include "platform/recordset/values.h"

namespace sqldb::detail {

FieldRead FieldLookup::Read(Recordset& rs, size_t k, const std::u16string& name) {
  RecordsetCore& core = rs.Core();
  const auto& description = core.rows.description;
  // Only a record set whose columns are a shared list, as it was copied.
  if (!core.open || !description || description->size() != core.rows.columns.size())
    return FieldRead(core, core.ResolveField(Variant(name)));
  if (description != columns_) {
    columns_ = description;
    for (Entry& entry : entries_) entry.column = -1;
  }
  if (entries_.size() <= k) entries_.resize(k + 1);
  Entry& entry = entries_[k];
  // The same name unit for unit (a name in other letters is looked up).
  const bool same =
      entry.name.size() == name.size() &&
      std::memcmp(entry.name.data(), name.data(), name.size() * sizeof(char16_t)) == 0;
  if (entry.column < 0 || !same) {
    entry.column = -1;
    const int32_t column = core.ResolveField(Variant(name));  // failure 3265 when absent
    entry.name = name;
    entry.column = column;
  }
  return FieldRead(core, entry.column);
}

DataTypeEnum FieldRead::Type() const { return core_->ColumnInfoAt(column_).type; }

void FieldRead::ValueInto(Variant& into) const {
  core_->ColumnInfoAt(column_);
  core_->ValueInto(column_, into);
}

}  // namespace sqldb::detail
