// The local index a field's "Optimize" property builds: a hash from a value
// to the slots of the rows holding it, in slot (row) order.
//
// Open addressing over 8-byte buckets (hash, reference). A reference is
// either one slot or, for a value held by several rows, a group of slots.
// Keys are not copied: a bucket's key is read back from the column's cells.
// Values compare as Find compares them: texts as the column's collation
// compares them (the hash and the equality both on the text without the
// trailing blanks a padding collation ignores, with the letters its rule
// folds folded), numbers (dates, currency and Booleans included) by value,
// exact decimals exactly (see KeyOf); Nulls are not indexed.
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
  void Build(const std::vector<uint8_t>& alive);
  void Insert(uint32_t slot);
  void Remove(uint32_t slot);
  // The slots holding key, ascending; empty when none.
  std::span<const uint32_t> Lookup(const IndexKey& key) const;
  // The column moved (the record set's storage was rebuilt).
  void Rebind(const Column& column) { column_ = &column; }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr uint32_t kTomb = 0xFFFFFFFE;
  static constexpr uint32_t kGroup = 0x80000000;
  struct Bucket {
    uint32_t hash = 0;
    uint32_t ref = kEmpty;
  };
  // The key of a cell; scratch holds its text when it is not stored as such.
  KeyView CellKey(uint32_t slot, std::string& scratch) const;
  uint32_t FirstSlot(uint32_t ref) const;
  // The bucket holding key, or the end of the table.
  size_t FindBucket(const KeyView& key, uint32_t hash) const;
  // Adds slot under key (hash) to the table, which has room.
  void Place(uint32_t slot, const KeyView& key, uint32_t hash);
  void Grow();
  void BuildNow();
  void EnsureBuilt() const {
    if (!built_) const_cast<ValueIndex*>(this)->BuildNow();
  }

  const Column* column_;
  const Settings* settings_;
  std::vector<Bucket> buckets_;
  std::vector<std::vector<uint32_t>> groups_;
  size_t used_ = 0;  // live and tombstone buckets
  const std::vector<uint8_t>* alive_ = nullptr;
  bool built_ = false;
};

}  // namespace sqldb::detail
