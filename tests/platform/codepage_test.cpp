#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sqldb/clsSQLDB.h"
#include "sqldb/failure.h"
#include "sqldb/settings.h"

namespace sqldb::codepage {
namespace {

// The oracle: the whole text converted in one go by iconv, every character
// without a form replaced by one substitute byte, counted up to the first
// zero byte of the result.
int64_t IconvLength(std::u16string_view text, int codePage) {
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open(name.c_str(), "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) ADD_FAILURE() << "iconv does not know " << name;
  std::string in;
  for (char16_t u : text) {
    in += static_cast<char>(u & 0xFF);
    in += static_cast<char>(u >> 8);
  }
  std::string result;
  char* inPtr = in.data();
  size_t inLeft = in.size();
  while (inLeft > 0) {
    char out[4096];
    char* outPtr = out;
    size_t outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    result.append(out, static_cast<size_t>(outPtr - out));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // No form (EILSEQ) or a half pair at the end (EINVAL): one substitute
    // byte for the whole character.
    const size_t at = (in.size() - inLeft) / 2;
    const char16_t u = text[at];
    const bool pair = u >= 0xD800 && u <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
                      text[at + 1] <= 0xDFFF;
    const size_t skip = pair ? 4 : 2;
    inPtr += skip;
    inLeft -= skip;
    result += '?';
  }
  char out[64];
  char* outPtr = out;
  size_t outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  result.append(out, static_cast<size_t>(outPtr - out));
  iconv_close(cd);
  const size_t zero = result.find('\0');
  return static_cast<int64_t>(zero == std::string::npos ? result.size() : zero);
}

Settings InCodePage(int codePage) {
  Settings settings;
  settings.codePage = codePage;
  return settings;
}

template <typename F>
void ExpectFailure(int number, const std::u16string& description, F&& f) {
  try {
    f();
    ADD_FAILURE() << "no failure, expected " << number;
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), number);
    EXPECT_EQ(failure.Source(), u"sqldb.CodePage");
    EXPECT_EQ(failure.Description(), description);
  }
}

struct LengthCase {
  int codePage;
  std::u16string text;
  int16_t bytes;
};

TEST(CodePage, MeasuresBytes) {
  const std::vector<LengthCase> cases = {
      {950, u"", 0},
      {950, u"abc", 3},
      {950, u"台北市", 6},
      {950, u"a台", 3},
      {950, u"\u0E01", 1},             // Thai: no form in 950
      {950, u"\U0001F600", 1},         // emoji: one substitute byte for the pair
      {950, u"a\U0001F600台", 4},
      {950, std::u16string(1, char16_t{0xD800}) + u"a", 2},  // lone surrogates count one byte
      {950, std::u16string(1, char16_t{0xDC00}), 1},
      {950, std::u16string(u"ab\0台北", 5), 2},  // stops at U+0000
      {1252, u"café", 4},
      {1252, u"台北", 2},              // no form in 1252
      {936, u"中国abc", 7},
      {932, u"日本語", 6},
      {932, u"ｱｲ", 2},                 // half-width katakana: one byte each
      {949, u"한국어", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text) + " in " + std::to_string(c.codePage));
    EXPECT_EQ(ByteLength(c.text, InCodePage(c.codePage)), c.bytes);
    EXPECT_EQ(clsSQLDB(InCodePage(c.codePage)).LenC(c.text), c.bytes);
    EXPECT_EQ(ByteMeasure::For(c.codePage).Length(c.text), c.bytes);
    EXPECT_EQ(IconvLength(c.text, c.codePage), c.bytes);
  }
}

struct CutCase {
  std::u16string text;
  int32_t maxBytes;
  std::u16string expected;
};

