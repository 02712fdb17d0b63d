#include "platform/recordset/index.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/recordset/text_compare.h"
#include "platform/recordset/values.h"

namespace sqldb::detail {

uint32_t KeyView::Hash() const {
  uint64_t h = 1469598103934665603ULL ^ kind;
  if (kind == IndexKey::Number) {
    double d = number == 0 ? 0.0 : number;  // -0 and 0 are one value
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    h = (h ^ bits) * 0x9E3779B97F4A7C15ULL;
  } else {
    const char* p = text.data();
    size_t n = text.size();
    for (; n >= 8; n -= 8, p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      h = (h ^ w) * 0x9E3779B97F4A7C15ULL;
      h ^= h >> 32;
    }
    uint64_t tail = n;
    for (size_t i = 0; i < n; ++i) tail = (tail << 8) | static_cast<unsigned char>(p[i]);
    h = (h ^ tail) * 0x9E3779B97F4A7C15ULL;
  }
  h ^= h >> 29;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

namespace {
KeyView ViewOf(const IndexKey& key) { return KeyView{key.kind, key.number, key.text}; }

// Buckets for entries keys, at most 80% full.
size_t TableSize(size_t entries) { return entries + entries / 4 + 16; }
// The home bucket of a hash in a table of size buckets.
size_t Home(uint32_t hash, size_t size) { return static_cast<size_t>((uint64_t{hash} * size) >> 32); }
size_t NextBucket(size_t i, size_t size) { return i + 1 == size ? 0 : i + 1; }
}  // namespace

namespace {

// The key of an integer: a Number when a double holds it exactly (every
// integer up to 2^53, and beyond where its low bits are zeros), else Exact.
void IntegerKey(IndexKey& key, int64_t n) {
  constexpr int64_t kAllExact = int64_t{1} << 53;
  const double d = static_cast<double>(n);
  if ((n >= -kAllExact && n <= kAllExact) ||
      (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == n)) {
    key.kind = IndexKey::Number;
    key.number = d;
    return;
  }
  key.kind = IndexKey::Exact;
  key.text = std::to_string(n);
}

// Whether d is exactly the number of the canonical decimal text (a
// Decimal's: no leading zeros, no trailing zeros after the point). A double
// m * 2^-j (m odd) has exactly j places, so the text must have as many, and
// its digits written to that many places must be the text.
bool IsExactly(double d, std::u16string_view text) {
  if (!std::isfinite(d)) return false;
  if (d == 0) return text == u"0";
  const size_t point = text.find(u'.');
  const size_t places = point == std::u16string_view::npos ? 0 : text.size() - point - 1;
  int exponent = 0;
  const auto mantissa = static_cast<uint64_t>(std::ldexp(std::fabs(std::frexp(d, &exponent)), 53));
  const int low = exponent - 53 + std::countr_zero(mantissa);  // d = odd * 2^low
  if (places != static_cast<size_t>(low >= 0 ? 0 : -low)) return false;
  char buffer[1500];  // 309 whole digits and 1074 places at most
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed,
                                       static_cast<int>(places));
  if (ec != std::errc() || static_cast<size_t>(end - buffer) != text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (static_cast<char16_t>(buffer[i]) != text[i]) return false;
  return true;
}

// The key of an exact number by its canonical decimal text.
void DecimalKey(IndexKey& key, std::u16string_view text) {
  const bool negative = !text.empty() && text.front() == u'-';
  const size_t digits = text.size() - (negative ? 1 : 0);
  if (text.find(u'.') == std::u16string_view::npos && digits <= 18) {
    int64_t n = 0;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) n = n * 10 + (text[i] - u'0');
    IntegerKey(key, negative ? -n : n);
    return;
  }
  std::string ascii(text.begin(), text.end());
  double d = 0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), d);
  if (ec == std::errc() && end == ascii.data() + ascii.size() && IsExactly(d, text)) {
    key.kind = IndexKey::Number;
    key.number = d;
    return;
  }
  key.kind = IndexKey::Exact;
  key.text = std::move(ascii);
}

// Integer and exact decimal columns, whose integer cells read as integers or
// Decimals of the same value.
bool HoldsExactNumbers(DataTypeEnum type) {
  switch (type) {
    case adTinyInt:
    case adUnsignedTinyInt:
    case adSmallInt:
    case adInteger:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt:
    case adNumeric:
    case adDecimal:
      return true;
    default:
      return false;
  }
}

}  // namespace

