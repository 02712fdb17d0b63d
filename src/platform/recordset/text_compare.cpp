/*
 * Compares texts under a column's collation, in two forms that must agree: UTF-16 texts unit by
 * unit, and UTF-8 texts through a key that can be compared as plain bytes. Both strip trailing
 * blanks where the collation pads and fold through the same function, so a change to the folding
 * reaches both. The check of a value against a record's stored field builds on the UTF-16 form.
 */
#include "platform/recordset/text_compare.h"

#include <algorithm>

#include "platform/recordset/core.h"

namespace sqldb::detail {

// Maps one unit to one unit, so folding never changes a text's length in UTF-16.
char16_t FoldCase(char16_t c, drivers::LikeCase rule) {
  if (rule == drivers::LikeCase::Exact) return c;
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (rule == drivers::LikeCase::Ascii) return c;
  // D7 (the multiplication sign) sits among the capitals but has no small form; 3A2 below is an
  // unassigned gap.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
  // This block lies 80 below its small letters, not 32: 401 becomes 451.
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
  return c;
}

namespace {

// Only U+0020 goes, not tabs; a text of blanks alone becomes empty and so equals the empty text.
template <class Ch>
std::basic_string_view<Ch> WithoutTrailingBlanks(std::basic_string_view<Ch> text) {
  while (!text.empty() && text.back() == Ch(' ')) text.remove_suffix(1);
  return text;
}

// Code units in code point order: surrogates (D800-DFFF) go after
// E000-FFFF, where the code points they stand for are.
int CodePointOrder(char16_t u) { return u >= 0xE000 ? u - 0x800 : u >= 0xD800 ? u + 0x2000 : u; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

int CompareTexts(std::u16string_view a, std::u16string_view b, const drivers::Collation& collation) {
  if (collation.padSpace) {
    a = WithoutTrailingBlanks(a);
    b = WithoutTrailingBlanks(b);
  }
  const drivers::LikeCase rule = collation.letterCase;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldCase(a[i], rule), y = FoldCase(b[i], rule);
    // FFFD ranks as F7FD and the surrogate D83D as F83D, so the pair sorts last, as its UTF-8
    // bytes do.
    if (x != y) return CodePointOrder(x) < CodePointOrder(y) ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The result views either text or scratch, so it lasts only while both stay unchanged. text must
// not lie in scratch, which is overwritten.
std::string_view CollationKey(std::string_view text, const drivers::Collation& collation, std::string& scratch) {
  if (collation.padSpace) text = WithoutTrailingBlanks(text);
  const drivers::LikeCase rule = collation.letterCase;
  if (rule == drivers::LikeCase::Exact) return text;
  // Most keys have nothing to fold: no A-Z, and for the broad rule no
  // character beyond ASCII.
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b >= 'A' && b <= 'Z') || (b >= 0x80 && rule == drivers::LikeCase::Broad)) break;
  }
  if (i == text.size()) return text;
  scratch.assign(text.substr(0, i));
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      scratch += (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : static_cast<char>(b);
      ++i;
      continue;
    }
    // Only characters of two and three bytes fold; other bytes (the four
    // bytes of a character beyond the BMP, a broken sequence) stay as they are.
    size_t length = 0;
    char32_t c = 0;
    if (rule == drivers::LikeCase::Broad && (b & 0xE0) == 0xC0 && i + 1 < text.size()) {
      length = 2;
      c = (char32_t{b} & 0x1F) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
    } else if (rule == drivers::LikeCase::Broad && (b & 0xF0) == 0xE0 && i + 2 < text.size()) {
      length = 3;
      c = (char32_t{b} & 0x0F) << 12 | (char32_t{static_cast<unsigned char>(text[i + 1])} & 0x3F) << 6 |
          (static_cast<unsigned char>(text[i + 2]) & 0x3F);
    }
    const char16_t folded = length ? FoldCase(static_cast<char16_t>(c), rule) : char16_t{0};
    // C3 89 decodes to C9, folds to E9 and is written as C3 A9. An unfolded character is copied
    // byte by byte: its continuation bytes match neither lead pattern.
    if (length && folded != c) {
      AppendUtf8(scratch, folded);
      i += length;
    } else {
      scratch += static_cast<char>(b);
      ++i;
    }
  }
  return scratch;
}

bool SameAsStored(Recordset& rs, const Variant& field, const Variant& value) {
  RecordsetCore& core = rs.Core();
  core.RequireOpen();
  const int32_t column = core.ResolveField(field);
  const Variant stored = core.Value(column);
  // Null equals only Null, settled here before either value is read as text.
  if (stored.IsNull() || value.IsNull()) return stored.IsNull() && value.IsNull();
  if (stored.IsText() && value.IsText())
    return CompareTexts(stored.Text(), value.Text(), core.rows.columns[static_cast<size_t>(column)].info.collation) == 0;
  return Compare(stored, value) == Comparison::Equal;
}

}  // namespace sqldb::detail
