// Byte length of text in an ANSI code page, and cutting text to a byte limit.
//
// Column sizes of char and varchar columns count bytes of the code page of
// the settings (950 by default), where a double-byte character takes two
// bytes. Lengths are measured with glibc's iconv once per code page: the
// first use of a code page builds a table of the byte length of every UTF-16
// code unit, and every later measure is a table walk. A character without a
// form in the code page counts as one byte (the substitute byte), and so
// does a surrogate pair (none of the supported code pages has forms beyond
// the Basic Multilingual Plane). Measuring stops at the first U+0000, as a
// C string would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sqldb/settings.h"

namespace sqldb::codepage {

class ByteMeasure {
 public:
  // The measure of a code page (950, 936, 932, 949, 1252, or any other that
  // iconv knows as CPnnnn). Built on first use and kept, immutable, for the
  // life of the process; safe to call from any thread, and callers on a hot
  // path may keep the reference. Failure 5 (invalid procedure call) for a
  // code page iconv does not know.
  static const ByteMeasure& For(int codePage);

  int CodePage() const noexcept { return codePage_; }
  // Bytes of the whole text.
  int64_t Length(std::u16string_view text) const noexcept;
  // The longest leading part of text that takes at most maxBytes bytes and
  // ends on a whole character (a surrogate pair is never split); empty for
  // maxBytes <= 0, the text unchanged when it measures at most maxBytes.
  std::u16string LeftBytes(std::u16string_view text, int32_t maxBytes) const;

 private:
  explicit ByteMeasure(int codePage);
  int codePage_;
  uint8_t unitBytes_[65536];  // bytes of each BMP code unit (surrogates: 1)
};

// ByteLength (sqldb/settings.h) as a 16-bit count, as clsSQLDB::LenC
// returns it; failure 6 (overflow) above 32767.
int16_t LenC(std::u16string_view text, const Settings& settings);

}  // namespace sqldb::codepage