IndexKey KeyOf(const Variant& v) {
  IndexKey key;
  switch (v.Type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Byte:
      IntegerKey(key, v.ToLongLong());
      break;
    case VarType::Decimal:
      DecimalKey(key, v.ToText());
      break;
    case VarType::Currency:
      DecimalKey(key, v.ToDecimal().ToText());
      break;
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

KeyView ValueIndex::CellKey(uint32_t slot, std::string& scratch) const {
  const drivers::Collation& collation = column_->info.collation;
  if (column_->TagAt(slot) == Tag::Text && IsTextType(column_->info.type)) {
    const std::string_view bytes = column_->BytesAt(slot);
    if (collation.IsExact()) return KeyView{IndexKey::Text, 0, bytes};
    return KeyView{IndexKey::Text, 0, CollationKey(bytes, collation, scratch)};
  }
  if (column_->TagAt(slot) == Tag::Int && HoldsExactNumbers(column_->info.type)) {
    IndexKey key;
    IntegerKey(key, column_->IntAt(slot));
    if (key.kind == IndexKey::Number) return KeyView{key.kind, key.number, {}};
    scratch = std::move(key.text);
    return KeyView{IndexKey::Exact, 0, scratch};
  }
  IndexKey key = KeyOf(ReadCell(*column_, slot, *settings_));
  if (key.kind == IndexKey::Text && !collation.IsExact()) {
    std::string folded;
    const std::string_view view = CollationKey(key.text, collation, folded);
    scratch.assign(view);
  } else {
    scratch = std::move(key.text);
  }
  return KeyView{key.kind, key.number, scratch};
}

uint32_t ValueIndex::FirstSlot(uint32_t ref) const {
  if (ref & kGroup) return groups_[ref & ~kGroup].front();
  return ref;
}

size_t ValueIndex::FindBucket(const KeyView& key, uint32_t hash) const {
  if (buckets_.empty()) return buckets_.size();
  const size_t size = buckets_.size();
  std::string scratch;
  for (size_t i = Home(hash, size);; i = NextBucket(i, size)) {
    const Bucket& b = buckets_[i];
    if (b.ref == kEmpty) return buckets_.size();
    if (b.ref != kTomb && b.hash == hash && CellKey(FirstSlot(b.ref), scratch) == key) return i;
  }
}


void ValueIndex::Grow() {
  std::vector<Bucket> old = std::move(buckets_);
  size_t live = 0;
  for (const Bucket& b : old) live += b.ref < kTomb;
  buckets_.assign(TableSize(live * 2), Bucket{});
  used_ = live;
  const size_t size = buckets_.size();
  for (const Bucket& b : old) {
    if (b.ref >= kTomb) continue;
    size_t i = Home(b.hash, size);
    while (buckets_[i].ref != kEmpty) i = NextBucket(i, size);
    buckets_[i] = b;
  }
}

void ValueIndex::Build(const std::vector<uint8_t>& alive) {
  alive_ = &alive;
  built_ = false;
  groups_.clear();
  buckets_.clear();
  used_ = 0;
}

void ValueIndex::BuildNow() {
  const std::vector<uint8_t>& alive = *alive_;
  built_ = true;
  groups_.clear();
  used_ = 0;
  const size_t n = alive.size();
  buckets_.assign(TableSize(n), Bucket{});
  // Hashes first, in one sequential pass over the cells; then the table,
  // fetching buckets a little ahead of their use.
  std::vector<uint32_t> hashes(n);
  std::vector<uint8_t> present(n, 0);
  std::string scratch;
  for (size_t slot = 0; slot < n; ++slot) {
    if (!alive[slot]) continue;
    const KeyView key = CellKey(static_cast<uint32_t>(slot), scratch);
    if (key.kind == IndexKey::None) continue;
    hashes[slot] = key.Hash();
    present[slot] = 1;
  }
  const size_t size = buckets_.size();
  constexpr size_t kAhead = 16;
  for (size_t slot = 0; slot < n; ++slot) {
    if (slot + kAhead < n) __builtin_prefetch(&buckets_[Home(hashes[slot + kAhead], size)]);
    if (!present[slot]) continue;
    const KeyView key = CellKey(static_cast<uint32_t>(slot), scratch);
    Place(static_cast<uint32_t>(slot), key, hashes[slot]);
  }
}

void ValueIndex::Place(uint32_t slot, const KeyView& key, uint32_t hash) {
  const size_t size = buckets_.size();
  std::string scratch;
  size_t free = size;
  for (size_t i = Home(hash, size);; i = NextBucket(i, size)) {
    Bucket& b = buckets_[i];
    if (b.ref == kEmpty) {
      if (free == buckets_.size()) {
        free = i;
        ++used_;
      }
      break;
    }
    if (b.ref == kTomb) {
      if (free == buckets_.size()) free = i;
      continue;
    }
    if (b.hash == hash && CellKey(FirstSlot(b.ref), scratch) == key) {
      if (!(b.ref & kGroup)) {
        groups_.push_back({b.ref});
        b.ref = kGroup | static_cast<uint32_t>(groups_.size() - 1);
      }
      auto& group = groups_[b.ref & ~kGroup];
      group.insert(std::upper_bound(group.begin(), group.end(), slot), slot);
      return;
    }
  }
  buckets_[free] = Bucket{hash, slot};
}

void ValueIndex::Insert(uint32_t slot) {
  if (!built_) return;
  std::string scratch;
  const KeyView key = CellKey(slot, scratch);
  if (key.kind == IndexKey::None) return;
  if ((used_ + 1) * 10 > buckets_.size() * 8) Grow();
  Place(slot, key, key.Hash());
}

void ValueIndex::Remove(uint32_t slot) {
  if (!built_) return;
  std::string scratch;
  const KeyView key = CellKey(slot, scratch);
  if (key.kind == IndexKey::None) return;
  const size_t found = FindBucket(key, key.Hash());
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

std::span<const uint32_t> ValueIndex::Lookup(const IndexKey& owned) const {
  EnsureBuilt();
  KeyView key = ViewOf(owned);
  // A text is looked for in the form the column's texts are indexed in.
  std::string folded;
  if (key.kind == IndexKey::Text && !column_->info.collation.IsExact())
    key.text = CollationKey(key.text, column_->info.collation, folded);
  if (key.kind == IndexKey::None) return {};
  const size_t found = FindBucket(key, key.Hash());
  if (found == buckets_.size()) return {};
  const Bucket& b = buckets_[found];
  if (b.ref & kGroup) return groups_[b.ref & ~kGroup];
  return std::span<const uint32_t>(&b.ref, 1);
}

}  // namespace sqldb::detail
