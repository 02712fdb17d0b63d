// Cells of the row storage: texts of up to eight bytes are kept in their
// word, longer ones in the arena; both read back byte for byte, whatever
// the cell held before. The visible rows count positions as a plain list
// of flags does.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/recordset/storage.h"

namespace sqldb::detail {
namespace {

// The list has texts on both sides of the eight-byte limit. Length counts in bytes: "中文" takes 6
// and fits the word, "中文字" takes 9 and doesn't. The text with a NUL inside is given its length,
// since a plain literal would end there, and the last entry is not valid UTF-8, so the bytes must
// pass through unchecked.
TEST(ColumnStorage, TextsAndBytesOfEveryLengthReadBackAsPushedAndSet) {
  const std::vector<std::string> texts = {
      "", "a", "K0000201", "K00002011", std::string("a\0b", 3), "中文", "中文字", "12345678",
      std::string(200, 'x'), "\xff\xfe",
  };
  Column column;
  for (const std::string& t : texts) column.PushBytes(t, Tag::Text);
  column.PushBytes(std::string("\x01\x02", 2), Tag::Blob);
  // UTF-16 input reads back as UTF-8, and it is the UTF-8 length that meets the limit: these are
  // 8, 9 and 3 bytes.
  column.PushUtf16(u"ABCDEFGH");
  column.PushUtf16(u"ABCDEFGHI");
  column.PushUtf16(u"中");
  column.PushInt(-7);
  // Reading starts after the last push, so this also shows that later pushes leave earlier cells
  // intact.
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(column.TagAt(i), Tag::Text) << i;
    EXPECT_EQ(column.BytesAt(i), texts[i]) << i;
  }
  const size_t n = texts.size();
  EXPECT_EQ(column.TagAt(n), Tag::Blob);
  EXPECT_EQ(column.BytesAt(n), std::string("\x01\x02", 2));
  EXPECT_EQ(column.BytesAt(n + 1), "ABCDEFGH");
  EXPECT_EQ(column.BytesAt(n + 2), "ABCDEFGHI");
  EXPECT_EQ(column.BytesAt(n + 3), "中");
  EXPECT_EQ(column.TagAt(n + 4), Tag::Int);
  EXPECT_EQ(column.IntAt(n + 4), -7);

