// The local index a field's "Optimize" property builds: a hash from a value
// to the slots of the rows holding it, in slot (row) order.
//
// Open addressing over 4-byte buckets, at most about 85% full: five bytes a
// row. A bucket holds a reference (one slot or, for a value held by several
// rows, a group of slots) and, in the bits the reference leaves free, the
// low bits of the value's hash, so that most buckets of other values are
// passed over without reading their cells. Keys are not copied: a bucket's
// key is read back from the column's cells. Values compare as Find compares
// them: texts as the column's collation compares them (the hash and the
// equality both on the text without the trailing blanks a padding
// collation ignores, with the letters its rule folds folded), numbers
// (dates, currency and Booleans included) by value, exact decimals exactly
// (see KeyOf); Nulls are not indexed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/recordset/storage.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::detail {

// A value in the form the index compares.
struct IndexKey {
  enum Kind : uint8_t { None, Number, Text, Exact } kind = None;
  double number = 0;
  std::string text;  // UTF-8 (or raw bytes); Exact: the decimal text
};
// The key of a value. A number is a Number by its double when that double
// is exactly its value: every double, every integer up to 2^53, and the
// integers, Decimals and Currency a double holds exactly (7, 1.50 and 1.5,
// 0.25). Any other (9007199254740993, 0.1 as a Decimal,
// 12345678901234567.1234567891) is Exact, by its decimal text, which is
// one text for one value. So equal exact values have one key (an integer 7
// and a Decimal 7 alike) and different ones never share one.
IndexKey KeyOf(const Variant& value);

// A key as the index reads it, its text viewed where it lies.
struct KeyView {
  IndexKey::Kind kind = IndexKey::None;
  double number = 0;
  std::string_view text;
  uint32_t Hash() const;
  bool operator==(const KeyView& other) const {
    return kind == other.kind && (kind == IndexKey::Number ? number == other.number : text == other.text);
  }
};

class ValueIndex {
 public:
  ValueIndex(const Column& column, const Settings& settings) : column_(&column), settings_(&settings) {}
  // Indexes every alive slot. The table is made on the first Lookup, so that
  // asking for an index (a key list marks its key fields when it is loaded)
  // costs nothing until a search needs it; until then Insert and Remove have
  // nothing to keep up to date.
  void Build(const RowBits& alive);
  void Insert(uint32_t slot);
  void Remove(uint32_t slot);
  // The slots holding key, ascending; empty when none. Valid until the next
  // call on the index.
  std::span<const uint32_t> Lookup(const IndexKey& key) const;
  // The column moved (the record set's storage was rebuilt).
  void Rebind(const Column& column) { column_ = &column; }
  // Bytes the table holds.
  size_t Bytes() const;

 private:
  // A bucket's reference field: 0 empty, 1 a removed entry (a search goes on
  // past it), else 2 + a slot below slotLimit_, or 2 + slotLimit_ + the
  // number of a group. The hash bits are above the field.
  static constexpr uint32_t kEmpty = 0;
  static constexpr uint32_t kTomb = 1;
  uint32_t Field(uint32_t bucket) const { return bucket & fieldMask_; }
  uint32_t HashBits(uint32_t hash) const { return fieldBits_ >= 32 ? 0 : hash << fieldBits_; }
  bool IsGroup(uint32_t field) const { return field - 2 >= slotLimit_; }
  uint32_t GroupOf(uint32_t field) const { return field - 2 - slotLimit_; }
  uint32_t FirstSlot(uint32_t field) const {
    return IsGroup(field) ? groups_[GroupOf(field)].front() : field - 2;
  }
  // Sets the layout of the field for slots below slots (and as many groups).
  void Layout(size_t slots);
  // The key of a cell; scratch holds its text when it is not stored as such.
  KeyView CellKey(uint32_t slot, std::string& scratch) const;
  // The bucket holding key, or the end of the table.
  size_t FindBucket(const KeyView& key, uint32_t hash) const;
  // Adds slot under its key's hash to the table, which has room; false when
  // its reference does not fit the layout (a slot or a group too many). key
  // is the slot's key, or null to read it from its cell where it is needed.
  bool Place(uint32_t slot, uint32_t hash, const KeyView* key);
  void Grow();
  void BuildNow(size_t slots);
  void EnsureBuilt() const {
    if (!built_) const_cast<ValueIndex*>(this)->BuildNow(alive_->size());
  }

  const Column* column_;
  const Settings* settings_;
  PodArray<uint32_t> buckets_;
  std::vector<std::vector<uint32_t>> groups_;
  size_t used_ = 0;  // live and removed entries
  uint32_t fieldBits_ = 32;
  uint32_t fieldMask_ = 0xFFFFFFFF;
  uint32_t slotLimit_ = 0;
  const RowBits* alive_ = nullptr;
  bool built_ = false;
  mutable uint32_t found_ = 0;  // the one slot Lookup found
};

}  // namespace sqldb::detail
