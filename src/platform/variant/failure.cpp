/*
 * Converts text between UTF-16 and UTF-8 and builds the failure object, which carries a number, a
 * source, a description and the description again in UTF-8. Both converters copy the leading ASCII
 * run, size the output for the worst case, write through a raw pointer and then cut the string to
 * what was written. Neither reports an error: input that cannot be converted becomes U+FFFD.
 */
#include "sqldb/failure.h"

namespace sqldb {

// The UTF-8 copy is made from the member, since the parameter is already moved from. Members
// initialise in declaration order, so description_ has to be declared before what_.
Failure::Failure(int32_t number, std::u16string source, std::u16string description)
    : number_(number),
      source_(std::move(source)),
      description_(std::move(description)),
      what_(ToUtf8(description_)) {}

std::string ToUtf8(std::u16string_view text) {
  // ASCII, the common case of names and statements, is copied unit by unit.
  size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  std::string out;
  if (ascii == text.size()) {
    out.resize(ascii);
    for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
    return out;
  }
  // Each unit gives at most three bytes (a surrogate pair four for two).
  out.resize(ascii + (text.size() - ascii) * 3);
  char* o = out.data();
  for (size_t i = 0; i < ascii; ++i) *o++ = static_cast<char>(text[i]);
  for (size_t i = ascii; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of i skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form. Its replacement takes three bytes, so
      // the size reserved above still holds.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xF0 | (c >> 18));
      *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::u16string FromUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t ascii = 0;
  while (ascii < n && p[ascii] < 0x80) ++ascii;
  if (ascii == n) return std::u16string(p, p + n);
  // Every byte gives at most one unit (a four-byte sequence gives two), so
  // n units are room enough; the text is cut to what was written.
  std::u16string out(n, u'\0');
  char16_t* o = out.data();
  for (size_t i = 0; i < ascii; ++i) *o++ = static_cast<char16_t>(p[i]);
  for (size_t i = ascii; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      *o++ = static_cast<char16_t>(b);
      ++i;
      continue;
    }
    // A sequence that fails here falls through to the general path, which rejects overlong forms
    // and surrogates again.
    if (b >= 0xE0 && b < 0xF0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
      // Three bytes: the whole Basic Multilingual Plane beyond U+07FF.
      const char32_t c = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
        *o++ = static_cast<char16_t>(c);
        i += 3;
        continue;
      }
    }
    // Stray continuation bytes, C0, C1 and F5 upwards give -1, as none can begin a valid sequence.
    const int extra = (b >= 0xF0 && b < 0xF5) ? 3 : (b >= 0xE0 && b < 0xF0) ? 2 : (b >= 0xC2 && b < 0xE0) ? 1 : -1;
    char32_t c = 0;
    bool ok = extra > 0;
    if (ok) {
      // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
      // bytes.
      c = b & (0x3F >> extra);
      for (int k = 1; k <= extra; ++k) {
        if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        c = (c << 6) | (p[i + k] & 0x3F);
      }
    }
    if (ok && ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
               (c >= 0xD800 && c <= 0xDFFF))) {
      ok = false;
    }
    // Only one byte is given up, so decoding resumes at the next: a text ending in E4 B8 yields
    // two U+FFFD.
    if (!ok) {
      *o++ = u'\uFFFD';
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(c);
    }
    i += static_cast<size_t>(extra) + 1;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

}  // namespace sqldb