  // Every cell set to every other text, its own included (a view of itself).
  for (size_t slot = 0; slot < texts.size(); ++slot) {
    for (size_t from = 0; from < texts.size(); ++from) {
      // The source is the column's own storage, so SetBytes must not lose the bytes while it makes
      // room for them.
      column.SetBytes(slot, column.BytesAt(from), Tag::Text);
      ASSERT_EQ(column.BytesAt(slot), texts[from]) << slot << " <- " << from;
      column.SetBytes(slot, column.BytesAt(slot), Tag::Text);
      ASSERT_EQ(column.BytesAt(slot), texts[from]) << slot << " itself";
      // Puts the slot's own text back, because later turns read this cell as a source and compare
      // it with texts[from].
      column.SetBytes(slot, texts[slot], Tag::Text);
    }
    // Changes the cell to a number and back to bytes, so nothing of the earlier kind may linger.
    // It stays a Blob with the same bytes, and later slots can still copy from it.
    column.SetInt(slot, 5);
    EXPECT_EQ(column.TagAt(slot), Tag::Int);
    column.SetBytes(slot, texts[slot], Tag::Blob);
    EXPECT_EQ(column.TagAt(slot), Tag::Blob);
    EXPECT_EQ(column.BytesAt(slot), texts[slot]);
  }
}

// A column of one tag keeps none a cell until a cell of another comes.
TEST(ColumnStorage, CellsOfOneTagReadBackAfterOneOfAnotherIsSetOrPushed) {
  Column column;
  for (int64_t i = 0; i < 100; ++i) column.PushInt(i * 3);
  EXPECT_EQ(column.Size(), 100u);
  EXPECT_EQ(column.tags.size(), 0u);
  column.SetInt(7, -1);
  EXPECT_EQ(column.tags.size(), 0u);
  // The first cell of another tag. From here tags are needed for each cell, and the 99 other
  // numbers must still read as Int.
  column.SetBytes(50, "ab", Tag::Text);
  column.PushNull();
  column.PushInt(5);
  for (int64_t i = 0; i < 100; ++i) {
    if (i == 50) continue;
    ASSERT_EQ(column.TagAt(static_cast<size_t>(i)), Tag::Int) << i;
    ASSERT_EQ(column.IntAt(static_cast<size_t>(i)), i == 7 ? -1 : i * 3) << i;
  }
  EXPECT_EQ(column.TagAt(50), Tag::Text);
  EXPECT_EQ(column.BytesAt(50), "ab");
  EXPECT_EQ(column.TagAt(100), Tag::Null);
  EXPECT_EQ(column.IntAt(101), 5);
  // Clear also drops the tags, so the column can start over with one tag, this time Text.
  column.Clear();
  column.PushBytes("K0000001", Tag::Text);
  column.PushBytes("K0000002", Tag::Text);
  EXPECT_EQ(column.tags.size(), 0u);
  EXPECT_EQ(column.BytesAt(1), "K0000002");
  column.PushBytes("K03", Tag::Text);
  EXPECT_EQ(column.BytesAt(0), "K0000001");
  EXPECT_EQ(column.BytesAt(2), "K03");
}

// The seed is fixed, so a failure repeats. The starting sizes include 63, 64 and 65, the two sides
// of a 64-bit boundary.
TEST(VisibleRows, PositionsAgreeWithAListOfFlags) {
  std::mt19937 random(99);
  for (size_t start : {0u, 1u, 63u, 64u, 65u, 200u, 1000u}) {
    RowBits alive;
    std::vector<bool> model;
    for (size_t i = 0; i < start; ++i) {
      const bool v = random() % 3 != 0;
      alive.push_back(v);
      model.push_back(v);
    }
    VisibleRows visible;
    visible.Assign(alive);
    for (int step = 0; step < 400; ++step) {
      // One step in four appends, one shows a row and two hide one; an empty list can only be
      // appended to.
      const unsigned what = random() % 4;
      if (what == 0 || model.empty()) {
        const bool v = random() % 2 == 0;
        visible.push_back(v);
        model.push_back(v);
      } else {
        const size_t slot = random() % model.size();
        const bool v = what == 1;
        visible.Set(slot, v);
        model[slot] = v;
      }
      // Prefix counts the visible rows before a slot, and FindKth counts from 1. For the flags 1,
      // 0, 1, Prefix gives 0, 1, 1, 2, while FindKth(2) is slot 2. The loop includes the slot past
      // the end, where Prefix is the total, and leaves before reading a flag there.
      int64_t count = 0;
      for (size_t slot = 0; slot <= model.size(); ++slot) {
        ASSERT_EQ(visible.Prefix(slot), count) << start << " " << step << " " << slot;
        if (slot == model.size()) break;
        ASSERT_EQ(visible[slot], model[slot]);
        if (model[slot]) {
          ++count;
          ASSERT_EQ(visible.FindKth(count), slot) << start << " " << step;
        }
      }
      ASSERT_EQ(visible.Total(), count);
      // A rank out of range, above the total or 0, gives size() as "not found".
      ASSERT_EQ(visible.FindKth(count + 1), visible.size());
      ASSERT_EQ(visible.FindKth(0), visible.size());
    }
  }
}

// Every row visible is the usual form and is answered without the tree:
// the answers must be the same as the tree's once one row is hidden, shown
// again, or rows are appended.
TEST(VisibleRows, EveryRowVisibleAndThenOneHidden) {
  const auto expectAgree = [](const VisibleRows& visible, const std::vector<bool>& model) {
    int64_t count = 0;
    for (size_t slot = 0; slot <= model.size(); ++slot) {
      ASSERT_EQ(visible.Prefix(slot), count) << slot;
      if (slot == model.size()) break;
      if (model[slot]) {
        ASSERT_EQ(visible.FindKth(++count), slot);
      }
    }
    ASSERT_EQ(visible.Total(), count);
    ASSERT_EQ(visible.FindKth(count + 1), visible.size());
    ASSERT_EQ(visible.FindKth(0), visible.size());
  };
  for (size_t n : {0u, 1u, 63u, 64u, 65u, 300u}) {
    RowBits bits;
    bits.AssignSet(n);
    VisibleRows visible;
    visible.Assign(bits);
    std::vector<bool> model(n, true);
    expectAgree(visible, model);
    // With n = 0 the last value wraps around, so the loop is left before it is used.
    for (size_t hidden : {size_t{0}, n / 2, n - 1}) {
      if (n == 0) break;
      visible.Set(hidden, false);
      model[hidden] = false;
      expectAgree(visible, model);
      visible.Set(hidden, true);
      model[hidden] = true;
      expectAgree(visible, model);
    }
    // Appending a visible row keeps every row visible; the hidden one after it ends that state.
    visible.push_back(true);
    model.push_back(true);
    expectAgree(visible, model);
    visible.push_back(false);
    model.push_back(false);
    expectAgree(visible, model);
  }
}

TEST(RowBits, SetFlagsOfEveryLength) {
  for (size_t n : {0u, 1u, 63u, 64u, 65u, 130u}) {
    RowBits bits;
    bits.AssignSet(n);
    ASSERT_EQ(bits.size(), n);
    for (size_t i = 0; i < n; ++i) ASSERT_TRUE(bits[i]);
    VisibleRows visible;
    visible.Assign(bits);
    EXPECT_EQ(visible.Total(), static_cast<int64_t>(n));
    // The new flag must be false even when it falls in a word that AssignSet has partly filled.
    bits.push_back(false);
    EXPECT_FALSE(bits[n]);
  }
}

}  // namespace
}  // namespace sqldb::detail
