#include "platform/recordset/values.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/codepage/codepage.h"

namespace sqldb::detail {

void Fail(int32_t number, std::u16string description) {
  throw Failure(number, kSource, std::move(description));
}

bool IsTextType(DataTypeEnum t) {
  switch (t) {
    case adBSTR: case adChar: case adWChar: case adVarChar: case adLongVarChar:
    case adVarWChar: case adLongVarWChar: case adGUID:
      return true;
    default:
      return false;
  }
}
bool IsByteMeasured(DataTypeEnum t) { return t == adChar || t == adVarChar; }
bool IsWideBounded(DataTypeEnum t) { return t == adWChar || t == adVarWChar || t == adBSTR; }
bool IsBinaryType(DataTypeEnum t) {
  return t == adBinary || t == adVarBinary || t == adLongVarBinary;
}

namespace {
// The unit of the well-formed three-byte sequence at p[i] (U+0800 to
// U+FFFF without the surrogates), 0 when there is none.
char16_t ThreeByteUnit(const unsigned char* p, size_t i, size_t n) {
  const unsigned char b = p[i];
  if (b < 0xE0 || b >= 0xF0 || i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return 0;
  const char32_t c = ((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
  if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return static_cast<char16_t>(c);
}

constexpr uint64_t kHighBits = 0x8080808080808080u;

// The unit of the three bytes at the bottom of word (as they lie in memory
// on a little-endian machine), 0 when they are no well-formed sequence of
// U+0800 to U+FFFF without the surrogates.
inline char16_t ThreeByteUnitOf(uint64_t word) {
  if ((word & 0xC0C0F0u) != 0x8080E0u) return 0;
  const auto c = static_cast<uint32_t>(((word & 0x0Fu) << 12) | ((word & 0x3F00u) >> 2) |
                                       ((word >> 16) & 0x3Fu));
  if (c < 0x800 || (c >> 11) == 0x1Bu) return 0;
  return static_cast<char16_t>(c);
}

// Widens the eight bytes at p into eight units at o.
inline void Widen8(const unsigned char* p, char16_t* o) {
  for (size_t k = 0; k < 8; ++k) o[k] = static_cast<char16_t>(p[k]);
}
}  // namespace

std::u16string CellText(std::string_view utf8) {
  std::u16string out;
  CellTextInto(utf8, out);
  return out;
}

void CellTextInto(std::string_view utf8, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  // Eight bytes at a time while they are ASCII.
  size_t ascii = 0;
  for (uint64_t word; ascii + 8 <= n; ascii += 8) {
    std::memcpy(&word, p + ascii, 8);
    if (word & kHighBits) break;
  }
  while (ascii < n && p[ascii] < 0x80) ++ascii;
  if (ascii == n) {
    out.assign(p, p + n);
    return;
  }
  // A byte below 0x80 is never part of a sequence, so the runs of other
  // bytes convert on their own exactly as within the whole text (FromUtf8
  // reads an invalid byte as U+FFFD and goes on with the next one). Every
  // byte gives at most one unit, so the units written never pass the bytes
  // read: eight units may be written wherever eight bytes remain.
  out.resize(n);
  char16_t* const begin = out.data();
  char16_t* o = begin;
  for (size_t i = 0; i < ascii; ++i) *o++ = static_cast<char16_t>(p[i]);
  size_t i = ascii;
  while (i < n) {
    if (std::endian::native == std::endian::little && i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      const uint64_t high = word & kHighBits;
      if (!(high & 0x80u)) {
        // ASCII: eight bytes, or those up to the first byte with its high
        // bit set.
        const size_t k = high == 0 ? 8 : static_cast<size_t>(std::countr_zero(high) / 8);
        Widen8(p + i, o);
        i += k, o += k;
        continue;
      }
      // Chinese and the rest of the Basic Multilingual Plane beyond U+07FF:
      // two sequences of three bytes at once where there are two.
      if ((word & 0xC0C0F0C0C0F0u) == 0x8080E08080E0u) {
        const auto c = static_cast<uint32_t>(((word & 0x0Fu) << 12) | ((word & 0x3F00u) >> 2) |
                                             ((word >> 16) & 0x3Fu));
        const auto d = static_cast<uint32_t>(((word >> 12) & 0xF000u) | ((word >> 26) & 0xFC0u) |
                                             ((word >> 40) & 0x3Fu));
        if (c >= 0x800 && d >= 0x800 && (c >> 11) != 0x1Bu && (d >> 11) != 0x1Bu) {
          o[0] = static_cast<char16_t>(c);
          o[1] = static_cast<char16_t>(d);
          i += 6, o += 2;
          continue;
        }
      }
      if (const char16_t c = ThreeByteUnitOf(word)) {
        *o++ = c;
        i += 3;
        continue;
      }
      // Two bytes: U+0080 to U+07FF.
      if ((word & 0xC0E0u) == 0x80C0u && (word & 0xFFu) >= 0xC2u) {
        *o++ = static_cast<char16_t>(((word & 0x1Fu) << 6) | ((word >> 8) & 0x3Fu));
        i += 2;
        continue;
      }
    } else if (p[i] < 0x80) {
      *o++ = static_cast<char16_t>(p[i++]);
      continue;
    } else if (const char16_t c = ThreeByteUnit(p, i, n)) {
      *o++ = c;
      i += 3;
      continue;
    }
    // Anything else from here to the next ASCII byte, as FromUtf8 reads it.
    size_t end = i;
    while (end < n && p[end] >= 0x80) ++end;
    const std::u16string run = FromUtf8(utf8.substr(i, end - i));
    o = std::copy(run.begin(), run.end(), o);
    i = end;
  }
  out.resize(static_cast<size_t>(o - begin));
}

namespace {

Variant ByteArray(std::string_view bytes) {
  std::vector<Variant> out;
  out.reserve(bytes.size());
  for (char c : bytes) out.emplace_back(static_cast<uint8_t>(c));
  return Variant(std::move(out));
}

// An integer as the narrowest of the column's integer forms that holds it.
Variant IntegerFor(DataTypeEnum type, int64_t v) {
  auto fits = [v](int64_t lo, int64_t hi) { return v >= lo && v <= hi; };
  switch (type) {
    case adTinyInt: case adUnsignedTinyInt:
      if (fits(0, 255)) return Variant(static_cast<uint8_t>(v));
      [[fallthrough]];
    case adSmallInt:
      if (fits(INT16_MIN, INT16_MAX)) return Variant(static_cast<int16_t>(v));
      [[fallthrough]];
    case adInteger: case adUnsignedSmallInt:
      if (fits(INT32_MIN, INT32_MAX)) return Variant(static_cast<int32_t>(v));
      return Variant(v);
    default:
      return Variant(v);
  }
}

bool IsIntegerType(DataTypeEnum t) {
  switch (t) {
    case adTinyInt: case adUnsignedTinyInt: case adSmallInt: case adInteger:
    case adUnsignedSmallInt: case adUnsignedInt: case adBigInt: case adUnsignedBigInt:
      return true;
    default:
      return false;
  }
}
bool IsDateType(DataTypeEnum t) { return t == adDate || t == adDBDate || t == adDBTimeStamp || t == adDBTime; }

// yyyy-mm-dd[( |T)hh:mm[:ss[.fff]]], or hh:mm[:ss] alone; false otherwise,
// and for years before 100 (the platform's dates start there).
bool ParseIsoDate(std::string_view s, double& serial) {
  auto digits = [&](size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, se = 0;
  size_t at = 0;
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
    if (!digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d)) return false;
    at = 10;
    if (at == s.size()) goto done;
    if (s[at] != ' ' && s[at] != 'T') return false;
    ++at;
  }
  if (!digits(at, 2, h) || at + 2 >= s.size() || s[at + 2] != ':' || !digits(at + 3, 2, mi))
    return false;
  at += 5;
  if (at < s.size() && s[at] == ':') {
    if (!digits(at + 1, 2, se)) return false;
    at += 3;
    double fraction = 0;
    if (at < s.size() && s[at] == '.') {
      double scale = 0.1;
      for (++at; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at, scale /= 10)
        fraction += (s[at] - '0') * scale;
    }
    if (at != s.size() && s[at] != 'Z') return false;
    if (y < 100 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59) return false;
    serial = DateSerialFromParts(y, mo, d, h, mi, se + fraction);
    return true;
  }
  if (at != s.size()) return false;
done:
  if (y < 100 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59) return false;
  serial = DateSerialFromParts(y, mo, d, h, mi, se);
  return true;
}

// The double of a text of the plain decimal form (an optional minus sign,
// digits, at most one point with digits after it), as Variant::ToDouble reads
// it, which reads these characters the same way; false for any other text.
bool PlainDecimal(std::string_view s, double& out) {
  size_t i = s.size() && s[0] == '-' ? 1 : 0;
  const size_t first = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == first) return false;
  if (i < s.size() && s[i] == '.') {
    const size_t point = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == point) return false;
  }
  if (i != s.size()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

Variant FromText(DataTypeEnum type, std::string_view utf8, const Settings& settings) {
  if (IsTextType(type)) return Variant(CellText(utf8));
  if (IsBinaryType(type)) return ByteArray(utf8);
  // Dates in the ISO form and plain decimals, as drivers give them, are
  // read from the bytes; anything else through the text.
  double parsed;
  if (IsDateType(type) && ParseIsoDate(utf8, parsed)) return Variant(DateValue{parsed});
  if (type == adDouble && PlainDecimal(utf8, parsed)) return Variant(parsed);
  if (type == adNumeric || type == adDecimal) {
    // Every digit, as the database holds it.
    try {
      return Variant::Decimal(utf8);
    } catch (const Failure&) {
      return Variant(FromUtf8(utf8));  // not a number (PostgreSQL's NaN): kept as stored
    }
  }
  Variant text(FromUtf8(utf8));
  try {
    if (IsDateType(type)) return Variant(DateValue{ParseDateText(text.Text(), settings)});
    if (type == adBoolean) return Variant(text.ToBoolean());
    if (IsIntegerType(type)) {
      const double number = text.ToDouble();
      if (number != std::trunc(number)) return text;  // not an integer: kept as stored
      return IntegerFor(type, text.ToLongLong());
    }
    switch (type) {
      case adSingle: return Variant(text.ToSingle());
      case adDouble:
        return Variant(text.ToDouble());
      case adCurrency: return Variant(text.ToCurrency());
      default: break;
    }
  } catch (const Failure&) {
    // A text the column's type cannot read stays text.
  }
  return text;
}

Variant FromNumber(DataTypeEnum type, const Variant& number, const Settings& settings) {
  // A date the driver could not read (RowSink): a date of no day, whose
  // every conversion is failure 6.
  if (IsDateType(type) && number.Type() == VarType::Double && std::isnan(number.ToDouble()))
    return Variant(DateValue{number.ToDouble()});
  try {
    if (IsTextType(type)) return Variant(number.ToText(settings));
    if (IsIntegerType(type)) {
      // A real stored in an integer column is read as stored, not rounded.
      const double d = number.ToDouble();
      if (number.Type() == VarType::Double && d != std::trunc(d)) return number;
      return IntegerFor(type, number.ToLongLong());
    }
    switch (type) {
      case adBoolean: return Variant(number.ToBoolean());
      case adSingle: return Variant(number.ToSingle());
      case adDouble:
        return Variant(number.ToDouble());
      case adNumeric:
      case adDecimal:
        return number.ToDecimal();  // an integer exactly
      case adCurrency: return Variant(number.ToCurrency());
      default: break;
    }
  } catch (const Failure&) {
  }
  return number;
}

// Text is stored as UTF-8, on the client and in every database of ours,
// and a surrogate without its partner has no UTF-8 form: it is refused
// rather than replaced, so that nothing but the value typed is stored.
void RefuseLoneSurrogate(const drivers::ColumnInfo& info, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::u16string unit = u"U+";
      for (int shift = 12; shift >= 0; shift -= 4) unit += static_cast<char16_t>(kHex[(c >> shift) & 0xF]);
      Fail(err::DataConversion, u"The text for field '" + info.name + u"' holds a lone surrogate (" + unit +
                                    u" at position " + FromUtf8(std::to_string(i + 1)) +
                                    u"), which cannot be stored as text.");
    }
  }
}

}  // namespace

Variant RawCell(const Column& column, size_t slot) {
  switch (column.TagAt(slot)) {
    case Tag::Null: return Variant::Null();
    case Tag::Int: return Variant(column.IntAt(slot));
    case Tag::Real: return Variant(column.RealAt(slot));
    case Tag::Text: return Variant(CellText(column.BytesAt(slot)));
    case Tag::Blob: return ByteArray(column.BytesAt(slot));
    case Tag::Currency: return Variant(CurrencyValue{column.IntAt(slot)});
    case Tag::Date: return Variant(DateValue{column.RealAt(slot)});
  }
  return Variant::Null();
}

bool IsUnreadableDate(const Column& column, size_t slot) {
  return IsDateType(column.info.type) && column.TagAt(slot) == Tag::Real && std::isnan(column.RealAt(slot));
}

Variant LocateCell(const Column& column, size_t slot, const Settings& settings) {
  const Tag tag = column.TagAt(slot);
  const DataTypeEnum type = column.info.type;
  if (type == adBoolean && tag == Tag::Int) return ReadCell(column, slot, settings);
  if (IsDateType(type) && tag == Tag::Text) {
    const std::string_view text = column.BytesAt(slot);
    double serial;
    // "yyyy-mm-dd", or "yyyy-mm-dd hh:mm:ss" with a time of day: the forms
    // a typed date is written in.
    const bool withTime = text.size() == 19 && text[10] == ' ' && text.substr(11) != "00:00:00";
    const bool plain = (text.size() == 10 || withTime) && ParseIsoDate(text, serial);
    if (plain) return ReadCell(column, slot, settings);
  }
  return RawCell(column, slot);
}

void LocateCellInto(const Column& column, size_t slot, const Settings& settings, Variant& into) {
  // A text stays the text stored (a key, mostly), read into into's memory;
  // a date's text only where it is not the plain form LocateCell types.
  if (column.TagAt(slot) == Tag::Text && !IsDateType(column.info.type)) {
    CellTextInto(column.BytesAt(slot), into.TextToFill());
    return;
  }
  into = LocateCell(column, slot, settings);
}

void ReadCellInto(const Column& column, size_t slot, const Settings& settings, Variant& into) {
  const Tag tag = column.TagAt(slot);
  if ((tag == Tag::Text || tag == Tag::Blob) && IsTextType(column.info.type)) {
    CellTextInto(column.BytesAt(slot), into.TextToFill());
    return;
  }
  into = ReadCell(column, slot, settings);
}

Variant ReadCell(const Column& column, size_t slot, const Settings& settings) {
  const DataTypeEnum type = column.info.type;
  switch (column.TagAt(slot)) {
    case Tag::Null: return Variant::Null();
    case Tag::Int: return FromNumber(type, Variant(column.IntAt(slot)), settings);
    case Tag::Real: return FromNumber(type, Variant(column.RealAt(slot)), settings);
    case Tag::Text: return FromText(type, column.BytesAt(slot), settings);
    case Tag::Blob:
      if (IsTextType(type)) return Variant(CellText(column.BytesAt(slot)));
      return ByteArray(column.BytesAt(slot));
    case Tag::Currency: return Variant(CurrencyValue{column.IntAt(slot)});
    case Tag::Date: return Variant(DateValue{column.RealAt(slot)});
  }
  return Variant::Null();
}

Variant ConvertForColumn(const drivers::ColumnInfo& info, const Variant& value,
                         const Settings& settings) {
  if (value.IsEmpty() || value.IsNull()) return Variant::Null();
  const DataTypeEnum type = info.type;
  if (IsTextType(type)) {
    std::u16string text = value.ToText(settings);
    RefuseLoneSurrogate(info, text);
    const bool bounded = info.definedSize > 0 && info.definedSize < 2147483647;
    if (bounded && IsByteMeasured(type)) {
      const int64_t bytes = codepage::ByteMeasure::For(settings.codePage).Length(text);
      if (bytes > info.definedSize)
        Fail(err::FieldTooSmall, u"The value is too long for field '" + info.name + u"' (" +
                                     FromUtf8(std::to_string(bytes)) + u" bytes, at most " +
                                     FromUtf8(std::to_string(info.definedSize)) + u")");
    } else if (bounded && IsWideBounded(type) &&
               text.size() > static_cast<size_t>(info.definedSize)) {
      Fail(err::FieldTooSmall, u"The value is too long for field '" + info.name + u"' (" +
                                   FromUtf8(std::to_string(text.size())) +
                                   u" characters, at most " +
                                   FromUtf8(std::to_string(info.definedSize)) + u")");
    }
    return Variant(std::move(text));
  }
  if (IsBinaryType(type)) {
    std::vector<Variant> bytes;
    if (value.IsArray()) {
      for (const Variant& e : value.Elements()) bytes.emplace_back(e.ToByte());
    } else if (value.IsText()) {
      for (char c : ToUtf8(value.Text())) bytes.emplace_back(static_cast<uint8_t>(c));
    } else {
      Fail(err::TypeMismatch, u"Type mismatch: field '" + info.name + u"' holds bytes");
    }
    if (info.definedSize > 0 && info.definedSize < 2147483647 && type != adLongVarBinary &&
        bytes.size() > static_cast<size_t>(info.definedSize))
      Fail(err::FieldTooSmall, u"The value is too long for field '" + info.name + u"' (" +
                                   FromUtf8(std::to_string(bytes.size())) + u" bytes, at most " +
                                   FromUtf8(std::to_string(info.definedSize)) + u")");
    return Variant(std::move(bytes));
  }
  if (value.IsArray() || value.IsObject())
    Fail(err::TypeMismatch, u"Type mismatch: field '" + info.name + u"' cannot hold this value");
  switch (type) {
    case adTinyInt: case adUnsignedTinyInt: return Variant(value.ToByte());
    case adSmallInt: return Variant(value.ToInteger());
    case adInteger: return Variant(value.ToLong());
    case adUnsignedSmallInt: {
      const int32_t v = value.ToLong();
      if (v < 0 || v > 65535) Fail(err::Overflow, u"Overflow");
      return Variant(v);
    }
    case adUnsignedInt: {
      const int64_t v = value.ToLongLong();
      if (v < 0 || v > 4294967295LL) Fail(err::Overflow, u"Overflow");
      return Variant(v);
    }
    case adBigInt: case adUnsignedBigInt: return Variant(value.ToLongLong());
    case adSingle: return Variant(value.ToSingle());
    case adDouble:
      return Variant(value.ToDouble());
    case adNumeric:
    case adDecimal:
      return value.ToDecimal();
    case adCurrency: return Variant(value.ToCurrency());
    case adBoolean: return Variant(value.ToBoolean());
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp:
      return Variant(value.ToDate(settings));
    default: return value;
  }
}

namespace {
template <class Put>
void StoreValue(const Variant& v, Put&& put) {
  switch (v.Type()) {
    case VarType::Empty: case VarType::Null: put(Tag::Null, int64_t{0}, 0.0, std::string_view()); break;
    case VarType::Integer: case VarType::Long: case VarType::LongLong: case VarType::Byte:
      put(Tag::Int, v.ToLongLong(), 0.0, std::string_view());
      break;
    case VarType::Boolean: put(Tag::Int, int64_t{v.ToBoolean() ? 1 : 0}, 0.0, std::string_view()); break;
    case VarType::Single: case VarType::Double: put(Tag::Real, int64_t{0}, v.ToDouble(), std::string_view()); break;
    case VarType::Currency: put(Tag::Currency, v.CurrencyScaled(), 0.0, std::string_view()); break;
    case VarType::Date: put(Tag::Date, int64_t{0}, v.DateSerial(), std::string_view()); break;
    case VarType::String: {
      const std::string utf8 = ToUtf8(v.Text());
      put(Tag::Text, int64_t{0}, 0.0, std::string_view(utf8));
      break;
    }
    case VarType::Decimal: {
      // Its digits, as a numeric column's cells from a server hold them.
      const std::string digits = ToUtf8(v.ToText());
      put(Tag::Text, int64_t{0}, 0.0, std::string_view(digits));
      break;
    }
    case VarType::Array: {
      std::string bytes;
      for (const Variant& e : v.Elements()) bytes += static_cast<char>(e.ToByte());
      put(Tag::Blob, int64_t{0}, 0.0, std::string_view(bytes));
      break;
    }
    default:
      Fail(err::TypeMismatch, u"Type mismatch: an object cannot be stored in a field");
  }
}
}  // namespace

void WriteCell(Column& column, size_t slot, const Variant& value) {
  StoreValue(value, [&](Tag tag, int64_t i, double d, std::string_view bytes) {
    switch (tag) {
      case Tag::Null: column.SetNull(slot); break;
      case Tag::Int: case Tag::Currency: column.SetInt(slot, i, tag); break;
      case Tag::Real: case Tag::Date: column.SetReal(slot, d, tag); break;
      case Tag::Text: case Tag::Blob: column.SetBytes(slot, bytes, tag); break;
    }
  });
}

void PushCell(Column& column, const Variant& value) {
  column.PushNull();
  WriteCell(column, column.Size() - 1, value);
}

int32_t ActualSize(const drivers::ColumnInfo& info, const Variant& value, const Settings& settings) {
  switch (value.Type()) {
    case VarType::Empty: case VarType::Null: return -1;
    case VarType::String:
      if (IsByteMeasured(info.type) || info.type == adLongVarChar)
        return static_cast<int32_t>(codepage::ByteMeasure::For(settings.codePage).Length(value.Text()));
      return static_cast<int32_t>(value.Text().size() * 2);
    case VarType::Array: return value.UBound() + 1;
    case VarType::Byte: return 1;
    case VarType::Integer: case VarType::Boolean: return 2;
    case VarType::Long: case VarType::Single: return 4;
    default: return 8;
  }
}

}  // namespace sqldb::detail