TEST(CodePage, CutsToByteLimitOnWholeCharacters) {
  const std::u16string lone(1, char16_t{0xD800});
  const std::vector<CutCase> cases = {
      {u"abc", 0, u""},
      {u"abc", -1, u""},
      {u"abc", INT32_MIN, u""},
      {u"", 0, u""},
      {u"", -5, u""},
      {u"", 3, u""},
      {u"abc", 3, u"abc"},
      {u"abc", 100, u"abc"},
      {u"abc", 2, u"ab"},
      {u"台北市", 1, u""},
      {u"台北市", 4, u"台北"},
      {u"台北市", 5, u"台北"},
      {u"台北市", 6, u"台北市"},
      {u"a台北", 2, u"a"},
      {u"a台北", 3, u"a台"},
      {u"\u0E01\u0E02台", 2, u"\u0E01\u0E02"},
      {u"a\U0001F600b", 2, u"a\U0001F600"},  // the pair is one byte and stays whole
      {u"a\U0001F600b", 1, u"a"},
      {u"a" + lone + u"b", 2, u"a" + lone},
      {std::u16string(u"ab\0cd", 5), 2, std::u16string(u"ab\0cd", 5)},  // measures 2: whole
      {std::u16string(u"台北\0cd", 5), 3, u"台"},
      {u"é台", 2, u"é"},  // é has no form in 950
  };
  const ByteMeasure& big5 = ByteMeasure::For(950);
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text) + " to " + std::to_string(c.maxBytes));
    EXPECT_EQ(big5.LeftBytes(c.text, c.maxBytes), c.expected);
  }
}

TEST(CodePage, CutsInOtherCodePages) {
  EXPECT_EQ(ByteMeasure::For(1252).LeftBytes(u"café台北x", 6), u"café台北");
  EXPECT_EQ(ByteMeasure::For(936).LeftBytes(u"中国人", 5), u"中国");
  EXPECT_EQ(ByteMeasure::For(932).LeftBytes(u"aｱ日本", 3), u"aｱ");
}

TEST(CodePage, LenCOverflowsAbove32767Bytes) {
  const clsSQLDB form;  // code page 950
  EXPECT_EQ(form.LenC(std::u16string(16383, u'台') + u"a"), 32767);
  EXPECT_EQ(form.LenC(std::u16string(32767, u'a')), 32767);
  ExpectFailure(err::Overflow, u"Overflow", [&] { form.LenC(std::u16string(16384, u'台')); });
  ExpectFailure(err::Overflow, u"Overflow", [&] { form.LenC(std::u16string(32768, u'a')); });
}

// The public measure counts as LenC does, with no 16-bit limit: a memo or
// text column longer than 32767 bytes is measured too.
TEST(CodePage, ByteLengthHasNoSixteenBitLimit) {
  EXPECT_EQ(ByteLength(std::u16string(16384, u'台')), 32768);
  EXPECT_EQ(ByteLength(std::u16string(40000, u'台') + u"abc"), 80003);
  EXPECT_EQ(ByteLength(std::u16string(100000, u'a'), InCodePage(1252)), 100000);
  EXPECT_EQ(ByteLength(std::u16string(40000, u'台'), InCodePage(1252)),
            40000);  // no form: one byte each
  EXPECT_EQ(ByteLength(std::u16string(40000, u'a') + std::u16string(1, u'\0') + u"台"), 40000);
  EXPECT_EQ(ByteLength(u""), 0);
}

TEST(CodePage, UnknownCodePageIsRefused) {
  for (int codePage : {0, -1, 12345, 99999}) {
    SCOPED_TRACE(codePage);
    ExpectFailure(err::InvalidProcedureCall,
                  u"Code page " + FromUtf8(std::to_string(codePage)) + u" is not supported",
                  [codePage] { ByteMeasure::For(codePage); });
    ExpectFailure(err::InvalidProcedureCall,
                  u"Code page " + FromUtf8(std::to_string(codePage)) + u" is not supported",
                  [codePage] { ByteLength(u"abc", InCodePage(codePage)); });
    ExpectFailure(err::InvalidProcedureCall,
                  u"Code page " + FromUtf8(std::to_string(codePage)) + u" is not supported",
                  [codePage] { clsSQLDB(InCodePage(codePage)).LenC(u"abc"); });
  }
}

TEST(CodePage, MeasureIsBuiltOncePerCodePage) {
  EXPECT_EQ(&ByteMeasure::For(950), &ByteMeasure::For(950));
  EXPECT_NE(&ByteMeasure::For(950), &ByteMeasure::For(936));
  EXPECT_EQ(ByteMeasure::For(949).CodePage(), 949);
}

