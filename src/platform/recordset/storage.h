// Row storage of the client cursor engine.
//
// Every column keeps its cells in typed, compact form: one tag byte per row,
// one 8-byte word per row (an integer, the bits of a double, the bytes of a
// text of at most eight bytes, or the offset of a longer text or bytes in the
// column's arena) and an arena of length-prefixed bytes. Text is kept in
// UTF-8. Short texts (most keys) are read from the word alone: one cache
// line less per row read, and no arena bytes. Rows live in slots numbered in
// the order they were read (new rows are appended), so a slot number
// identifies a row for the whole life of the storage and slot order is row
// order. A column whose cells all have the same tag (integers, or texts of
// one length up to eight bytes: most key columns) keeps no tag byte: eight
// bytes a row; whether a row is alive and visible, two bits.
//
// The cells and flags are arrays grown with realloc (PodArray): a large one
// is moved by remapping its pages rather than copied, so that loading
// millions of rows never holds two copies of a column at once, and the
// capacity not yet written to is never resident.
//
// A Fenwick tree over the number of "visible" rows (alive and inside the
// filter) in each word of 64 flags turns slot -> position and position ->
// slot into O(log n) steps, at half a bit a row.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/drivers/driver.h"

namespace sqldb::detail {

// How a cell holds its value. Int/Real/Text/Blob come from the database;
// Currency and Date are written by local assignments, which store values
// already converted to the column's type.
enum class Tag : uint8_t { Null, Int, Real, Text, Blob, Currency, Date };

// A growable array of trivially copyable values in one block from malloc,
// grown (by doubling) and shrunk with realloc, which moves a large block by
// remapping its pages instead of copying them. New elements of resize are
// zero.
template <class T>
class PodArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PodArray() = default;
  PodArray(const PodArray& other) { append(other.data_, other.size_); }
  PodArray& operator=(const PodArray& other) {
    if (this != &other) {
      size_ = 0;
      append(other.data_, other.size_);
    }
    return *this;
  }
  PodArray(PodArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  PodArray& operator=(PodArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~PodArray() { std::free(data_); }

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  void push_back(T value) {
    if (size_ == capacity_) [[unlikely]] Grow();
    data_[size_++] = value;
  }
  // push_back where HasRoom() said there is room.
  bool HasRoom() const { return size_ != capacity_; }
  void PushInRoom(T value) { data_[size_++] = value; }
  // values may lie in this array.
  void append(const T* values, size_t n) {
    if (n == 0) return;
    if (size_ + n > capacity_) {
      const bool inside = values >= data_ && values < data_ + size_;
      const size_t offset = inside ? static_cast<size_t>(values - data_) : 0;
      Reallocate(std::max(size_ + n, capacity_ * 2));
      if (inside) values = data_ + offset;
    }
    std::memcpy(static_cast<void*>(data_ + size_), values, n * sizeof(T));
    size_ += n;
  }
  void resize(size_t n) {
    if (n > capacity_) Reallocate(std::max(n, capacity_ * 2));
    if (n > size_) std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
    size_ = n;
  }
  // The same, leaving the new elements for the caller to write.
  void resize_for_overwrite(size_t n) {
    if (n > capacity_) Reallocate(std::max(n, capacity_ * 2));
    size_ = n;
  }
  void reserve(size_t n) {
    if (n > capacity_) Reallocate(n);
  }
  void clear() { size_ = 0; }
  // Gives back the capacity beyond the size.
  void shrink_to_fit() {
    if (capacity_ > size_) Reallocate(size_);
  }

 private:
  // Out of line, so that push_back's own path saves no registers.
  [[gnu::noinline]] void Grow() { Reallocate(std::max<size_t>(16, capacity_ * 2)); }
  void Reallocate(size_t capacity) {
    if (capacity == 0) {
      std::free(data_);
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    void* p = std::realloc(data_, capacity * sizeof(T));
    if (!p) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// One flag a row, 64 to a word; the bits past the last row are 0.
class RowBits {
 public:
  size_t size() const { return size_; }
  bool operator[](size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1u; }
  void Set(size_t i, bool v) {
    const uint64_t bit = uint64_t{1} << (i & 63);
    if (v) words_[i >> 6] |= bit;
    else words_[i >> 6] &= ~bit;
  }
  void push_back(bool v) {
    if ((size_ & 63) == 0) words_.push_back(0);
    if (v) words_.back() |= uint64_t{1} << (size_ & 63);
    ++size_;
  }
  // n flags, every one set.
  void AssignSet(size_t n) {
    words_.clear();
    words_.resize((n + 63) / 64);
    for (size_t w = 0; w < n / 64; ++w) words_[w] = ~uint64_t{0};
    if (n & 63) words_[n / 64] = (uint64_t{1} << (n & 63)) - 1;
    size_ = n;
  }
  void clear() {
    words_.clear();
    size_ = 0;
  }
  void shrink_to_fit() { words_.shrink_to_fit(); }
  size_t WordCount() const { return words_.size(); }
  uint64_t Word(size_t w) const { return words_[w]; }
  size_t CapacityBytes() const { return words_.capacity() * sizeof(uint64_t); }

 private:
  PodArray<uint64_t> words_;
  size_t size_ = 0;
};

class Fenwick {
 public:
  // Builds the tree over n elements, element i of value valueOf(i), in O(n).
  template <class ValueOf>
  void Build(size_t n, ValueOf&& valueOf) {
    tree_.clear();
    tree_.resize(n + 1);
    total_ = 0;
    for (size_t i = 1; i <= n; ++i) {
      const int32_t v = valueOf(i - 1);
      total_ += v;
      tree_[i] += v;
      const size_t parent = i + (i & (~i + 1));
      if (parent <= n) tree_[parent] += tree_[i];
    }
  }
  size_t Size() const { return tree_.empty() ? 0 : tree_.size() - 1; }
  int64_t Total() const { return total_; }
  // Appends one element of value 0.
  void AppendZero() {
    if (tree_.empty()) tree_.push_back(0);
    const size_t i = tree_.size();
    const size_t low = i & (~i + 1);
    // tree[i] covers (i - low, i]: the elements i-low+1 .. i-1, and 0.
    tree_.push_back(static_cast<int32_t>(Prefix(i - 1) - Prefix(i - low)));
  }
  // Adds delta at 0-based index.
  void Add(size_t index, int delta) {
    for (size_t i = index + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
    total_ += delta;
  }
  // Sum of the first count elements.
  int64_t Prefix(size_t count) const {
    int64_t sum = 0;
    for (size_t i = count; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }
  // The 0-based index of the element where the running sum reaches k (k
  // from 1 to Total()), and k less the sum of the elements before it.
  std::pair<size_t, int64_t> Find(int64_t k) const {
    size_t pos = 0;
    size_t step = 1;
    while (step * 2 < tree_.size()) step *= 2;
    for (; step > 0; step /= 2) {
      const size_t next = pos + step;
      if (next < tree_.size() && tree_[next] < k) {
        pos = next;
        k -= tree_[next];
      }
    }
    return {pos, k};
  }
  void clear() {
    tree_.clear();
    total_ = 0;
  }
  size_t CapacityBytes() const { return tree_.capacity() * sizeof(int32_t); }

 private:
  PodArray<int32_t> tree_;
  int64_t total_ = 0;
};

// The visible flags of the rows with the tree of their counts per word.
class VisibleRows {
 public:
  size_t size() const { return bits_.size(); }
  bool operator[](size_t slot) const { return bits_[slot]; }
  int64_t Total() const { return tree_.Total(); }
  // These flags, the tree made again.
  void Assign(const RowBits& bits) {
    bits_ = bits;
    Rebuild();
  }
  void Assign(RowBits&& bits) {
    bits_ = std::move(bits);
    Rebuild();
  }
  void Set(size_t slot, bool v) {
    if (bits_[slot] == v) return;
    bits_.Set(slot, v);
    tree_.Add(slot >> 6, v ? 1 : -1);
  }
  void push_back(bool v) {
    if ((bits_.size() & 63) == 0) tree_.AppendZero();
    bits_.push_back(v);
    if (v) tree_.Add((bits_.size() - 1) >> 6, 1);
  }
  // The number of visible rows among the first count slots.
  int64_t Prefix(size_t count) const {
    // Every row visible (no filter, nothing deleted: the usual form) needs
    // no walk of the tree, whose steps miss the caches on millions of rows.
    if (AllVisible()) return static_cast<int64_t>(std::min(count, size()));
    const size_t words = count >> 6;
    int64_t sum = tree_.Prefix(words);
    if (count & 63) sum += std::popcount(bits_.Word(words) & ((uint64_t{1} << (count & 63)) - 1));
    return sum;
  }
  // The slot of the k-th visible row (k from 1); size() if none.
  size_t FindKth(int64_t k) const {
    if (k <= 0 || k > Total()) return size();
    if (AllVisible()) return static_cast<size_t>(k - 1);
    const auto [word, rank] = tree_.Find(k);
    return word * 64 + SelectBit(bits_.Word(word), static_cast<unsigned>(rank));
  }
  void clear() {
    bits_.clear();
    tree_.clear();
  }
  size_t CapacityBytes() const { return bits_.CapacityBytes() + tree_.CapacityBytes(); }

 private:
  bool AllVisible() const { return static_cast<size_t>(Total()) == size(); }
  // The position of the rank-th set bit of word (rank from 1).
  static unsigned SelectBit(uint64_t word, unsigned rank) {
    unsigned at = 0;
    for (;;) {
      const auto inByte = static_cast<unsigned>(std::popcount(word & 0xFFu));
      if (rank <= inByte) break;
      rank -= inByte;
      word >>= 8;
      at += 8;
    }
    for (;; ++at, word >>= 1)
      if ((word & 1u) && --rank == 0) return at;
  }
  void Rebuild() {
    tree_.Build(bits_.WordCount(), [&](size_t w) { return static_cast<int32_t>(std::popcount(bits_.Word(w))); });
  }

  RowBits bits_;
  Fenwick tree_;
};

struct Column {
  drivers::ColumnInfo info;
  // A tag byte a cell, or none while every cell has the same one (a column
  // of integers, or of texts all of one length, as most keys are): then
  // the column keeps its cells in eight bytes a row.
  PodArray<uint8_t> tags;
  PodArray<uint64_t> words;
  PodArray<char> arena;

  // A tag byte holds the Tag in its low three bits and, for a text or bytes
  // kept in its word, the length plus one above them.
  static constexpr size_t kInlineBytes = sizeof(uint64_t);
  size_t Size() const { return words.size(); }
  uint8_t TagByte(size_t slot) const { return shared_ == kPerCell ? tags[slot] : shared_; }
  Tag TagAt(size_t slot) const { return static_cast<Tag>(TagByte(slot) & 7u); }
  int64_t IntAt(size_t slot) const { return static_cast<int64_t>(words[slot]); }
  double RealAt(size_t slot) const {
    double d;
    std::memcpy(&d, &words[slot], sizeof d);
    return d;
  }
  // The bytes of a Text or Blob cell.
  std::string_view BytesAt(size_t slot) const {
    if (const unsigned kept = TagByte(slot) >> 3u)
      return std::string_view(reinterpret_cast<const char*>(&words[slot]), kept - 1u);
    size_t at = static_cast<size_t>(words[slot]);
    uint64_t length = 0;
    int shift = 0;
    for (;;) {
      const auto b = static_cast<uint8_t>(arena[at++]);
      length |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
      shift += 7;
    }
    return std::string_view(arena.data() + at, static_cast<size_t>(length));
  }

  void PushNull() { Push(Tag::Null, 0); }
  void PushInt(int64_t v) { Push(Tag::Int, static_cast<uint64_t>(v)); }
  void PushReal(double v, Tag tag = Tag::Real) {
    uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    Push(tag, w);
  }
  void PushBytes(std::string_view bytes, Tag tag) {
    if (bytes.size() <= kInlineBytes) return PushKept(bytes, tag);
    Push(tag, Append(bytes));
  }
  // Text given in UTF-16, kept as UTF-8.
  void PushUtf16(std::u16string_view text) {
    bool ascii = true;
    for (char16_t c : text) ascii = ascii && c < 0x80;
    if (!ascii) return PushBytes(ToUtf8(text), Tag::Text);
    if (text.size() <= kInlineBytes) {
      char bytes[kInlineBytes];
      for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i]);
      return PushKept(std::string_view(bytes, text.size()), Tag::Text);
    }
    const uint64_t at = arena.size();
    char* to = Extend(text.size());
    for (size_t i = 0; i < text.size(); ++i) to[i] = static_cast<char>(text[i]);
    Push(Tag::Text, at);
  }

  void SetNull(size_t slot) { Set(slot, Tag::Null, 0); }
  void SetInt(size_t slot, int64_t v, Tag tag = Tag::Int) { Set(slot, tag, static_cast<uint64_t>(v)); }
  void SetReal(size_t slot, double v, Tag tag = Tag::Real) {
    uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    Set(slot, tag, w);
  }
  void SetBytes(size_t slot, std::string_view bytes, Tag tag) {
    if (bytes.size() <= kInlineBytes) {
      const uint64_t word = Kept(bytes);  // bytes may be this very cell's
      return SetCell(slot, KeptTag(bytes, tag), word);
    }
    Set(slot, tag, Append(bytes));
  }
  // Drops every cell, keeping the memory.
  void Clear() {
    tags.clear();
    words.clear();
    arena.clear();
    shared_ = kNoCells;
  }

 private:
  // shared_: the tag byte of every cell, or one of these (no tag byte is
  // either).
  static constexpr uint8_t kNoCells = 0xFE;
  static constexpr uint8_t kPerCell = 0xFF;
  uint8_t shared_ = kNoCells;

  static uint64_t Kept(std::string_view bytes) {
    uint64_t word = 0;
    if (!bytes.empty()) std::memcpy(&word, bytes.data(), bytes.size());
    return word;
  }
  static uint8_t KeptTag(std::string_view bytes, Tag tag) {
    return static_cast<uint8_t>(static_cast<unsigned>(tag) | ((bytes.size() + 1) << 3u));
  }
  void PushKept(std::string_view bytes, Tag tag) {
    PushCell(KeptTag(bytes, tag), Kept(bytes));  // the word read before the push, which may move them
  }
  void Push(Tag tag, uint64_t word) { PushCell(static_cast<uint8_t>(tag), word); }
  // A cell of the shared tag is its word alone; anything else out of line,
  // so that a push of a loaded row saves no registers.
  void PushCell(uint8_t tag, uint64_t word) {
    if (tag != shared_ || !words.HasRoom()) [[unlikely]] return PushOther(tag, word);
    words.PushInRoom(word);
  }
  [[gnu::noinline]] void PushOther(uint8_t tag, uint64_t word) {
    if (shared_ == kNoCells) shared_ = tag;
    if (tag != shared_) {
      Unshare();
      tags.push_back(tag);
    }
    words.push_back(word);
  }
  void Set(size_t slot, Tag tag, uint64_t word) { SetCell(slot, static_cast<uint8_t>(tag), word); }
  void SetCell(size_t slot, uint8_t tag, uint64_t word) {
    if (tag != shared_) {
      Unshare();
      tags[slot] = tag;
    }
    words[slot] = word;
  }
  // From here on a tag byte a cell (the shared one for those there are).
  void Unshare() {
    if (shared_ == kPerCell) return;
    const size_t n = words.size();
    tags.clear();
    tags.resize_for_overwrite(n);
    if (n) std::memset(tags.data(), shared_, n);
    shared_ = kPerCell;
  }
  // Appends length-prefixed bytes to the arena (they may lie in it: a
  // cell set to another cell's text); returns their offset.
  uint64_t Append(std::string_view bytes) {
    const bool inside = !arena.empty() && bytes.data() >= arena.data() && bytes.data() < arena.data() + arena.size();
    const size_t offset = inside ? static_cast<size_t>(bytes.data() - arena.data()) : 0;
    const uint64_t at = arena.size();
    char* to = Extend(bytes.size());
    std::memcpy(to, inside ? arena.data() + offset : bytes.data(), bytes.size());
    return at;
  }
  // Appends the length prefix of a cell of length bytes and room for them;
  // returns the room.
  char* Extend(uint64_t length) {
    char prefix[10];
    size_t n = 0;
    uint64_t rest = length;
    do {
      uint8_t b = rest & 0x7F;
      rest >>= 7;
      if (rest) b |= 0x80;
      prefix[n++] = static_cast<char>(b);
    } while (rest);
    const size_t at = arena.size();
    arena.resize_for_overwrite(at + n + static_cast<size_t>(length));
    std::memcpy(arena.data() + at, prefix, n);
    return arena.data() + at + n;
  }
};

// The rows of one result: columns, alive flags and the visible rows.
struct RowStore {
  std::vector<Column> columns;
  RowBits alive;         // 0 once the row was deleted
  VisibleRows visible;   // alive and inside the filter
  // The driver's shared column list the infos of columns were copied from
  // (SharedColumns), null when they came otherwise.
  std::shared_ptr<const std::vector<drivers::ColumnInfo>> description;

  // Empties the rows and the cells, keeping the columns and the memory of
  // their arrays for the next result.
  void ResetRows() {
    for (Column& column : columns) column.Clear();
    alive.clear();
    visible.clear();
  }
  // Bytes the arrays hold, used or not.
  size_t Capacity() const {
    size_t bytes = alive.CapacityBytes() + visible.CapacityBytes();
    for (const Column& column : columns)
      bytes += column.tags.capacity() + column.words.capacity() * sizeof(uint64_t) + column.arena.capacity();
    return bytes;
  }
  // Gives back what the arrays of a loaded result will not use, where that
  // is more than a few pages (a small result keeps its memory for the next
  // one read into it).
  void ShrinkToFit() {
    const auto shrink = [](auto& array, size_t elementBytes) {
      if ((array.capacity() - array.size()) * elementBytes > kKeptSlack) array.shrink_to_fit();
    };
    for (Column& column : columns) {
      shrink(column.tags, 1);
      shrink(column.words, sizeof(uint64_t));
      shrink(column.arena, 1);
    }
    if (alive.CapacityBytes() > kKeptSlack) alive.shrink_to_fit();
  }
  static constexpr size_t kKeptSlack = 16384;

  size_t Slots() const { return alive.size(); }
  int64_t VisibleCount() const { return visible.Total(); }
  bool IsVisible(size_t slot) const { return slot < visible.size() && visible[slot]; }
  // 1-based position of a visible slot; for an invisible slot, the number of
  // visible rows before it.
  // Without deleted or filtered rows a slot is its position less one, which
  // spares the tree walk of every step of a plain browse.
  int64_t RowsBefore(size_t slot) const {
    if (AllVisible()) return static_cast<int64_t>(std::min(slot, Slots()));
    return visible.Prefix(std::min(slot, Slots()));
  }
  // The slot at 1-based position; Slots() when out of range.
  size_t SlotAt(int64_t position) const {
    if (AllVisible()) {
      return position >= 1 && position <= VisibleCount() ? static_cast<size_t>(position - 1) : Slots();
    }
    return visible.FindKth(position);
  }
  bool AllVisible() const { return VisibleCount() == static_cast<int64_t>(Slots()); }
  void SetVisible(size_t slot, bool v) { visible.Set(slot, v); }
  // Every alive row visible (no filter).
  void ShowAlive() { visible.Assign(alive); }
  // A new row at the end, alive and visible.
  void AppendRow() {
    alive.push_back(true);
    visible.push_back(true);
  }
  // The row at slot deleted.
  void Kill(size_t slot) {
    alive.Set(slot, false);
    visible.Set(slot, false);
  }
  void Clear() {
    columns.clear();
    description.reset();
    alive.clear();
    visible.clear();
  }
};

// Streams a driver's result straight into a RowStore.
class StoreSink : public drivers::RowSink {
 public:
  // store may hold the rows of an earlier result: they are dropped, and the
  // memory of its columns is used again.
  explicit StoreSink(RowStore& store) : store_(store) {}
  void Columns(std::vector<drivers::ColumnInfo> columns) override {
    store_.description.reset();
    Reset(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) store_.columns[i].info = std::move(columns[i]);
  }
  void SharedColumns(const std::shared_ptr<const std::vector<drivers::ColumnInfo>>& columns) override {
    const bool same = store_.description == columns && store_.columns.size() == columns->size();
    Reset(columns->size());
    if (same) return;
    for (size_t i = 0; i < columns->size(); ++i) store_.columns[i].info = (*columns)[i];
    store_.description = columns;
  }
  void Null(size_t c) override { store_.columns[c].PushNull(); }
  void Integer(size_t c, int64_t v) override { store_.columns[c].PushInt(v); }
  void Real(size_t c, double v) override { store_.columns[c].PushReal(v); }
  void Text(size_t c, std::string_view utf8) override { store_.columns[c].PushBytes(utf8, Tag::Text); }
  void Text16(size_t c, std::u16string_view utf16) override {
    store_.columns[c].PushUtf16(utf16);
  }
  void Blob(size_t c, const void* data, size_t size) override {
    store_.columns[c].PushBytes(std::string_view(static_cast<const char*>(data), size), Tag::Blob);
  }
  void EndRow() override {
    const size_t rows = ++rows_;
    // A driver that gave fewer values than columns leaves Nulls.
    for (const Column& column : store_.columns)
      if (column.Size() != rows) [[unlikely]] return FillRow(rows);
  }
  // After the last row: every row read is alive.
  void Finish() { store_.alive.AssignSet(rows_); }

 private:
  void Reset(size_t count) {
    store_.ResetRows();
    store_.columns.resize(count);
    rows_ = 0;
  }
  // Out of line, so that EndRow's own path saves no registers.
  [[gnu::noinline]] void FillRow(size_t rows) {
    for (Column& column : store_.columns)
      while (column.Size() < rows) column.PushNull();
  }
  RowStore& store_;
  size_t rows_ = 0;
};

}  // namespace sqldb::detail
