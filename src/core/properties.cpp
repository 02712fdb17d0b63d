// The simple properties: table name, tag, key fields, filter and order.
#include "core/text.h"
#include "source/sql_composition.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {

std::u16string clsSQLDB::TableName() const { return sTableName; }
void clsSQLDB::TableName(const std::u16string& value) {
  sTableName = text::Trim(value);
  keyParts_.ready = false;
}

std::u16string clsSQLDB::Tag() const { return sTag; }
void clsSQLDB::Tag(const std::u16string& value) { sTag = text::Trim(value); }

void clsSQLDB::IDName(const Variant& value) {
  vIDName = value;
  keyParts_.ready = false;
}

std::u16string clsSQLDB::GetIDName(int16_t Index) const {
  if (vIDName.IsEmpty()) return {};
  const int32_t upper = vIDName.UBound();
  const int32_t at = Index > upper ? 0 : Index;
  return vIDName.At(at).ToText(settings_);
}

std::u16string clsSQLDB::WhereClause() const {
  return detail::JoinFilters(sBaseWhere, sExtraWhere, /*check=*/false);
}
void clsSQLDB::WhereClause(const std::u16string& value) {
  sBaseWhere = text::Trim(value);
  keyParts_.ready = false;
}

std::u16string clsSQLDB::OrderClause() const {
  const size_t at = text::FindIgnoreCase(sExtraOrder, u" Desc");
  if (at != std::u16string::npos) return sExtraOrder.substr(0, at + 1) + u" Desc";
  if (text::Trim(sExtraOrder).empty()) return sBaseOrder;
  return sExtraOrder;
}
void clsSQLDB::OrderClause(const std::u16string& value) { sBaseOrder = text::Trim(value); }

bool clsSQLDB::IsDataChanged() const { return bDataChanged; }

}  // namespace sqldb
