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

// Buckets for entries keys: 80% full.
size_t TableSize(size_t entries) { return entries + entries / 4 + 16; }
// A table grows when it would be more than 85% full, to 2/3 full.
bool TooFull(size_t used, size_t size) { return used * 20 > size * 17; }
size_t GrownSize(size_t entries) { return entries + entries / 2 + 16; }

// The home bucket of a hash in a table of size buckets.
size_t Home(uint32_t hash, size_t size) { return static_cast<size_t>((uint64_t{hash} * size) >> 32); }
size_t NextBucket(size_t i, size_t size) { return i + 1 == size ? 0 : i + 1; }
}  // namespace

namespace {

// Every integer up to this magnitude is a double exactly.
constexpr int64_t kAllExact = int64_t{1} << 53;

// The key of an integer: a Number when a double holds it exactly (every
// integer up to 2^53, and beyond where its low bits are zeros), else Exact.
void IntegerKey(IndexKey& key, int64_t n) {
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
  const Tag tag = column_->TagAt(slot);
  if (tag == Tag::Text && IsTextType(column_->info.type)) {
    const std::string_view bytes = column_->BytesAt(slot);
    if (collation.IsExact()) return KeyView{IndexKey::Text, 0, bytes};
    return KeyView{IndexKey::Text, 0, CollationKey(bytes, collation, scratch)};
  }
  // An integer cell of an integer or exact decimal column: the key its
  // value has, as KeyOf(ReadCell) gives it, without reading the value.
  if (tag == Tag::Int && HoldsExactNumbers(column_->info.type)) {
    const int64_t n = column_->IntAt(slot);
    if (n >= -kAllExact && n <= kAllExact) return KeyView{IndexKey::Number, static_cast<double>(n), {}};
    IndexKey key;
    IntegerKey(key, n);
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

void ValueIndex::Layout(size_t slots) {
  // Slots and group numbers share the field: half of it each.
  fieldBits_ = std::min<uint32_t>(32, static_cast<uint32_t>(std::bit_width(std::max<size_t>(slots, 1))) + 1);
  fieldMask_ = fieldBits_ >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << fieldBits_) - 1;
  slotLimit_ = static_cast<uint32_t>((uint64_t{fieldMask_} + 1) / 2 - 1);
}

size_t ValueIndex::Bytes() const {
  size_t bytes = buckets_.capacity() * sizeof(uint32_t) + groups_.capacity() * sizeof(groups_[0]);
  for (const auto& group : groups_) bytes += group.capacity() * sizeof(uint32_t);
  return bytes;
}

size_t ValueIndex::FindBucket(const KeyView& key, uint32_t hash) const {
  const size_t size = buckets_.size();
  if (size == 0) return size;
  const uint32_t bits = HashBits(hash);
  std::string scratch;
  for (size_t i = Home(hash, size);; i = NextBucket(i, size)) {
    const uint32_t b = buckets_[i];
    const uint32_t field = Field(b);
    if (field == kEmpty) return size;
    if (field != kTomb && (b & ~fieldMask_) == bits && CellKey(FirstSlot(field), scratch) == key) return i;
  }
}

void ValueIndex::Grow() {
  PodArray<uint32_t> old = std::move(buckets_);
  size_t live = 0;
  for (size_t i = 0; i < old.size(); ++i) live += Field(old[i]) > kTomb;
  buckets_.resize(GrownSize(live));
  used_ = live;
  const size_t size = buckets_.size();
  std::string scratch;
  for (size_t k = 0; k < old.size(); ++k) {
    const uint32_t field = Field(old[k]);
    if (field <= kTomb) continue;
    size_t i = Home(CellKey(FirstSlot(field), scratch).Hash(), size);
    while (Field(buckets_[i]) != kEmpty) i = NextBucket(i, size);
    buckets_[i] = old[k];
  }
}

void ValueIndex::Build(const RowBits& alive) {
  alive_ = &alive;
  built_ = false;
  groups_.clear();
  buckets_ = PodArray<uint32_t>();
  used_ = 0;
}

void ValueIndex::BuildNow(size_t slots) {
  const RowBits& alive = *alive_;
  const size_t n = alive.size();
  built_ = true;
  groups_.clear();
  used_ = 0;
  // Room for the rows added after the build before the layout must change.
  Layout(std::max(slots, n) + n / 16 + 16);
  buckets_ = PodArray<uint32_t>();
  buckets_.resize(TableSize(n));
  const size_t size = buckets_.size();
  std::string scratch;
  // A table larger than the processor's caches: the rows are placed a
  // chunk at a time, each chunk in the order of its home buckets' 256ths of
  // the table, so that consecutive rows write near each other (placing them
  // in the order they lie writes all over the table: a cache and an address
  // miss a row, which costs most in a virtual machine). The chunk's hashes
  // and slots take 16 bytes a row of it: a chunk of a sixteenth of the rows
  // holds a byte a row while the table is built.
  constexpr size_t kBins = 256;
  if (size > (size_t{4} << 20)) {
    const size_t chunk = std::max<size_t>(size_t{1} << 18, n / 16);
    std::vector<uint64_t> found, sorted(chunk);
    found.reserve(chunk);
    const int shift = std::bit_width(size) > 8 ? std::bit_width(size) - 8 : 0;
    for (size_t from = 0; from < n; from += chunk) {
      const size_t to = std::min(n, from + chunk);
      found.clear();
      size_t count[kBins + 1] = {};
      for (size_t s = from; s < to; ++s) {
        if (!alive[s]) continue;
        const KeyView key = CellKey(static_cast<uint32_t>(s), scratch);
        if (key.kind == IndexKey::None) continue;
        const uint32_t hash = key.Hash();
        found.push_back(uint64_t{hash} << 32 | s);
        ++count[(Home(hash, size) >> shift) + 1];
      }
      for (size_t b = 1; b <= kBins; ++b) count[b] += count[b - 1];
      for (uint64_t e : found) sorted[count[Home(static_cast<uint32_t>(e >> 32), size) >> shift]++] = e;
      constexpr size_t kAhead = 16;
      for (size_t i = 0; i < found.size(); ++i) {
        if (i + kAhead < found.size())
          __builtin_prefetch(&buckets_[Home(static_cast<uint32_t>(sorted[i + kAhead] >> 32), size)]);
        const auto slot = static_cast<uint32_t>(sorted[i]);
        // The layout has room for every slot and as many groups.
        Place(slot, static_cast<uint32_t>(sorted[i] >> 32), nullptr);
      }
    }
    return;
  }
  // The hashes a few slots ahead, their buckets fetched while the slots
  // before them are placed.
  constexpr size_t kAhead = 16;
  uint32_t hashes[kAhead];
  bool present[kAhead];
  std::string ahead;
  for (size_t s = 0; s < n + kAhead; ++s) {
    // Slot s - kAhead is placed, then slot s takes its place in the ring.
    if (s >= kAhead && present[(s - kAhead) % kAhead]) {
      const size_t t = s - kAhead;
      const KeyView key = CellKey(static_cast<uint32_t>(t), scratch);
      Place(static_cast<uint32_t>(t), hashes[t % kAhead], &key);
    }
    if (s >= n) continue;
    const KeyView key = alive[s] ? CellKey(static_cast<uint32_t>(s), ahead) : KeyView{};
    present[s % kAhead] = key.kind != IndexKey::None;
    if (present[s % kAhead]) {
      hashes[s % kAhead] = key.Hash();
      __builtin_prefetch(&buckets_[Home(hashes[s % kAhead], size)]);
    }
  }
}

bool ValueIndex::Place(uint32_t slot, uint32_t hash, const KeyView* key) {
  if (slot >= slotLimit_) return false;
  // The slot's own key, read from its cell only when a bucket's hash bits
  // match (most rows are placed without it).
  std::string own;
  KeyView read;
  const auto keyOfSlot = [&]() -> const KeyView& {
    if (!key) {
      read = CellKey(slot, own);
      key = &read;
    }
    return *key;
  };
  const size_t size = buckets_.size();
  const uint32_t bits = HashBits(hash);
  std::string scratch;
  size_t free = size;
  bool fresh = false;
  for (size_t i = Home(hash, size);; i = NextBucket(i, size)) {
    const uint32_t b = buckets_[i];
    const uint32_t field = Field(b);
    if (field == kEmpty) {
      if (free == size) {
        free = i;
        fresh = true;
      }
      break;
    }
    if (field == kTomb) {
      if (free == size) free = i;
      continue;
    }
    if ((b & ~fieldMask_) == bits && CellKey(FirstSlot(field), scratch) == keyOfSlot()) {
      if (!IsGroup(field)) {
        const size_t group = groups_.size();
        if (group >= fieldMask_ - 1 - slotLimit_) return false;
        groups_.push_back({field - 2});
        buckets_[i] = bits | (2 + slotLimit_ + static_cast<uint32_t>(group));
        auto& members = groups_.back();
        members.insert(std::upper_bound(members.begin(), members.end(), slot), slot);
        return true;
      }
      auto& members = groups_[GroupOf(field)];
      members.insert(std::upper_bound(members.begin(), members.end(), slot), slot);
      return true;
    }
  }
  if (fresh) ++used_;
  buckets_[free] = bits | (slot + 2);
  return true;
}

void ValueIndex::Insert(uint32_t slot) {
  if (!built_) return;
  std::string scratch;
  const KeyView key = CellKey(slot, scratch);
  if (key.kind == IndexKey::None) return;
  if (TooFull(used_ + 1, buckets_.size())) Grow();
  // A slot or a group past what the layout holds: built again, wider.
  if (!Place(slot, key.Hash(), &key)) BuildNow(std::max<size_t>(alive_->size(), size_t{slot} + 1) * 2);
}

void ValueIndex::Remove(uint32_t slot) {
  if (!built_) return;
  std::string scratch;
  const KeyView key = CellKey(slot, scratch);
  if (key.kind == IndexKey::None) return;
  const size_t found = FindBucket(key, key.Hash());
  if (found == buckets_.size()) return;
  const uint32_t field = Field(buckets_[found]);
  if (IsGroup(field)) {
    auto& group = groups_[GroupOf(field)];
    auto it = std::lower_bound(group.begin(), group.end(), slot);
    if (it != group.end() && *it == slot) group.erase(it);
    if (!group.empty()) return;
  } else if (field - 2 != slot) {
    return;
  }
  buckets_[found] = kTomb;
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
  const uint32_t field = Field(buckets_[found]);
  if (IsGroup(field)) return groups_[GroupOf(field)];
  found_ = field - 2;
  return std::span<const uint32_t>(&found_, 1);
}

}  // namespace sqldb::detail
