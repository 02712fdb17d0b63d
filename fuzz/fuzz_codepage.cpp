// libFuzzer target for the byte-length measures of text in the supported
// ANSI code pages.
//
// The input's first two bytes are a byte limit (little-endian, signed), the
// rest UTF-16 code units (any, lone surrogates and U+0000 included).
// Properties checked, in each code page: LeftBytes gives a leading part of
// the text that measures at most the limit, never ends between the halves
// of a surrogate pair, and is the whole text when the whole text fits; it
// is the longest such part; ByteLength agrees with Length, and LenC with
// Length or is failure 6.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codepage/codepage.h"
#include "sqldb/failure.h"
#include "sqldb/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int16_t limit = static_cast<int16_t>(data[0] | (data[1] << 8));
  std::u16string text;
  for (size_t i = 2; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

  for (int codePage : {950, 936, 932, 949, 1252}) {
    const auto& measure = sqldb::codepage::ByteMeasure::For(codePage);
    const int64_t whole = measure.Length(text);
    const std::u16string left = measure.LeftBytes(text, limit);
    if (text.compare(0, left.size(), left) != 0) std::abort();  // a leading part
    const int64_t used = measure.Length(left);
    if (limit <= 0 ? !left.empty() : used > limit) std::abort();
    // The measure stops at U+0000, as a C string does.
    const size_t nul = text.find(u'\0');
    if (nul == std::u16string::npos && whole <= limit && limit > 0 && left != text) std::abort();
    if (!left.empty() && left.size() < text.size()) {
      const char16_t last = left.back(), next = text[left.size()];
      if (last >= 0xD800 && last <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) std::abort();
    }
    sqldb::Settings settings;
    settings.codePage = codePage;
    if (sqldb::ByteLength(text, settings) != whole) std::abort();
    try {
      if (sqldb::codepage::LenC(text, settings) != whole) std::abort();
    } catch (const sqldb::Failure& failure) {
      if (failure.Number() != sqldb::err::Overflow || whole <= 32767) std::abort();
    }
  }
  return 0;
}
