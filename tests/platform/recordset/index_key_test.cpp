// The keys of the local index: equal numbers have one key whatever type
// holds them, and exact numbers that one double stands for have keys apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recordset/index.h"

namespace sqldb::detail {
namespace {

KeyView ViewOf(const IndexKey& key) { return KeyView{key.kind, key.number, key.text}; }

std::string Describe(const Variant& v) {
  return std::to_string(static_cast<int>(v.Type())) + ":" + ToUtf8(v.ToText());
}

TEST(IndexKey, EqualValuesShareAKeyAndOthersDoNot) {
  // Each group holds one value in several types; no two groups share a key.
  const std::vector<std::vector<Variant>> groups = {
      {Variant(int32_t{7}), Variant(int16_t{7}), Variant(int64_t{7}), Variant(uint8_t{7}),
       Variant::Decimal(u"7"), Variant::Decimal(u"7.000"), Variant(CurrencyValue{70000}),
       Variant(7.0)},
      {Variant::Decimal(u"1.5"), Variant::Decimal(u"1.50"), Variant(1.5),
       Variant(CurrencyValue{15000})},
      {Variant::Decimal(u"9007199254740992"), Variant(int64_t{9007199254740992}),
       Variant(9007199254740992.0)},
      {Variant::Decimal(u"9007199254740993"), Variant(int64_t{9007199254740993})},
      {Variant::Decimal(u"9007199254740994"), Variant(int64_t{9007199254740994}),
       Variant(9007199254740994.0)},
      {Variant::Decimal(u"-9223372036854775807"), Variant(int64_t{-9223372036854775807})},
      {Variant::Decimal(u"9223372036854775808"), Variant(9223372036854775808.0)},
      {Variant::Decimal(u"12345678901234567890")},
      {Variant::Decimal(u"12345678901234567.1234567890"),
       Variant::Decimal(u"12345678901234567.123456789")},
      {Variant::Decimal(u"12345678901234567.1234567891")},
      {Variant::Decimal(u"0.1"), Variant(CurrencyValue{1000})},  // not the double 0.1
      {Variant(0.1)},
      {Variant::Decimal(u"0.0000000001")},
      {Variant::Decimal(u"-0.5"), Variant(-0.5)},
      {Variant::Decimal(u"0"), Variant(int32_t{0}), Variant(0.0), Variant(-0.0)},
  };
  std::vector<IndexKey> firsts;  // one key of each group before this one
  for (const std::vector<Variant>& group : groups) {
    const IndexKey first = KeyOf(group.front());
    for (const Variant& v : group) {
      SCOPED_TRACE(Describe(v));
      const IndexKey key = KeyOf(v);
      EXPECT_TRUE(ViewOf(key) == ViewOf(first)) << "against " << Describe(group.front());
      EXPECT_EQ(ViewOf(key).Hash(), ViewOf(first).Hash());
      for (const IndexKey& other : firsts) EXPECT_FALSE(ViewOf(key) == ViewOf(other));
    }
    firsts.push_back(first);
  }
}

}  // namespace
}  // namespace sqldb::detail
