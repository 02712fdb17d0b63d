// Fields of current-row record sets found by name once per column list.
//
// A form reads the same fields by name from every current row it fetches,
// and the rows of one kept statement come with one shared column list
// (drivers::RowSink::SharedColumns). While a record set's columns are that
// list, the column a name was found at stays the column of that name, so
// it is looked up once, not once per row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/drivers/driver.h"
#include "sqldb/recordset.h"

namespace sqldb::detail {

// A field of a record set read in place: what a Field of it reads, with
// the same failures, without a handle that shares the record set (one per
// bound field of every row shown). Valid while the record set is held.
class FieldRead {
 public:
  FieldRead(RecordsetCore& core, int32_t column) : core_(&core), column_(column) {}
  DataTypeEnum Type() const;
  void ValueInto(Variant& into) const;

 private:
  RecordsetCore* core_;
  int32_t column_;
};

class FieldLookup {
 public:
  // rs.GetField(Variant(name)), to be read in place: the same field, and
  // the same failure where that fails. Slot k (the binding's number)
  // remembers where name was found.
  FieldRead Read(Recordset& rs, size_t k, const std::u16string& name);

 private:
  struct Entry {
    std::u16string name;
    int32_t column = -1;  // -1: not looked up
  };
  // Held, so that no other list takes its address while entries_ refer to it.
  std::shared_ptr<const std::vector<drivers::ColumnInfo>> columns_;
  std::vector<Entry> entries_;
};

}  // namespace sqldb::detail
