// Cells of the row storage: texts of up to eight bytes are kept in their
// word, longer ones in the arena; both read back byte for byte, whatever
// the cell held before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recordset/storage.h"

namespace sqldb::detail {
namespace {

TEST(ColumnStorage, TextsAndBytesOfEveryLengthReadBackAsPushedAndSet) {
  const std::vector<std::string> texts = {
      "", "a", "K0000201", "K00002011", std::string("a\0b", 3), "中文", "中文字", "12345678",
      std::string(200, 'x'), "\xff\xfe",
  };
  Column column;
  for (const std::string& t : texts) column.PushBytes(t, Tag::Text);
  column.PushBytes(std::string("\x01\x02", 2), Tag::Blob);
  column.PushUtf16(u"ABCDEFGH");
  column.PushUtf16(u"ABCDEFGHI");
  column.PushUtf16(u"中");
  column.PushInt(-7);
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
      column.SetBytes(slot, column.BytesAt(from), Tag::Text);
      ASSERT_EQ(column.BytesAt(slot), texts[from]) << slot << " <- " << from;
      column.SetBytes(slot, column.BytesAt(slot), Tag::Text);
      ASSERT_EQ(column.BytesAt(slot), texts[from]) << slot << " itself";
      column.SetBytes(slot, texts[slot], Tag::Text);
    }
    column.SetInt(slot, 5);
    EXPECT_EQ(column.TagAt(slot), Tag::Int);
    column.SetBytes(slot, texts[slot], Tag::Blob);
    EXPECT_EQ(column.TagAt(slot), Tag::Blob);
    EXPECT_EQ(column.BytesAt(slot), texts[slot]);
  }
}

}  // namespace
}  // namespace sqldb::detail
