#include <gtest/gtest.h>

#include "sqldb/failure.h"

namespace sqldb {
namespace {

TEST(Utf, RoundTripsChineseAndSupplementaryCharacters) {
  const std::u16string text = u"台北市 abc 龍鳳呈祥\U00020000";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(u"\u00e9"), "\xc3\xa9");
}

TEST(Utf, ReplacesBrokenInput) {
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t{0xD800})), "\xef\xbf\xbd");
  EXPECT_EQ(FromUtf8("a\xff" "b"), u"a\uFFFDb");
  EXPECT_EQ(FromUtf8("\xe4\xb8"), u"\uFFFD\uFFFD");  // cut short
  EXPECT_EQ(FromUtf8("\xc0\xaf"), u"\uFFFD\uFFFD");  // overlong
}

TEST(FailureType, CarriesNumberSourceAndDescription) {
  Failure f(13, u"sqldb.Variant", u"Type mismatch");
  EXPECT_EQ(f.Number(), 13);
  EXPECT_EQ(f.Source(), u"sqldb.Variant");
  EXPECT_STREQ(f.what(), "Type mismatch");
}

}  // namespace
}  // namespace sqldb
