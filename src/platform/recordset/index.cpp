#include "platform/recordset/index.h"

#include <algorithm>
#include <cstring>

#include "platform/recordset/values.h"

namespace sqldb::detail {

uint64_t IndexKey::Hash() const {
  uint64_t h = 1469598103934665603ULL ^ kind;
  if (kind == Number) {
    double d = number == 0 ? 0.0 : number;  // -0 and 0 are one value
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    h = (h ^ bits) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
  } else {
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
  }
  return h ^ (h >> 32);
}

IndexKey KeyOf(const Variant& v) {
  IndexKey key;
  switch (v.Type()) {
    case VarType::Empty: case VarType::Null: case VarType::Object: break;
    case VarType::String:
      key.kind = IndexKey::Text;
      key.text = ToUtf8(v.Text());
      break;
    case VarType::Array:
      key.kind = IndexKey::Text;
      for (const Variant& e : v.Elements()) key.text += static_cast<char>(e.IsNumber() ? e.ToByte() : 0);
      break;
    case VarType::Date:
      key.kind = IndexKey::Number;
      key.number = v.DateSerial();
      break;
    default:
      key.kind = IndexKey::Number;
      key.number = v.ToDouble();
      break;
  }
  return key;
}

IndexKey ValueIndex::CellKey(uint32_t slot) const {
  if (column_->TagAt(slot) == Tag::Text && IsTextType(column_->info.type)) {
    IndexKey key;
    key.kind = IndexKey::Text;
    key.text = column_->BytesAt(slot);
    return key;
  }
  return KeyOf(ReadCell(*column_, slot, *settings_));
}

uint32_t ValueIndex::FirstSlot(uint32_t ref) const {
  if (ref & kGroup) return groups_[ref & ~kGroup].front();
  return ref;
}

size_t ValueIndex::FindBucket(const IndexKey& key, uint32_t hash) const {
  if (buckets_.empty()) return buckets_.size();
  const size_t mask = buckets_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Bucket& b = buckets_[i];
    if (b.ref == kEmpty) return buckets_.size();
    if (b.ref != kTomb && b.hash == hash && CellKey(FirstSlot(b.ref)) == key) return i;
  }
}

void ValueIndex::Grow() {
  std::vector<Bucket> old = std::move(buckets_);
  size_t live = 0;
  for (const Bucket& b : old) live += b.ref < kTomb;
  size_t size = 16;
  while (size < live * 2 + 2) size *= 2;
  buckets_.assign(size, Bucket{});
  used_ = live;
  const size_t mask = size - 1;
  for (const Bucket& b : old) {
    if (b.ref >= kTomb) continue;
    size_t i = b.hash & mask;
    while (buckets_[i].ref != kEmpty) i = (i + 1) & mask;
    buckets_[i] = b;
  }
}

void ValueIndex::Build(const std::vector<uint8_t>& alive) {
  buckets_.clear();
  groups_.clear();
  used_ = 0;
  size_t size = 16;
  while (size < alive.size() * 2 + 2) size *= 2;
  buckets_.assign(size, Bucket{});
  for (size_t slot = 0; slot < alive.size(); ++slot)
    if (alive[slot]) Insert(static_cast<uint32_t>(slot));
}

void ValueIndex::Insert(uint32_t slot) {
  const IndexKey key = CellKey(slot);
  if (key.kind == IndexKey::None) return;
  if ((used_ + 1) * 10 > buckets_.size() * 7) Grow();
  const auto hash = static_cast<uint32_t>(key.Hash());
  const size_t found = FindBucket(key, hash);
  if (found != buckets_.size()) {
    Bucket& b = buckets_[found];
    if (!(b.ref & kGroup)) {
      groups_.push_back({b.ref});
      b.ref = kGroup | static_cast<uint32_t>(groups_.size() - 1);
    }
    auto& group = groups_[b.ref & ~kGroup];
    group.insert(std::upper_bound(group.begin(), group.end(), slot), slot);
    return;
  }
  const size_t mask = buckets_.size() - 1;
  size_t i = hash & mask;
  while (buckets_[i].ref < kTomb) i = (i + 1) & mask;
  if (buckets_[i].ref == kEmpty) ++used_;
  buckets_[i] = Bucket{hash, slot};
}

void ValueIndex::Remove(uint32_t slot) {
  const IndexKey key = CellKey(slot);
  if (key.kind == IndexKey::None) return;
  const size_t found = FindBucket(key, static_cast<uint32_t>(key.Hash()));
  if (found == buckets_.size()) return;
  Bucket& b = buckets_[found];
  if (b.ref & kGroup) {
    auto& group = groups_[b.ref & ~kGroup];
    auto it = std::lower_bound(group.begin(), group.end(), slot);
    if (it != group.end() && *it == slot) group.erase(it);
    if (!group.empty()) return;
  } else if (b.ref != slot) {
    return;
  }
  b.ref = kTomb;
}

std::span<const uint32_t> ValueIndex::Lookup(const IndexKey& key) const {
  if (key.kind == IndexKey::None) return {};
  const size_t found = FindBucket(key, static_cast<uint32_t>(key.Hash()));
  if (found == buckets_.size()) return {};
  const Bucket& b = buckets_[found];
  if (b.ref & kGroup) return groups_[b.ref & ~kGroup];
  return std::span<const uint32_t>(&b.ref, 1);
}

}  // namespace sqldb::detail
