// The UTF-16 text of a stored cell is FromUtf8's, byte for byte, whatever
// the cell holds: ASCII of any length, Chinese, four-byte characters and
// bytes that are no UTF-8 at all.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/recordset/values.h"

namespace sqldb::detail {
namespace {

TEST(CellTextTest, ConvertsEveryTextAsFromUtf8Does) {
  const std::string cases[] = {
      "",
      "K0000001",
      "exactly8",
      "a text longer than eight bytes, all of it ASCII",
      "客戶",
      "Notes 台北市，check 2024 。 and more ASCII after it",
      "0123456\xE5\xAE\xA2",            // a sequence right after seven ASCII bytes
      "01234567\xE5\xAE",               // cut short at the end
      "\xE5\xAE" "ABCDEFGHIJ",          // cut short before ASCII
      "\xF0\x9F\x98\x80 and more text",  // four bytes: a surrogate pair
      "\xC0\xAF overlong",
      "\xED\xA0\x80 an encoded surrogate",
      "\x80\x80\x80\x80\x80\x80\x80\x80\x80 continuation bytes only",
      "\xFF\xFE bytes that never start a sequence",
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(CellText(c), FromUtf8(c));
  }
  // Random texts of whole characters and broken sequences, so that every
  // kind falls at every place of an eight-byte word: runs of Chinese,
  // two-byte letters, four-byte characters, encoded surrogates, overlong
  // forms and sequences cut short, between ASCII.
  {
    std::mt19937 random(7);
    const char* pieces[] = {"a", " ", "0123456789", "\x7F", "客", "戶", "，", "\xC3\xA9", "\xCE\xB1",
                            "\xC2\x80", "\xDF\xBF", "\xEF\xBF\xBF", "\xE0\xA0\x80", "\xF0\x9F\x98\x80",
                            "\xED\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80", "\xE0\x80\x80", "\xC0\xAF",
                            "\xC1\xBF", "\x80", "\xBF", "\xE5\xAE", "\xE5", "\xFF", "\xF4\x90\x80\x80"};
    for (int i = 0; i < 20000; ++i) {
      std::string text;
      for (int k = static_cast<int>(random() % 24); k > 0; --k) text += pieces[random() % std::size(pieces)];
      ASSERT_EQ(CellText(text), FromUtf8(text)) << ::testing::PrintToString(text);
    }
  }
  // Random texts from a few ASCII letters and the bytes of UTF-8 sequences.
  std::mt19937 random(11);
  const unsigned char bytes[] = {'a', 'b', ' ', 0x00, 0x7F, 0x80, 0xBF, 0xC2, 0xE5, 0xAE, 0xA2, 0xF0, 0x9F, 0xFF};
  for (int i = 0; i < 5000; ++i) {
    std::string text(random() % 40, '\0');
    for (char& b : text) {
      // Mostly ASCII, as real texts are.
      b = static_cast<char>(random() % 3 ? 'a' + random() % 26 : bytes[random() % sizeof bytes]);
    }
    ASSERT_EQ(CellText(text), FromUtf8(text)) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace sqldb::detail
