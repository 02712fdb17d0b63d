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
// order.
//
// A Fenwick tree over the "visible" flags (alive and inside the filter) turns
// slot -> position and position -> slot into O(log n) steps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drivers/driver.h"

namespace sqldb::detail {

// How a cell holds its value. Int/Real/Text/Blob come from the database;
// Currency and Date are written by local assignments, which store values
// already converted to the column's type.
enum class Tag : uint8_t { Null, Int, Real, Text, Blob, Currency, Date };

class Fenwick {
 public:
  // Builds the tree over flags (1 = counted) in O(n).
  void Build(const std::vector<uint8_t>& flags) {
    tree_.assign(flags.size() + 1, 0);
    for (size_t i = 1; i <= flags.size(); ++i) {
      tree_[i] += flags[i - 1];
      const size_t parent = i + (i & (~i + 1));
      if (parent < tree_.size()) tree_[parent] += tree_[i];
    }
    total_ = 0;
    for (uint8_t f : flags) total_ += f;
  }
  size_t Size() const { return tree_.empty() ? 0 : tree_.size() - 1; }
  int64_t Total() const { return total_; }
  // Appends one element with value v (0 or 1).
  void Append(int v) {
    if (tree_.empty()) tree_.push_back(0);
    const size_t i = tree_.size();
    const size_t low = i & (~i + 1);
    // tree[i] covers (i - low, i]: v plus the elements i-low+1 .. i-1.
    const int64_t value = v + Prefix(i - 1) - Prefix(i - low);
    tree_.push_back(static_cast<int32_t>(value));
    total_ += v;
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
  // The 0-based index of the k-th counted element (k from 1); Size() if none.
  size_t FindKth(int64_t k) const {
    if (k <= 0 || k > total_) return Size();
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
    return pos;  // 1-based pos+1 is the element, 0-based pos
  }

 private:
  std::vector<int32_t> tree_;
  int64_t total_ = 0;
};

struct Column {
  drivers::ColumnInfo info;
  std::vector<uint8_t> tags;
  std::vector<uint64_t> words;
  std::string arena;

  // A tag byte holds the Tag in its low three bits and, for a text or bytes
  // kept in its word, the length plus one above them.
  static constexpr size_t kInlineBytes = sizeof(uint64_t);
  Tag TagAt(size_t slot) const { return static_cast<Tag>(tags[slot] & 7u); }
  int64_t IntAt(size_t slot) const { return static_cast<int64_t>(words[slot]); }
  double RealAt(size_t slot) const {
    double d;
    std::memcpy(&d, &words[slot], sizeof d);
    return d;
  }
  // The bytes of a Text or Blob cell.
  std::string_view BytesAt(size_t slot) const {
    if (const unsigned kept = tags[slot] >> 3u)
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
    const uint64_t at = AppendLength(text.size());
    const size_t begin = arena.size();
    arena.resize(begin + text.size());
    for (size_t i = 0; i < text.size(); ++i) arena[begin + i] = static_cast<char>(text[i]);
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
      tags[slot] = KeptTag(bytes, tag);
      words[slot] = word;
      return;
    }
    Set(slot, tag, Append(bytes));
  }

 private:
  static uint64_t Kept(std::string_view bytes) {
    uint64_t word = 0;
    if (!bytes.empty()) std::memcpy(&word, bytes.data(), bytes.size());
    return word;
  }
  static uint8_t KeptTag(std::string_view bytes, Tag tag) {
    return static_cast<uint8_t>(static_cast<unsigned>(tag) | ((bytes.size() + 1) << 3u));
  }
  void PushKept(std::string_view bytes, Tag tag) {
    const uint64_t word = Kept(bytes);  // before the push, which may move them
    tags.push_back(KeptTag(bytes, tag));
    words.push_back(word);
  }
  void Push(Tag tag, uint64_t word) {
    tags.push_back(static_cast<uint8_t>(tag));
    words.push_back(word);
  }
  void Set(size_t slot, Tag tag, uint64_t word) {
    tags[slot] = static_cast<uint8_t>(tag);
    words[slot] = word;
  }
  // Appends length-prefixed bytes to the arena; returns their offset.
  uint64_t Append(std::string_view bytes) {
    const uint64_t at = AppendLength(bytes.size());
    arena.append(bytes.data(), bytes.size());
    return at;
  }
  // Appends the length prefix of a cell; returns its offset.
  uint64_t AppendLength(uint64_t length) {
    const uint64_t at = arena.size();
    if (length < 0x80) {
      arena.push_back(static_cast<char>(length));
      return at;
    }
    char prefix[10];
    int n = 0;
    do {
      uint8_t b = length & 0x7F;
      length >>= 7;
      if (length) b |= 0x80;
      prefix[n++] = static_cast<char>(b);
    } while (length);
    arena.append(prefix, static_cast<size_t>(n));
    return at;
  }
};

// The rows of one result: columns, alive flags and the visible-row tree.
struct RowStore {
  std::vector<Column> columns;
  std::vector<uint8_t> alive;    // 0 once the row was deleted
  std::vector<uint8_t> visible;  // alive and inside the filter
  Fenwick order;
  // The driver's shared column list the infos of columns were copied from
  // (SharedColumns), null when they came otherwise.
  std::shared_ptr<const std::vector<drivers::ColumnInfo>> description;

  // Empties the rows and the cells, keeping the columns and the memory of
  // their vectors for the next result.
  void ResetRows() {
    for (Column& column : columns) {
      column.tags.clear();
      column.words.clear();
      column.arena.clear();
    }
    alive.clear();
    visible.clear();
    order.Build(visible);
  }
  // Bytes the vectors hold, used or not.
  size_t Capacity() const {
    size_t bytes = alive.capacity() + visible.capacity();
    for (const Column& column : columns)
      bytes += column.tags.capacity() + column.words.capacity() * sizeof(uint64_t) + column.arena.capacity();
    return bytes;
  }

  size_t Slots() const { return alive.size(); }
  int64_t VisibleCount() const { return order.Total(); }
  bool IsVisible(size_t slot) const { return slot < visible.size() && visible[slot]; }
  // 1-based position of a visible slot; for an invisible slot, the number of
  // visible rows before it.
  // Without deleted or filtered rows a slot is its position less one, which
  // spares the tree walk of every step of a plain browse.
  int64_t RowsBefore(size_t slot) const {
    if (AllVisible()) return static_cast<int64_t>(std::min(slot, Slots()));
    return order.Prefix(slot);
  }
  // The slot at 1-based position; Slots() when out of range.
  size_t SlotAt(int64_t position) const {
    if (AllVisible()) {
      return position >= 1 && position <= VisibleCount() ? static_cast<size_t>(position - 1) : Slots();
    }
    return order.FindKth(position);
  }
  bool AllVisible() const { return VisibleCount() == static_cast<int64_t>(Slots()); }
  void SetVisible(size_t slot, bool v) {
    if (visible[slot] == static_cast<uint8_t>(v)) return;
    visible[slot] = v;
    order.Add(slot, v ? 1 : -1);
  }
  void Clear() {
    columns.clear();
    description.reset();
    alive.clear();
    visible.clear();
    order.Build(visible);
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
    // A driver that gave fewer values than columns leaves Nulls.
    const size_t row = store_.alive.size();
    for (auto& column : store_.columns)
      while (column.tags.size() <= row) column.PushNull();
    store_.alive.push_back(1);
  }

 private:
  void Reset(size_t count) {
    store_.ResetRows();
    store_.columns.resize(count);
  }
  RowStore& store_;
};

}  // namespace sqldb::detail