TEST(CodePage, FirstUseFromSeveralThreadsBuildsOneMeasure) {
  std::vector<const ByteMeasure*> seen(4, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &ByteMeasure::For(1251); });
  }
  for (auto& t : threads) t.join();
  for (const ByteMeasure* m : seen) EXPECT_EQ(m, seen[0]);
  EXPECT_EQ(seen[0]->Length(u"Москва"), 6);
}

// Every BMP character at once, converted by iconv in one go, against the
// table built one unit at a time.
TEST(CodePage, WholePlaneAgreesWithIconv) {
  std::u16string plane;
  for (uint32_t u = 1; u < 0x10000; ++u) {
    if (u < 0xD800 || u > 0xDFFF) plane += static_cast<char16_t>(u);
  }
  for (int codePage : {950, 936, 932, 949, 1252}) {
    SCOPED_TRACE(codePage);
    EXPECT_EQ(ByteMeasure::For(codePage).Length(plane), IconvLength(plane, codePage));
  }
}

// Random texts from a mix of scripts, surrogate pairs, lone surrogates,
// U+0000 and arbitrary code units.
std::u16string RandomText(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(0, 24);
  std::uniform_int_distribution<int> kind(0, 11);
  auto in = [&rng](int lo, int hi) {
    return static_cast<char16_t>(std::uniform_int_distribution<int>(lo, hi)(rng));
  };
  std::u16string text;
  for (int n = length(rng); n > 0; --n) {
    switch (kind(rng)) {
      case 0: case 1: text += in(0x20, 0x7E); break;         // ASCII
      case 2: case 3: text += in(0x4E00, 0x9FFF); break;     // CJK ideographs
      case 4: text += in(0xA0, 0x17F); break;                // Latin-1 and Latin Extended-A
      case 5: text += in(0x3040, 0x30FF); break;             // kana
      case 6: text += in(0xAC00, 0xD7A3); break;             // Hangul
      case 7: text += in(0xFF01, 0xFF9F); break;             // full- and half-width forms
      case 8: text += in(0xD800, 0xDBFF); text += in(0xDC00, 0xDFFF); break;  // pair
      case 9: text += in(0xD800, 0xDFFF); break;             // lone surrogate
      case 10: text += in(1, 0xFFFF); break;                 // anything in the BMP
      default: if (rng() % 8 == 0) text += u'\0'; else text += in(0x0E00, 0x0E7F); break;
    }
  }
  return text;
}

TEST(CodePage, AgreesWithIconvAndCutsWithinTheLimit) {
  std::mt19937 rng(20261221);
  for (int codePage : {950, 936, 932, 949, 1252}) {
    SCOPED_TRACE(codePage);
    const ByteMeasure& measure = ByteMeasure::For(codePage);
    for (int round = 0; round < 2000; ++round) {
      const std::u16string text = RandomText(rng);
      SCOPED_TRACE(ToUtf8(text));
      const int64_t length = measure.Length(text);
      ASSERT_EQ(length, IconvLength(text, codePage));
      const int32_t limit = std::uniform_int_distribution<int32_t>(-2, static_cast<int32_t>(length) + 2)(rng);
      const std::u16string cut = measure.LeftBytes(text, limit);
      ASSERT_EQ(text.compare(0, cut.size(), cut), 0) << "not a prefix";
      ASSERT_LE(measure.Length(cut), std::max(limit, 0));
      if (limit <= 0) {
        ASSERT_EQ(cut, u"");
      } else if (limit >= length) {
        ASSERT_EQ(cut, text);
      } else {
        // Longest: the next character no longer fits, and no pair is split.
        ASSERT_LT(cut.size(), text.size());
        const bool pair = text[cut.size()] >= 0xD800 && text[cut.size()] <= 0xDBFF &&
                          cut.size() + 1 < text.size() && text[cut.size() + 1] >= 0xDC00 &&
                          text[cut.size() + 1] <= 0xDFFF;
        ASSERT_GT(measure.Length(text.substr(0, cut.size() + (pair ? 2 : 1))), limit);
        if (!cut.empty()) {
          ASSERT_FALSE(cut.back() >= 0xD800 && cut.back() <= 0xDBFF && text[cut.size()] >= 0xDC00 &&
                       text[cut.size()] <= 0xDFFF)
              << "pair split";
        }
      }
    }
  }
}

}  // namespace
}  // namespace sqldb::codepage
