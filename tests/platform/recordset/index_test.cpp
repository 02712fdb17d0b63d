// The local index of a column large enough to be built a chunk at a time
// (more than four million buckets): every value is found with exactly the
// slots that hold it, in slot order, and it keeps up with rows added and
// removed afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "platform/recordset/index.h"

namespace sqldb::detail {
namespace {

TEST(ValueIndex, ALargeColumnFindsEveryValueWithItsSlots) {
  constexpr int64_t kRows = 3'600'000;
  // Slots below 3000 hold each value twice (0, 0, 1, 1, ...), every slot
  // after them its own value; slot 1,000,000 and every millionth after it
  // is Null.
  const auto valueOf = [](int64_t slot) { return slot < 3000 ? slot / 2 : slot; };
  Column column;
  column.info.type = adInteger;
  for (int64_t s = 0; s < kRows; ++s) {
    if (s % 1'000'000 == 0 && s > 0) column.PushNull();
    else column.PushInt(valueOf(s));
  }
  RowBits alive;
  alive.AssignSet(kRows);
  ValueIndex index(column, DefaultSettings());
  index.Build(alive);
  const auto lookup = [&](int64_t value) {
    const auto slots = index.Lookup(KeyOf(Variant(value)));
    return std::vector<uint32_t>(slots.begin(), slots.end());
  };
  EXPECT_EQ(index.Bytes(), 0u);  // made by the first lookup
  EXPECT_EQ(lookup(0), (std::vector<uint32_t>{0, 1}));
  EXPECT_GE(index.Bytes(), static_cast<size_t>(kRows) * 4);
  EXPECT_EQ(lookup(1499), (std::vector<uint32_t>{2998, 2999}));
  for (int64_t s = 3000; s < kRows; s += 997) {
    if (s % 1'000'000 == 0) continue;
    ASSERT_EQ(lookup(s), (std::vector<uint32_t>{static_cast<uint32_t>(s)})) << s;
  }
  EXPECT_TRUE(lookup(1'000'000).empty());  // its slot is Null
  EXPECT_TRUE(lookup(kRows).empty());
  EXPECT_TRUE(lookup(-1).empty());

  // A row added with a value another row has, and a row removed.
  column.PushInt(5000);
  alive.push_back(true);
  index.Insert(static_cast<uint32_t>(kRows));
  EXPECT_EQ(lookup(5000), (std::vector<uint32_t>{5000, static_cast<uint32_t>(kRows)}));
  index.Remove(5000);
  alive.Set(5000, false);
  EXPECT_EQ(lookup(5000), (std::vector<uint32_t>{static_cast<uint32_t>(kRows)}));
  index.Remove(777'777);
  alive.Set(777'777, false);
  EXPECT_TRUE(lookup(777'777).empty());
  EXPECT_EQ(lookup(777'778), (std::vector<uint32_t>{777'778}));
}

}  // namespace
}  // namespace sqldb::detail
